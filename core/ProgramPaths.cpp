#include "core/ProgramPaths.h"

#include "platform/SingleInstance.h"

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

// An XDG base folder: the variable when it names an absolute path, else the default
// under the home folder.
QString XdgFolder(const char* variable, const QString& underHome)
{
    const QString value = QFile::decodeName(qgetenv(variable));
    if (QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + QLatin1Char('/') + underHome;
}

bool IsJapanese(const QStringList& languages)
{
    return !languages.isEmpty() && QLocale(languages.first()).language() == QLocale::Japanese;
}

// Makes the folder and its missing parents, each readable by the user only.
void MakeFolder(const QString& path)
{
    if (QFileInfo(path).isDir())
        return;
    QString made;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        made += QLatin1Char('/') + part;
        if (!QFileInfo(made).isDir())
            QDir().mkdir(made, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// The installed layout's folders lie in the user's home and may not exist yet.
QString Usable(const QString& folder, bool installed)
{
    if (installed)
        MakeFolder(folder);
    return folder;
}

} // namespace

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
    // install under the user's own prefix): its bin folder is no place for settings.
    const bool installTree = QFileInfo(shared).isDir();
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
    files.settingsFolder = XdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/marrowgate/");
    files.logFolder = XdgFolder("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/marrowgate/");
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
            // What the kernel answers for this user (access(2)): a read-only mount or an
            // immutable folder is not writable, even for root.
            surroundings.folderWritable = QFileInfo(ProgramFolder()).isWritable();
            const QFileInfo settings(ProgramFolder() + QStringLiteral("settings.ini"));
            const QFileInfo log(ProgramFolder() + QStringLiteral("mrgt_log.txt"));
            surroundings.settingsWritable = settings.isFile() && settings.isWritable();
            surroundings.logWritable = log.isFile() && log.isWritable();
            surroundings.uiLanguages = QLocale::system().uiLanguages();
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

QString TrashRecordFilePath()
{
    return LogFolder() + QStringLiteral("mrgt_undo.txt");
}

QList<QByteArray> ProgramOwnFolders()
{
    return {QFile::encodeName(ProgramFolder()), QFile::encodeName(SettingsFolder()), QFile::encodeName(LogFolder()),
            QFile::encodeName(SingleInstance::Folder())};
}

std::optional<ProgramSurroundings> SetProgramSurroundings(std::optional<ProgramSurroundings> surroundings)
{
    Found().reset();
    return std::exchange(SurroundingsOverride(), std::move(surroundings));
}
