#include "platform/SingleInstance.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The user's runtime folder, else a private folder of the user's in the temp folder.
QString LockFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        struct stat st;
        if (stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid())
            return QFile::decodeName(runtime);
    }
    const QString folder = QDir::tempPath() + QStringLiteral("/mrgt-%1").arg(getuid());
    const QByteArray path = QFile::encodeName(folder);
    mkdir(path.constData(), 0700);
    struct stat st;
    if (lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()
        || (st.st_mode & (S_IWGRP | S_IWOTH)))
        return QString(); // somebody else's folder: never trust it
    return folder;
}

} // namespace

// The open lock file: the lock lasts as long as it is open.
struct SingleInstance::Mark {
    int fd = -1;
    ~Mark() { close(fd); }
};

SingleInstance::SingleInstance(const QString& name)
    : m_name(name)
{
}

SingleInstance::~SingleInstance()
{
    Release();
}

bool SingleInstance::Acquire()
{
    if (m_mark)
        return true;
    const QString folder = LockFolder();
    if (folder.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + m_name + QStringLiteral(".lock"));
    // Close-on-exec: a browser started from the program must not inherit the mark.
    const int fd = open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    m_mark = std::make_unique<Mark>();
    m_mark->fd = fd;
    return true;
}

void SingleInstance::Release()
{
    m_mark.reset();
}
