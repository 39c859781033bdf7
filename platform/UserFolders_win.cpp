#include "platform/UserFolders.h"

#include "platform/FileSystem_win.h"

#include <QDir>
#include <QRandomGenerator>

#include <shlobj.h>

namespace {

// A known folder of the user's (%APPDATA%, %LOCALAPPDATA%), with "/Marrowgate/".
QString KnownFolder(REFKNOWNFOLDERID id, const char* variable)
{
    wchar_t* path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)))
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    if (folder.isEmpty())
        folder = QDir::fromNativeSeparators(qEnvironmentVariable(variable));
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder + QStringLiteral("/Marrowgate/");
}

} // namespace

namespace UserFolders {

QString Settings()
{
    return KnownFolder(FOLDERID_RoamingAppData, "APPDATA");
}

QString Log()
{
    return KnownFolder(FOLDERID_LocalAppData, "LOCALAPPDATA");
}

// Windows keeps no mode bits to look at, and the read-only attribute of a folder means
// nothing to its files: the folder is asked to take a file, which goes again on close.
bool Writable(const QString& folder)
{
    const QString probe = folder + (folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
        + QStringLiteral("mrgt-write-test-%1.tmp").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    const std::wstring path = FileSystem::LongPath(probe.toUtf8());
    if (path.empty())
        return false;
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// The file is opened for writing, sharing everything, and closed untouched: what the
// read-only attribute, the file's security and the volume answer together.
bool FileWritable(const QString& file)
{
    const std::wstring path = FileSystem::LongPath(file.toUtf8());
    if (path.empty())
        return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

// The folders take the security of the user's profile folder they are made in.
void Make(const QString& folder)
{
    QDir().mkpath(folder);
}

} // namespace UserFolders
