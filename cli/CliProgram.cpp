#include "cli/CliProgram.h"

#include "cli/CliHost.h"
#include "cli/CliOptions.h"
#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "core/StoredSettings.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

void Print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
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
    case CliOptions::Action::Help: Print(stdout, LoadStr(sCliHelp)); return ExitDone;
    case CliOptions::Action::Version:
        Print(stdout, QStringLiteral("marrowgate-cli " MRGT_VERSION));
        return ExitDone;
    case CliOptions::Action::Clean:
    case CliOptions::Action::Undo:
    case CliOptions::Action::History: break;
    }
    CliHost host(*options, ReadStoredSettings(SettingsFilePath()));
    return host.Run();
}
