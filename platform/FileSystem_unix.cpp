#include "FileSystem.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileSystem {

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
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace flag: test, then rename.
    struct stat st;
    if (lstat(target.constData(), &st) == 0 || errno != ENOENT)
        return false;
    return rename(source.constData(), target.constData()) == 0;
}

bool DirectoryExists(const QString& path)
{
    struct stat st;
    return stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace FileSystem
