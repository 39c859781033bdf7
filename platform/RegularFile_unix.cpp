#include "platform/RegularFile.h"

#include "platform/FolderHandle_unix.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Non-blocking, and checked on the open file: the name may have been replaced by a FIFO or
// a device since anybody looked at it.
bool OpenAt(int folder, const QByteArray& name, QFile& file)
{
    if (name.isEmpty() || name.contains('\0'))
        return false; // the system would open the part before it
    struct stat st;
    if (fstatat(folder, name.constData(), &st, 0) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = openat(folder, name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    if (file.isOpen())
        file.close(); // the handle was taken over, so closing the file closes it
    else
        close(fd);
    return false;
}

} // namespace

bool OpenRegularFile(const QString& path, QFile& file)
{
    return OpenAt(AT_FDCWD, QFile::encodeName(path), file);
}

bool OpenRegularFile(const FolderHandle& folder, const QByteArray& name, QFile& file)
{
    const int fd = NativeHandle(folder);
    return fd >= 0 && OpenAt(fd, name, file);
}
