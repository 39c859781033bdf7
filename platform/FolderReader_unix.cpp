#include "platform/FolderReader.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

FolderReader::FolderReader(const QString& folder)
{
    m_handle = opendir(QFile::encodeName(folder).constData());
}

FolderReader::~FolderReader()
{
    if (m_handle)
        closedir(static_cast<DIR*>(m_handle));
}

bool FolderReader::next(QString& name, Kind& kind)
{
    if (!m_handle)
        return false;
    DIR* dir = static_cast<DIR*>(m_handle);
    while (const dirent* entry = readdir(dir)) {
        const char* raw = entry->d_name;
        if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
            continue;

        unsigned char type = entry->d_type;
        struct stat st;
        if (type == DT_UNKNOWN) { // some file systems leave the type to a stat
            if (fstatat(dirfd(dir), raw, &st, AT_SYMLINK_NOFOLLOW) != 0)
                type = DT_REG;
            else if (S_ISDIR(st.st_mode))
                type = DT_DIR;
            else if (S_ISLNK(st.st_mode))
                type = DT_LNK;
            else
                type = DT_REG;
        }
        if (type == DT_DIR)
            kind = Kind::Folder;
        else if (type == DT_LNK && fstatat(dirfd(dir), raw, &st, 0) == 0 && S_ISDIR(st.st_mode))
            kind = Kind::FolderLink;
        else
            kind = Kind::File;
        name = QFile::decodeName(raw);
        return true;
    }
    return false;
}
