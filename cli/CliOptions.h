#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The command line of marrowgate-cli, parsed. What is not given comes from settings.ini.
struct CliOptions {
    enum class Action { Clean, Undo, History, Help, Version };

    Action action = Action::Clean;
    QList<QByteArray> folders;          // as given, bytes
    std::optional<QString> keep;        // --keep
    std::optional<bool> useTrash;       // --trash (true) or --permanent (false)
    std::optional<QPair<int, int>> smallImages; // --small-images WxH
    bool dryRun = false;
    bool yes = false;
    bool json = false;
    bool noLog = false;
    bool quiet = false;
    bool verbose = false;
    QString run;                        // --undo RUN: the run to undo (a number of --history, or its id)
    bool list = false;                  // --list: each file that goes (or would go)
    bool null = false;                  // -0, --null: the list's names as raw bytes, each ended by NUL
};

// Parses the arguments after the program name. nullopt, with the reason in error (in the
// user's language), on bad usage. Short options may be grouped ("-ny"); a value follows
// its option as the next argument, or after "=" for a long one ("--keep=jpg"); after
// "--" every argument is a folder. --undo takes at most one argument: the run.
std::optional<CliOptions> ParseCliOptions(const QList<QByteArray>& arguments, QString& error);

// "300x200" (also "300X200" and "300×200"): both numbers above 0.
std::optional<QPair<int, int>> ParseImageSize(const QString& text);
