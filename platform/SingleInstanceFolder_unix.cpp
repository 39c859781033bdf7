#include "platform/SingleInstance.h"
#include "platform/SingleInstanceFolder_unix.h"

#include <QDir>
#include <QFile>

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

} // namespace

int OpenOwnFolder(QString& folder)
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
    const QString temporary = QDir::tempPath() + QStringLiteral("/mrgt-%1").arg(getuid());
    const QByteArray path = QFile::encodeName(temporary);
    mkdir(path.constData(), 0700);
    const int fd = OpenFolder(path, O_DIRECTORY | O_NOFOLLOW, st);
    if (fd >= 0 && (st.st_uid != getuid() || (st.st_mode & (S_IWGRP | S_IWOTH)))) {
        close(fd); // somebody else's folder: never trust it
        return -1;
    }
    if (fd >= 0)
        folder = temporary;
    return fd;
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
