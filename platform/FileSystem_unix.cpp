/*
 * Answers for Linux what the shared layer asks: file names as raw bytes, error texts and the
 * open-file limit and count. Qt converts typed names by the locale, while dropped and command-line
 * names keep their bytes. RenameNoReplaceAt serves the other Unix layers and reports an errno as
 * its result.
 */
#include "platform/FileSystem.h"
#include "platform/FileSystem_unix.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace FileSystem {

static_assert(NameMaxBytes == NAME_MAX, "the shared header's name limit is the system's");

QString ErrorText(int error)
{
    char buffer[256];
    // The GNU form returns the text, which need not lie in buffer: use the result, not the buffer.
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

QByteArray EncodeName(const QString& name)
{
    return QFile::encodeName(name);
}

QString DecodeName(const QByteArray& name)
{
    return QFile::decodeName(name);
}

QByteArray DroppedPath(const QUrl& url)
{
    if (!url.isLocalFile() || !(url.host().isEmpty() || url.host() == QLatin1String("localhost")))
        return QByteArray();
    // The fully encoded path is plain ASCII, so toLatin1 loses nothing: "%FF" becomes the single
    // byte 0xFF.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
}

bool BackslashSeparates()
{
    return false;
}

QList<QByteArray> CommandLine(int argc, char** argv)
{
    // The bytes as received: a name need not be valid in any encoding.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}

const char* LineEnd()
{
    return "\n";
}

void RaiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

int OpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    // Unlimited, or more than an int holds, is given as INT_MAX.
    return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > rlim_t(INT_MAX) ? INT_MAX : int(limit.rlim_cur);
}

int OpenFileCount()
{
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return 0;
    int count = 0;
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(folder);
    // With descriptors 0, 1 and 2 open, the listing adds a fourth entry: 4 - 1 = 3.
    return qMax(0, count - 1); // the listing's own
}

int RenameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to)
{
    if (renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace flag: look for the name first, then rename.
    struct stat st;
    // The link itself is looked at, so a dangling link counts as an existing name too.
    if (fstatat(toFolder, to, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return renameat(fromFolder, from, toFolder, to) == 0 ? 0 : errno;
}

} // namespace FileSystem
