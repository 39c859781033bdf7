#include "platform/FileSystem.h"

#include <sys/stat.h>

namespace FileSystem {

bool DirectoryExists(const QByteArray& path)
{
    struct stat st;
    return !path.contains('\0') && stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace FileSystem
