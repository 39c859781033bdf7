#include "platform/RegularFile.h"

#include "platform/FileSystem.h"
#include "platform/FileSystem_unix.h"
#include "platform/FolderHandle_unix.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MaxLinks = 40; // as many as the system follows in one path
constexpr int TemporaryAttempts = 100;

QString NotRegular()
{
    return QStringLiteral("not a regular file");
}

// Opens name in folder only when it is a regular file. It is looked at first, so that a FIFO
// or a device is never opened, opened without blocking, and checked again on the handle,
// since the name may have been replaced in between. -1 otherwise, with errno set or
// *notRegular true.
int OpenRegularAt(int folder, const char* name, int flags, bool followLink, struct stat& st, bool& notRegular)
{
    notRegular = false;
    if (fstatat(folder, name, &st, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        notRegular = true;
        return -1;
    }
    const int fd = openat(folder, name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        notRegular = true;
        close(fd);
        return -1;
    }
    return fd;
}

// Writes all of data at offset, or at the handle's position when offset is negative.
bool WriteAll(int fd, const char* data, qint64 size, qint64 offset = -1)
{
    while (size > 0) {
        const ssize_t n = offset < 0 ? write(fd, data, size_t(size)) : pwrite(fd, data, size_t(size), off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= n;
        if (offset >= 0)
            offset += n;
    }
    return true;
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    return WriteAll(fd, bytes.constData(), bytes.size());
}

} // namespace

namespace {

bool OpenForReading(int folder, const QByteArray& name, QFile& file)
{
    if (folder == -1 || name.isEmpty() || name.contains('\0'))
        return false; // the system would open the part before it
    struct stat st;
    bool notRegular = false;
    const int fd = OpenRegularAt(folder, name.constData(), O_RDONLY, true, st, notRegular);
    if (fd < 0)
        return false;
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
    return OpenForReading(AT_FDCWD, QFile::encodeName(path), file);
}

bool OpenRegularFile(const FolderHandle& folder, const QByteArray& name, QFile& file)
{
    return OpenForReading(NativeHandle(folder), name, file);
}

// The open folder and file.
struct RegularFile::State {
    int folder = -1;
    int fd = -1;
    QByteArray name;
    struct stat info {};
    bool throughLink = false;
};

RegularFile::RegularFile()
    : m_state(std::make_unique<State>())
{
}

RegularFile::~RegularFile()
{
    Close();
}

bool RegularFile::Exists() const
{
    return m_state->fd >= 0;
}

qint64 RegularFile::Size() const
{
    return m_state->info.st_size;
}

void RegularFile::Close()
{
    if (m_state->fd >= 0)
        close(m_state->fd);
    if (m_state->folder >= 0)
        close(m_state->folder);
    m_state->fd = m_state->folder = -1;
    m_state->name.clear();
    m_state->info = {};
    m_state->throughLink = false;
}

bool RegularFile::Open(const QString& path, Links links, Mode mode, QString& reason)
{
    const int flags = mode == Mode::Read ? O_RDONLY : mode == Mode::Append ? O_RDWR | O_APPEND : O_RDWR;
    Close();
    QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.contains('\0')) {
        reason = ErrorText(ENOENT);
        return false;
    }
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    for (int step = 0;; ++step) {
        // The folder part of the name (relative to the folder of a link that led here).
        const qsizetype slash = name.lastIndexOf('/');
        if (slash >= 0) {
            const QByteArray folderPath = slash == 0 ? QByteArray("/") : name.left(slash);
            const int folder = openat(m_state->folder >= 0 ? m_state->folder : AT_FDCWD, folderPath.constData(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder < 0) {
                const int error = errno;
                if (m_state->throughLink && (error == ENOENT || error == ENOTDIR)) {
                    close(m_state->folder); // a link to a folder that is not there: the file is missing
                    m_state->folder = -1;
                    return true;
                }
                reason = ErrorText(error);
                return false;
            }
            if (m_state->folder >= 0)
                close(m_state->folder);
            m_state->folder = folder;
            name = name.mid(slash + 1);
        } else if (m_state->folder < 0) {
            m_state->folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (m_state->folder < 0) {
                reason = ErrorText(errno);
                return false;
            }
        }
        if (name.isEmpty() || name == "." || name == "..") {
            reason = NotRegular(); // a folder
            return false;
        }
        m_state->name = name;

        struct stat st;
        if (fstatat(m_state->folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                return true; // free
            reason = ErrorText(errno);
            return false;
        }
        if (S_ISLNK(st.st_mode)) {
            if (links == Links::Refuse) {
                reason = QStringLiteral("symbolic link");
                return false;
            }
            if (step >= MaxLinks) {
                reason = ErrorText(ELOOP);
                return false;
            }
            QByteArray target(PATH_MAX, '\0');
            const ssize_t n = readlinkat(m_state->folder, name.constData(), target.data(), size_t(target.size()));
            if (n < 0 || n >= target.size()) {
                reason = ErrorText(n < 0 ? errno : ENAMETOOLONG);
                return false;
            }
            target.truncate(n);
            name = target;
            m_state->throughLink = true;
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            reason = NotRegular();
            return false;
        }
        if (writing && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) {
            reason = QStringLiteral("read-only file");
            return false;
        }
        bool notRegular = false;
        m_state->fd = OpenRegularAt(m_state->folder, name.constData(), flags, false, m_state->info, notRegular);
        if (m_state->fd >= 0)
            return true;
        if (notRegular) {
            reason = NotRegular();
            return false;
        }
        if ((errno == ENOENT || errno == ELOOP) && step < MaxLinks)
            continue; // replaced since the look: look again
        reason = ErrorText(errno);
        return false;
    }
}

bool RegularFile::ReadAt(qint64 offset, qint64 count, QByteArray& bytes, QString& reason) const
{
    bytes.resize(count);
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = pread(m_state->fd, bytes.data() + done, size_t(count - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            reason = ErrorText(errno);
            bytes.clear();
            return false;
        }
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return true;
}

bool RegularFile::ReadAll(QByteArray& bytes, QString& reason) const
{
    return ReadAt(0, Size(), bytes, reason);
}

bool RegularFile::Append(const QByteArray& bytes, QString& reason, bool sync)
{
    struct stat st;
    if (fstat(m_state->fd, &st) != 0) {
        reason = ErrorText(errno);
        return false;
    }
    if (!WriteAll(m_state->fd, bytes) || (sync && fdatasync(m_state->fd) != 0)) {
        const int error = errno;
        if (ftruncate(m_state->fd, st.st_size) != 0) {
            // Nothing more can be done: the reason below still tells the failure.
        }
        reason = ErrorText(error);
        return false;
    }
    return true;
}

bool RegularFile::Sync(QString& reason)
{
    if (fdatasync(m_state->fd) == 0)
        return true;
    reason = ErrorText(errno);
    return false;
}

RegularFile::LockResult RegularFile::Lock(bool wait, QString& reason)
{
    for (;;) {
        if (flock(m_state->fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0)
            return LockResult::Locked;
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return LockResult::HeldElsewhere;
        reason = ErrorText(errno);
        return LockResult::Failed;
    }
}

bool RegularFile::Remove(QString& reason)
{
    const int error = unlinkat(m_state->folder, m_state->name.constData(), 0) == 0 ? 0 : errno;
    Close();
    if (error)
        reason = ErrorText(error);
    return error == 0;
}

bool RegularFile::Replace(const QByteArray& bytes, QString& reason, const QByteArray* current)
{
    QByteArray temporary;
    const int fd = CreateTemporary(0600, temporary);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM) // a folder that takes no new file
            return ReplaceInPlace(bytes, reason, current);
        reason = ErrorText(errno);
        return false;
    }
    struct stat made;
    if (fstat(fd, &made) != 0 || made.st_uid != m_state->info.st_uid || made.st_gid != m_state->info.st_gid) {
        if (fchown(fd, m_state->info.st_uid, m_state->info.st_gid) != 0) {
            // Only the file itself keeps an owner we cannot give: rewrite it where it lies.
            close(fd);
            unlinkat(m_state->folder, temporary.constData(), 0);
            return ReplaceInPlace(bytes, reason, current);
        }
    }
    int error = 0;
    if (!WriteAll(fd, bytes) || fchmod(fd, m_state->info.st_mode & 07777) != 0 || fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && !error)
        error = errno;
    if (!error && renameat(m_state->folder, temporary.constData(), m_state->folder, m_state->name.constData()) != 0)
        error = errno;
    if (error) {
        unlinkat(m_state->folder, temporary.constData(), 0);
        reason = ErrorText(error);
        return false;
    }
    return true;
}

// Only the bytes from the first difference on are written; room for a longer file is
// reserved before anything changes, and if a write still fails the old bytes go back.
bool RegularFile::ReplaceInPlace(const QByteArray& bytes, QString& reason, const QByteArray* given)
{
    QByteArray read;
    if (!given && !ReadAll(read, reason))
        return false;
    const QByteArray& current = given ? *given : read;
    const int status = fcntl(m_state->fd, F_GETFL);
    if (status < 0 || ((status & O_APPEND) && fcntl(m_state->fd, F_SETFL, status & ~O_APPEND) != 0)) {
        reason = ErrorText(errno);
        return false;
    }
    struct stat st;
    if (fstat(m_state->fd, &st) != 0) {
        reason = ErrorText(errno);
        return false;
    }
    if (st.st_size != current.size()) {
        reason = QStringLiteral("the file changed while it was being saved");
        return false;
    }
    const qsizetype common = qMin(current.size(), bytes.size());
    qsizetype same = 0;
    while (same < common && current[same] == bytes[same])
        ++same;
    if (bytes.size() > current.size()) {
        const int error = posix_fallocate(m_state->fd, current.size(), bytes.size() - current.size());
        if (error) {
            if (ftruncate(m_state->fd, current.size()) != 0) {
                // The size could not be set back: the old bytes are all still there.
            }
            reason = ErrorText(error);
            return false;
        }
    }
    int error = 0;
    if (!WriteAll(m_state->fd, bytes.constData() + same, bytes.size() - same, same))
        error = errno;
    else if (bytes.size() < current.size() && ftruncate(m_state->fd, bytes.size()) != 0)
        error = errno;
    else if (fsync(m_state->fd) != 0)
        error = errno;
    if (error) {
        if (!WriteAll(m_state->fd, current.constData() + same, current.size() - same, same) || ftruncate(m_state->fd, current.size()) != 0) {
            // Nothing more can be done: the reason below still tells the failure.
        }
        reason = ErrorText(error);
        return false;
    }
    return true;
}

bool RegularFile::Create(const QByteArray& bytes, QString& reason)
{
    if (m_state->throughLink) {
        reason = QStringLiteral("symbolic link to a missing file");
        return false;
    }
    QByteArray temporary;
    const int fd = CreateTemporary(0666, temporary); // the user's umask applies
    if (fd < 0) {
        reason = ErrorText(errno);
        return false;
    }
    struct stat folder;
    if (geteuid() == 0 && fstat(m_state->folder, &folder) == 0 && folder.st_uid != 0) {
        if (fchown(fd, folder.st_uid, folder.st_gid) != 0) {
            // Then the file stays root's, as any file made by root would.
        }
    }
    int error = 0;
    if (!WriteAll(fd, bytes) || fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && !error)
        error = errno;
    if (!error)
        error = FileSystem::RenameNoReplaceAt(m_state->folder, temporary.constData(), m_state->folder, m_state->name.constData());
    if (error) {
        unlinkat(m_state->folder, temporary.constData(), 0);
        reason = ErrorText(error);
        return false;
    }
    return true;
}

// A new file named after the file and a random suffix, made with O_EXCL so that it is ours.
int RegularFile::CreateTemporary(unsigned mode, QByteArray& name) const
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < TemporaryAttempts; ++attempt) {
        name = m_state->name + '.';
        for (int i = 0; i < 6; ++i)
            name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        const int fd = openat(m_state->folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

QString RegularFile::ErrorText(int error)
{
    return FileSystem::ErrorText(error);
}
