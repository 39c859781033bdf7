/*
 * Turns the raw argument bytes of the command line into a CliOptions, or into an error text and no
 * options. One pass looks each option up in a fixed table and hands it, with its value, to a
 * shared lambda that stores it or sets a local flag. Conflicts between options and the choice of
 * action are settled after that pass, so the order in which options are typed does not affect
 * them. Folders stay as bytes throughout, while option values and messages are converted from
 * UTF-8.
 */
#include "cli/CliOptions.h"

#include "core/ResourceStrings.h"

#include <QRegularExpression>

namespace {

enum class Option { Keep, Permanent, Trash, SmallImages, DryRun, Yes, Json, NoLog, Undo, History, Quiet, Verbose, Help, Version, List, Null };

struct OptionName {
    char shortName; // 0: long only
    const char* longName;
    Option option;
    bool takesValue;
};

// Both lookups scan this table. The '0' of the last entry is the digit character, so -0 is a real
// short option, unlike the plain 0 of the long-only ones.
constexpr OptionName Options[] = {
    {'k', "keep", Option::Keep, true},
    {'p', "permanent", Option::Permanent, false},
    {0, "trash", Option::Trash, false},
    {'s', "small-images", Option::SmallImages, true},
    {'n', "dry-run", Option::DryRun, false},
    {'y', "yes", Option::Yes, false},
    {0, "json", Option::Json, false},
    {0, "no-log", Option::NoLog, false},
    {0, "undo", Option::Undo, false},
    {0, "history", Option::History, false},
    {'q', "quiet", Option::Quiet, false},
    {'v', "verbose", Option::Verbose, false},
    {'h', "help", Option::Help, false},
    {'V', "version", Option::Version, false},
    {0, "list", Option::List, false},
    {'0', "null", Option::Null, false},
};

const OptionName* FindShort(char name)
{
    for (const OptionName& option : Options)
        if (option.shortName != 0 && option.shortName == name)
            return &option;
    return nullptr;
}

// The whole name must match: "--perm" is not accepted for "--permanent".
const OptionName* FindLong(const QByteArray& name)
{
    for (const OptionName& option : Options)
        if (name == option.longName)
            return &option;
    return nullptr;
}

// For messages only: bytes that are not valid UTF-8 are replaced here, so the result must not be
// used as a path.
QString Shown(const QByteArray& argument)
{
    return QString::fromUtf8(argument);
}

} // namespace

std::optional<QPair<int, int>> ParseImageSize(const QString& text)
{
    // Nine digits at most keep each number within an int (999999999 is below 2147483647), so the
    // toInt calls below cannot overflow.
    static const QRegularExpression size(QStringLiteral("^\\s*(\\d{1,9})\\s*[xX\u00D7]\\s*(\\d{1,9})\\s*$"));
    const QRegularExpressionMatch match = size.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int width = match.captured(1).toInt();
    const int height = match.captured(2).toInt();
    // The pattern lets zero through: "0x200" matches and is turned down here.
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return QPair<int, int>(width, height);
}

