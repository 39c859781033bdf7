#include "platform/FileSystem.h"
#include "platform/FileSystem_unix.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace FileSystem {

QString ErrorText(int error)
{
    char buffer[256];
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

PathKind KindOfPath(const QByteArray& path)
{
    struct stat st;
    if (path.isEmpty())
        return PathKind::Missing;
    if (stat(path.constData(), &st) != 0) // another failure (no permission) is the run's to tell
        return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Folder;
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::NotFolder;
}

int RenameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to)
{
    if (renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace flag: look for the name first, then rename.
    struct stat st;
    if (fstatat(toFolder, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return renameat(fromFolder, from, toFolder, to) == 0 ? 0 : errno;
}

} // namespace FileSystem
