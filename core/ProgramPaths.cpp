#include "core/ProgramPaths.h"

#include "platform/UserFolders.h"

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

bool IsJapanese(const QStringList& languages)
{
    return !languages.isEmpty() && QLocale(languages.first()).language() == QLocale::Japanese;
}

// The installed layout's folders lie in the user's home and may not exist yet.
QString Usable(const QString& folder, bool installed)
{
    if (installed)
        UserFolders::Make(folder);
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
    files.installed = !surroundings.folderWritable || QFileInfo(shared).isDir();
    if (!files.installed) {
        files.settingsFolder = folder;
        files.logFolder = folder;
        return files;
    }
    files.settingsFolder = UserFolders::Settings();
    files.logFolder = UserFolders::Log();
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

std::optional<ProgramSurroundings> SetProgramSurroundings(std::optional<ProgramSurroundings> surroundings)
{
    Found().reset();
    return std::exchange(SurroundingsOverride(), std::move(surroundings));
}