std::optional<CliOptions> ParseCliOptions(const QList<QByteArray>& arguments, QString& error)
{
    CliOptions options;
    bool permanent = false;
    bool trash = false;
    bool undo = false;
    bool history = false;
    bool help = false;
    bool version = false;

    // One option with its value, if any; false with error set on bad usage.
    const auto take = [&](const OptionName& option, const QByteArray& given, const std::optional<QByteArray>& value) {
        // Past this check an option that takes a value has one, which the *value uses below rely
        // on. It fails for "--keep" as the last argument, but not for "--keep=", whose value is
        // empty yet present.
        if (option.takesValue && !value) {
            error = LoadStr(sCliMissingValue).arg(Shown(given));
            return false;
        }
        // An option given twice keeps its last value. The modes and actions only set flags here,
        // since a conflict can be judged only once all arguments are read.
        switch (option.option) {
        case Option::Keep: options.keep = QString::fromUtf8(*value); break;
        case Option::Permanent: permanent = true; break;
        case Option::Trash: trash = true; break;
        case Option::SmallImages:
            options.smallImages = ParseImageSize(QString::fromUtf8(*value));
            if (!options.smallImages) {
                error = LoadStr(sCliBadSize).arg(Shown(*value));
                return false;
            }
            break;
        case Option::DryRun: options.dryRun = true; break;
        case Option::Yes: options.yes = true; break;
        case Option::Json: options.json = true; break;
        case Option::NoLog: options.noLog = true; break;
        case Option::Undo: undo = true; break;
        case Option::History: history = true; break;
        case Option::Quiet: options.quiet = true; break;
        case Option::Verbose: options.verbose = true; break;
        case Option::Help: help = true; break;
        case Option::Version: version = true; break;
        case Option::List: options.list = true; break;
        case Option::Null: options.null = true; break;
        }
        return true;
    };

    bool onlyFolders = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments.at(i);
        // A lone "-" and an empty argument count as folders too.
        if (onlyFolders || argument == "-" || !argument.startsWith('-')) {
            options.folders.append(argument);
            continue;
        }
        if (argument == "--") {
            onlyFolders = true;
            continue;
        }
        if (argument.startsWith("--")) {
            // For "--keep=jpg" equals is 6, so the name is the 4 bytes from 2, "keep", and the
            // value starts at 7, "jpg". Without "=" the length -1 takes all the rest as the name.
            const qsizetype equals = argument.indexOf('=');
            const QByteArray name = argument.mid(2, equals < 0 ? -1 : equals - 2);
            const OptionName* option = FindLong(name);
            if (!option) {
                error = LoadStr(sCliUnknownOption).arg(Shown(argument));
                return std::nullopt;
            }
            std::optional<QByteArray> value;
            if (equals >= 0) {
                if (!option->takesValue) {
                    error = LoadStr(sCliNoValue).arg(QStringLiteral("--") + Shown(name));
                    return std::nullopt;
                }
                value = argument.mid(equals + 1);
            } else if (option->takesValue && i + 1 < arguments.size()) {
                // The next argument is taken whatever it looks like, even with a leading dash;
                // moving i on keeps it from being read again as an option or folder.
                value = arguments.at(++i);
            }
            if (!take(*option, argument, value))
                return std::nullopt;
            continue;
        }
        // Grouped short options; one that takes a value takes the rest of the group, or
        // the next argument.
        for (qsizetype at = 1; at < argument.size(); ++at) {
            const OptionName* option = FindShort(argument.at(at));
            if (!option) {
                error = LoadStr(sCliUnknownOption).arg(QLatin1Char('-') + QString::fromUtf8(argument.mid(at, 1)));
                return std::nullopt;
            }
            // "-ns300x200" sets the dry run, then takes "300x200" as the value of -s; "-ns
            // 300x200" gives the same result.
            std::optional<QByteArray> value;
            if (option->takesValue) {
                if (at + 1 < argument.size())
                    value = argument.mid(at + 1);
                else if (i + 1 < arguments.size())
                    value = arguments.at(++i);
                // Ends the group, or the letters of the value would be read as options.
                at = argument.size();
            }
            if (!take(*option, QByteArray("-") + option->shortName, value))
                return std::nullopt;
        }
    }

    // Help comes first, then version, ahead of the conflict checks: "--help --trash --permanent"
    // still shows the help. An unknown option or a bad value has already failed in the loop.
    if (help) {
        options.action = CliOptions::Action::Help;
        return options;
    }
    if (version) {
        options.action = CliOptions::Action::Version;
        return options;
    }
    if (permanent && trash) {
        error = LoadStr(sCliBothModes);
        return std::nullopt;
    }
    // With both given ruled out, trash alone tells the mode. With neither given, useTrash stays
    // unset, which differs from false.
    if (permanent || trash)
        options.useTrash = trash;
    // -0 is a list's form, for xargs -0: it asks for the list; JSON cannot hold raw bytes.
    if (options.null && options.json) {
        error = LoadStr(sCliNullWithJson);
        return std::nullopt;
    }
    options.list = options.list || options.null;
    if (history) {
        if (undo || !options.folders.isEmpty()) {
            error = LoadStr(sCliUndoWithFolders);
            return std::nullopt;
        }
        options.action = CliOptions::Action::History;
        return options;
    }
    if (undo) {
        // One argument at most: the run to undo.
        if (options.folders.size() > 1) {
            error = LoadStr(sCliUndoWithFolders);
            return std::nullopt;
        }
        // Taking the argument out leaves folders empty, so a run to undo is never also held as a
        // folder.
        if (!options.folders.isEmpty())
            options.run = QString::fromUtf8(options.folders.takeFirst());
        options.action = CliOptions::Action::Undo;
        return options;
    }
    // Only a cleaning gets this far, with action still at its default, and it needs at least one
    // folder.
    if (options.folders.isEmpty()) {
        error = LoadStr(sCliNoFolder);
        return std::nullopt;
    }
    return options;
}
