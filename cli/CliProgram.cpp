#include "cli/CliProgram.h"

#include "cli/CliHost.h"
#include "cli/CliOptions.h"
#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "core/StoredSettings.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace {

// False when the text could not be written.
bool Print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size());
    return std::fflush(stream) == 0 && written;
}

// The help and the version, on standard output; 1 with a word on standard error when they
// could not be written there.
int PrintOut(const QString& text)
{
    Console::IgnoreBrokenPipe();
    if (Print(stdout, text))
        return ExitDone;
    Print(stderr, LoadStr(sCliWriteError).arg(FileSystem::ErrorText(errno)));
    return ExitProblems;
}

// The English module MRGT.ENU: beside the program (a portable copy), in the install tree's
// share folder, or in the build tree's resources folder.
void LoadEnglishModule()
{
    const QString folder = ProgramFolder();
    for (const QString& candidate : {folder + QStringLiteral("MRGT.ENU"),
                                     QDir::cleanPath(folder + QStringLiteral("../share/marrowgate/MRGT.ENU")),
                                     folder + QStringLiteral("resources/MRGT.ENU")}) {
        if (QFileInfo(candidate).isFile() && LoadResourceModule(candidate))
            return;
    }
}

} // namespace

int RunCliProgram(const QList<QByteArray>& arguments)
{
    // The user's language, by the window's rule: Japanese is built in, any other is English.
    if (!IsJapanese(UserLanguages()))
        LoadEnglishModule();

    QString error;
    const std::optional<CliOptions> options = ParseCliOptions(arguments, error);
    if (!options) {
        Print(stderr, LoadStr(sCliUsageError).arg(error));
        return ExitBadUsage;
    }
    switch (options->action) {
    case CliOptions::Action::Help: return PrintOut(LoadStr(sCliHelp));
    case CliOptions::Action::Version: return PrintOut(QStringLiteral("marrowgate-cli " MRGT_VERSION));
    case CliOptions::Action::Clean:
    case CliOptions::Action::Undo:
    case CliOptions::Action::History: break;
    }
    CliHost host(*options, ReadStoredSettings(SettingsFilePath()));
    return host.Run();
}
