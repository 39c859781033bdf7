#include "platform/FolderHandle.h"
#include "platform/FolderHandle_unix.h"

#include "platform/FileSystemFaults.h"
#include "platform/FileSystem_unix.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

EntryId IdOf(const struct stat& st)
{
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

// An open's result, with the error worth telling in *error: none when nothing, or no
// folder, has the name.
FolderHandle Opened(int fd, int* error)
{
    if (error)
        *error = fd >= 0 || errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    return AdoptHandle(fd);
}

// An opened folder, kept only when it is the one expected.
qintptr Checked(int fd, const EntryId& expected)
{
    struct stat st;
    if (fd < 0)
        return -1;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && IdOf(st) == expected)
        return fd;
    close(fd);
    return -1;
}

} // namespace

int NativeHandle(const FolderHandle& folder)
{
    return int(folder.m_handle);
}

FolderHandle AdoptHandle(int fd)
{
    return FolderHandle(fd < 0 ? -1 : fd);
}

void FolderHandle::Close()
{
    if (m_handle >= 0)
        close(int(m_handle));
    m_handle = -1;
}

FolderHandle FolderHandle::Open(const QByteArray& path, int* error)
{
    if (error)
        *error = 0;
    if (path.isEmpty() || path.contains('\0'))
        return FolderHandle();
    return Opened(open(path.constData(), FolderFlags), error);
}

FolderHandle FolderHandle::OpenContaining(const QByteArray& path, QByteArray& name, int* error)
{
    if (error)
        *error = 0;
    QByteArray trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    name = trimmed.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..") {
        name.clear();
        return FolderHandle();
    }
    return Open(slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : trimmed.left(slash), error);
}

FolderHandle FolderHandle::OpenChild(const QByteArray& name, const EntryId& expected, int* error) const
{
    int failure = 0;
    if (error)
        *error = 0;
    if (!IsOpen() || name.contains('\0'))
        return FolderHandle();
    int fd = -1;
    if (int fault = FileSystemFaults::Fail(FileSystemFaults::Call::OpenFolder)) {
        failure = fault;
    } else if (fd = openat(int(m_handle), name.constData(), FolderFlags | O_NOFOLLOW); fd < 0) {
        // Gone, a link or a file now: no folder of that name to open, which is no error.
        if (errno != ENOENT && errno != ENOTDIR && errno != ELOOP)
            failure = errno;
    } else {
        // Its status read through "." needs the right to search it, as everything done
        // inside it does: a folder that can be read but not entered is refused here.
        struct stat st;
        if (fstatat(fd, ".", &st, AT_SYMLINK_NOFOLLOW) != 0) {
            failure = errno;
        } else if (S_ISDIR(st.st_mode) && IdOf(st) == expected) {
            return FolderHandle(fd);
        }
        close(fd);
    }
    if (error)
        *error = failure;
    errno = failure ? failure : ENOENT;
    return FolderHandle();
}

FolderHandle FolderHandle::OpenNamed(const QByteArray& name, int* error) const
{
    if (error)
        *error = 0;
    if (!IsOpen() || name.isEmpty() || name.contains('\0'))
        return FolderHandle();
    return Opened(openat(int(m_handle), name.constData(), FolderFlags), error);
}

FolderHandle FolderHandle::OpenParent(const EntryId& expected) const
{
    if (!IsOpen())
        return FolderHandle();
    return FolderHandle(Checked(openat(int(m_handle), "..", FolderFlags | O_NOFOLLOW), expected));
}

FolderHandle FolderHandle::Parent() const
{
    return FolderHandle(IsOpen() ? openat(int(m_handle), "..", FolderFlags) : -1);
}

FolderHandle FolderHandle::Reopen() const
{
    return FolderHandle(IsOpen() ? openat(int(m_handle), ".", FolderFlags) : -1);
}

bool FolderHandle::IsRemote() const
{
    // The file systems whose calls go to a server (linux/magic.h and the file systems' own
    // sources; not all of them are in the headers).
    static constexpr unsigned long Remote[] = {
        0x6969,     // NFS
        0x517B,     // SMB
        0xFF534D42, // CIFS
        0xFE534D42, // SMB2
        0x65735546, // FUSE (sshfs, rclone, gvfs)
        0x00C36400, // Ceph
        0x5346414F, // AFS (OpenAFS)
        0x6B414653, // AFS (the kernel's kAFS)
        0x01021997, // 9P (virtio shares)
        0x73757245, // Coda
        0x564C,     // NCP
    };
    struct statfs info;
    if (!IsOpen() || fstatfs(int(m_handle), &info) != 0)
        return false;
    const unsigned long type = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFul;
    return std::find(std::begin(Remote), std::end(Remote), type) != std::end(Remote);
}

