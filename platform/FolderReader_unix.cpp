#include "platform/FolderReader.h"

#include "platform/FolderHandle_unix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FolderReader::FolderReader(const FolderHandle& folder)
{
    const int handle = NativeHandle(folder);
    if (handle < 0)
        return;
    // A listing of its own on a copy of the handle (which shares its reading position:
    // the listing starts from the beginning).
    const int fd = fcntl(handle, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return;
    m_listing = fdopendir(fd);
    if (!m_listing) {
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
    if (!m_listing)
        return false;
    DIR* dir = static_cast<DIR*>(m_listing);
    while (const dirent* found = readdir(dir)) {
        const char* raw = found->d_name;
        if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
            continue;

        // The entry's type comes with the listing; a stat only where it does not, for
        // links, and for folders, whose identity is checked when they are opened.
        unsigned char type = found->d_type;
        struct stat st;
        if (type == DT_UNKNOWN || type == DT_DIR) {
            if (fstatat(dirfd(dir), raw, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone since it was listed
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
        entry.name = QByteArrayView(raw);
        return true;
    }
    return false;
}
