#include "platform/FolderReader.h"

#include "platform/FileSystemFaults.h"
#include "platform/FolderHandle_unix.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FolderReader::FolderReader(const FolderHandle& folder)
{
    // Asked first: a test's action may throw, and nothing is open yet to be left behind.
    if ((m_error = FileSystemFaults::Fail(FileSystemFaults::Call::List)) != 0)
        return;
    const int handle = NativeHandle(folder);
    if (handle < 0) {
        m_error = EBADF;
        return;
    }
    // A listing of its own on a copy of the handle (which shares its reading position:
    // the listing starts from the beginning).
    const int fd = fcntl(handle, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    m_listing = fdopendir(fd);
    if (!m_listing) {
        m_error = errno;
        close(fd);
        return;
    }
    rewinddir(static_cast<DIR*>(m_listing));
}

FolderReader::~FolderReader()
{
    if (m_listing)
        closedir(static_cast<DIR*>(m_listing));
}

bool FolderReader::Next(Entry& entry)
{
    if (!m_listing || m_error)
        return false;
    DIR* dir = static_cast<DIR*>(m_listing);
    for (;;) {
        errno = 0;
        const dirent* found = readdir(dir);
        if (!found) {
            m_error = errno; // 0 at the end of the listing
            return false;
        }
        const char* raw = found->d_name;
        if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
            continue;
        entry.name = QByteArrayView(raw);

        // The entry's type comes with the listing; a stat only where it does not, for
        // links, and for folders, whose identity is checked when they are opened.
        unsigned char type = found->d_type;
        struct stat st;
        if (type == DT_UNKNOWN || type == DT_DIR) {
            int error = FileSystemFaults::Fail(FileSystemFaults::Call::Status);
            if (!error && fstatat(dirfd(dir), raw, &st, AT_SYMLINK_NOFOLLOW) != 0)
                error = errno;
            if (error == ENOENT)
                continue; // gone since it was listed
            if (error) {
                entry.kind = Kind::Unreadable;
                entry.error = error;
                return true;
            }
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
        if (type == DT_DIR) {
            entry.kind = Kind::Folder;
            entry.id = {quint64(st.st_dev), quint64(st.st_ino)};
        } else if (type == DT_LNK && fstatat(dirfd(dir), raw, &st, 0) == 0 && S_ISDIR(st.st_mode)) {
            entry.kind = Kind::FolderLink;
        } else {
            entry.kind = Kind::File;
        }
        return true;
    }
}
