#include "platform/FileSystem.h"
#include "platform/FileSystem_unix.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

int RenameNoReplace(const char* from, const char* to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace flag: look for the name first, then rename.
    struct stat st;
    if (lstat(to, &st) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return rename(from, to) == 0 ? 0 : errno;
}

bool DeleteFile(const QString& path)
{
    return unlink(QFile::encodeName(path).constData()) == 0;
}

bool RemoveFolder(const QString& path)
{
    return rmdir(QFile::encodeName(path).constData()) == 0;
}

bool RenameNoReplace(const QString& from, const QString& to)
{
    return RenameNoReplace(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool IsFolder(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool DirectoryExists(const QString& path)
{
    return IsFolder(QFile::encodeName(path).constData());
}

} // namespace FileSystem
