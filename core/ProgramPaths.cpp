#include "core/ProgramPaths.h"

#include "platform/SingleInstance.h"
#include "platform/UserFolders.h"
#include "platform/FileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <utility>

namespace {

QString& ExeNameOverride()
{
    static QString path;
    return path;
}

std::optional<ProgramSurroundings>& SurroundingsOverride()
{
    static std::optional<ProgramSurroundings> surroundings;
    return surroundings;
}

// The files of this start, once found.
std::optional<ProgramFiles>& Found()
{
    static std::optional<ProgramFiles> files;
    return files;
}

// The installed layout's folders lie in the user's home and may not exist yet.
QString Usable(const QString& folder, bool installed)
{
    if (installed)
        UserFolders::Make(folder);
    return folder;
}

} // namespace

QStringList UserLanguages()
{
    const QStringList listed = qEnvironmentVariable("LANGUAGE").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (!listed.isEmpty())
        return listed;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return {value};
    }
    return QLocale::system().uiLanguages();
}

bool IsJapanese(const QStringList& languages)
{
    if (languages.isEmpty())
        return false;
    const QString& first = languages.first();
    return first.startsWith(QLatin1String("ja"), Qt::CaseInsensitive)
        && (first.size() == 2 || QStringLiteral("_-.@").contains(first.at(2)));
}

QString ExeName()
{
    if (!ExeNameOverride().isEmpty())
        return ExeNameOverride();
    return QCoreApplication::applicationFilePath();
}

void SetExeName(const QString& path)
{
    ExeNameOverride() = path;
    Found().reset();
}

QString ProgramFolder()
{
    return QFileInfo(ExeName()).path() + QLatin1Char('/');
}

QString ApplicationTitle()
{
    const QString name = QFileInfo(ExeName()).completeBaseName();
    return name.left(1) + name.mid(1).toLower();
}

ProgramFiles FindProgramFiles(const QString& exeName, const ProgramSurroundings& surroundings)
{
    const QString folder = QFileInfo(exeName).path() + QLatin1Char('/');
    const QString shared = QDir::cleanPath(folder + QStringLiteral("../share/marrowgate"));
    ProgramFiles files;
    // An install tree counts as installed even where it may be written (root, or an
    // install under the user's own prefix): its bin folder is no place for settings. The
    // package of marrowgate-cli alone has no share/marrowgate: its documents mark it.
    const bool installTree = QFileInfo(shared).isDir()
        || QFileInfo(folder + QStringLiteral("../share/doc/marrowgate-cli")).isDir();
    files.installed = !surroundings.folderWritable || installTree;
    if (!files.installed) {
        files.settingsFolder = folder;
        files.logFolder = folder;
        // The build tree: the module it built, for a user whose language is not Japanese.
        const QString built = folder + QStringLiteral("resources/MRGT.ENU");
        if (QFileInfo(folder + QStringLiteral("CMakeCache.txt")).isFile() && QFileInfo(built).isFile()
            && !IsJapanese(surroundings.uiLanguages))
            files.englishModule = built;
        return files;
    }
    files.settingsFolder = UserFolders::Settings();
    files.logFolder = UserFolders::Log();
    // A portable copy in a folder that may not be written keeps using its own files, as
    // long as they may be written.
    if (!installTree && surroundings.settingsWritable)
        files.settingsFolder = folder;
    if (!installTree && surroundings.logWritable)
        files.logFolder = folder;
    const QString module = shared + QStringLiteral("/MRGT.ENU");
    if (!IsJapanese(surroundings.uiLanguages) && QFileInfo(module).isFile())
        files.englishModule = module;
    return files;
}

const ProgramFiles& CurrentProgramFiles()
{
    std::optional<ProgramFiles>& found = Found();
    if (!found) {
        ProgramSurroundings surroundings;
        if (SurroundingsOverride()) {
            surroundings = *SurroundingsOverride();
        } else {
            surroundings.folderWritable = UserFolders::Writable(ProgramFolder());
            surroundings.settingsWritable = UserFolders::FileWritable(ProgramFolder() + QStringLiteral("settings.ini"));
            surroundings.logWritable = UserFolders::FileWritable(ProgramFolder() + QStringLiteral("mrgt_log.txt"));
            surroundings.uiLanguages = UserLanguages();
        }
        found = FindProgramFiles(ExeName(), surroundings);
    }
    return *found;
}

QString SettingsFolder()
{
    const ProgramFiles& files = CurrentProgramFiles();
    return Usable(files.settingsFolder, files.installed);
}

QString LogFolder()
{
    const ProgramFiles& files = CurrentProgramFiles();
    return Usable(files.logFolder, files.installed);
}

QString LogFilePath()
{
    return LogFolder() + QStringLiteral("mrgt_log.txt");
}

QString TrashRecordFolder()
{
    return LogFolder() + QStringLiteral("mrgt_undo/");
}

QString TrashRecordFilePath()
{
    return LogFolder() + QStringLiteral("mrgt_undo.txt");
}

QList<QByteArray> ProgramOwnFolders()
{
    return {FileSystem::EncodeName(ProgramFolder()), FileSystem::EncodeName(SettingsFolder()), FileSystem::EncodeName(LogFolder()),
            FileSystem::EncodeName(SingleInstance::Folder())};
}

std::optional<ProgramSurroundings> SetProgramSurroundings(std::optional<ProgramSurroundings> surroundings)
{
    Found().reset();
    return std::exchange(SurroundingsOverride(), std::move(surroundings));
}
