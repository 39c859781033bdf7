#include "platform/SingleInstance.h"
#include "platform/SingleInstanceFolder_unix.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Apart from the mark and the hand-over, so that what needs only the folder's name (the
// program's own folders, which a cleanup never enters) links no socket.

namespace {

// The folder a path names, opened once (O_PATH, with flags such as O_NOFOLLOW) and looked
// at through that handle; -1 when it is no folder.
int OpenFolder(const QByteArray& path, int flags, struct stat& st)
{
    if (path.contains('\0'))
        return -1;
    const int folder = open(path.constData(), O_PATH | O_CLOEXEC | flags);
    if (folder >= 0 && fstat(folder, &st) != 0) {
        close(folder);
        return -1;
    }
    return folder;
}

// How many names in the temp folder are tried for a private folder: another user may have
// made the first ones.
constexpr int FallbackNames = 10;

// True when the folder (opened without following a link) is the user's own and no one
// else may write in it.
bool IsOwn(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

int OpenOwnFolder(QString& folder, QString* problem)
{
    struct stat st;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const int fd = OpenFolder(runtime, O_DIRECTORY, st);
        if (fd >= 0 && st.st_uid == getuid()) {
            folder = QFile::decodeName(runtime);
            return fd;
        }
        if (fd >= 0)
            close(fd);
    }
    const QString first = QDir::tempPath() + QStringLiteral("/mrgt-%1").arg(getuid());
    int error = 0;
    for (int i = 0; i < FallbackNames; ++i) {
        const QString candidate = i == 0 ? first : first + QStringLiteral(".%1").arg(i);
        const QByteArray path = QFile::encodeName(candidate);
        if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
            error = errno;
            continue;
        }
        const int fd = OpenFolder(path, O_DIRECTORY | O_NOFOLLOW, st);
        if (fd >= 0 && IsOwn(st)) {
            folder = candidate;
            return fd;
        }
        // Somebody else's folder, a link or a file: never trusted, never changed.
        error = fd >= 0 || errno == ELOOP || errno == ENOTDIR ? EACCES : errno;
        if (fd >= 0)
            close(fd);
    }
    if (problem)
        *problem = first + QStringLiteral(" … .%1: ").arg(FallbackNames - 1) + QString::fromLocal8Bit(strerror(error));
    return -1;
}

QString SingleInstance::Folder()
{
    QString folder;
    const int fd = OpenOwnFolder(folder);
    if (fd < 0)
        return QString();
    close(fd);
    return folder;
}