FolderHandle FolderHandle::MountTop() const
{
    if (!IsOpen())
        return FolderHandle();
    const quint64 mount = MountId();
    FolderHandle top(openat(int(m_handle), ".", FolderFlags));
    while (top.IsOpen()) {
        FolderHandle up = top.Parent();
        if (!up.IsOpen() || up.MountId() != mount || up.Id() == top.Id())
            break; // another mount above, or the root
        top = std::move(up);
    }
    return top;
}

EntryId FolderHandle::Id() const
{
    struct stat st;
    if (!IsOpen() || fstat(int(m_handle), &st) != 0)
        return {};
    return IdOf(st);
}

const bool FolderHandle::ModeIsAttributes = false;

uint FolderHandle::Mode() const
{
    struct stat st;
    if (!IsOpen() || fstat(int(m_handle), &st) != 0)
        return 0;
    return uint(st.st_mode & 07777);
}

quint64 FolderHandle::MountId() const
{
    if (!IsOpen())
        return 0;
    struct statx sx;
    if (statx(int(m_handle), "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID))
        return sx.stx_mnt_id;
    // An older kernel: a bind mount of the same file system cannot be told apart here.
    struct stat st;
    return fstat(int(m_handle), &st) == 0 ? quint64(st.st_dev) : 0;
}

QByteArray FolderHandle::RealPath() const
{
    if (!IsOpen())
        return QByteArray();
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(qlonglong(m_handle));
    QByteArray target(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = readlink(link.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return QByteArray();
        if (n < target.size()) {
            target.truncate(n);
            break;
        }
        target.resize(target.size() * 2); // a path longer than PATH_MAX
    }
    // A folder removed meanwhile, or one outside this process's view, has no real path.
    if (!target.startsWith('/') || target.endsWith(" (deleted)"))
        return QByteArray();
    return target;
}

bool FolderHandle::IsEmpty() const
{
    if (!IsOpen())
        return true;
    const int fd = openat(int(m_handle), ".", FolderFlags);
    DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            close(fd);
        return true;
    }
    bool empty = true;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        empty = false;
        break;
    }
    closedir(dir);
    return empty;
}

bool FolderHandle::EntryInfo(const QByteArray& name, EntryId& id, bool& isFolder) const
{
    struct stat st;
    if (!IsOpen() || name.contains('\0') || fstatat(int(m_handle), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    id = IdOf(st);
    isFolder = S_ISDIR(st.st_mode);
    return true;
}

bool FolderHandle::IsFolder(const QByteArray& name) const
{
    struct stat st;
    return IsOpen() && !name.contains('\0') && fstatat(int(m_handle), name.constData(), &st, 0) == 0
        && S_ISDIR(st.st_mode);
}

int FolderHandle::DeleteFile(const QByteArray& name) const
{
    if (!IsOpen())
        return EBADF;
    if (name.contains('\0'))
        return EINVAL;
    return unlinkat(int(m_handle), name.constData(), 0) == 0 ? 0 : errno;
}

qint64 FolderHandle::EntrySize(const QByteArray& name) const
{
    struct stat st;
    if (!IsOpen() || name.contains('\0') || fstatat(int(m_handle), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return -1;
    return qint64(st.st_size);
}

bool FolderHandle::RemoveFolder(const QByteArray& name) const
{
    return IsOpen() && !name.contains('\0') && unlinkat(int(m_handle), name.constData(), AT_REMOVEDIR) == 0;
}

int FolderHandle::MoveNoReplace(const QByteArray& from, const FolderHandle& target, const QByteArray& to) const
{
    if (!IsOpen() || !target.IsOpen())
        return EBADF;
    if (from.contains('\0') || to.contains('\0'))
        return EINVAL;
    return FileSystem::RenameNoReplaceAt(int(m_handle), from.constData(), int(target.m_handle), to.constData());
}
