#include "platform/Trash.h"

#include "platform/FileSystem_unix.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

// The freedesktop.org trash, version 1.0. A file goes to $trash/files/NAME with its
// record in $trash/info/NAME.trashinfo. The record is made first and with O_EXCL, so it
// reserves NAME; then one rename moves the file, never replacing anything. A rename
// cannot cross file systems, so a file is never copied; whatever fails, the record is
// removed and the file stays where it was.

namespace {

constexpr char InfoSuffix[] = ".trashinfo";
constexpr int InfoSuffixLength = sizeof(InfoSuffix) - 1;
constexpr int NameMax = NAME_MAX;
constexpr int RandomSuffixLength = 17; // "." and 16 hexadecimal digits
constexpr int NameAttempts = 16;

// One trash folder, ready for use.
struct TrashFolder {
    QByteArray files;  // ".../files/"
    QByteArray info;   // ".../info/"
    QByteArray topdir; // the mount point with a trailing "/"; empty for the home trash
    QSet<QByteArray> placed; // own names this process has put there: known to be taken
};

enum class PutResult { Moved, Failed, TrashGone };

// Creates a folder that may already exist; true when a folder (not a link) stands there.
bool MakeFolder(const QByteArray& path, uid_t owner)
{
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    return lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == owner;
}

// mkdir -p with private new folders; links on the way are followed, as the user set them.
bool MakeFolders(const QByteArray& path)
{
    for (int slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        mkdir(path.left(slash).constData(), 0700);
    mkdir(path.constData(), 0700);
    return FileSystem::IsFolder(path.constData());
}

// The files and info folders of a trash folder whose top is already checked.
bool SetUpSubfolders(const QByteArray& trash, uid_t owner, const QByteArray& topdir, TrashFolder& folder)
{
    folder.files = trash + "/files/";
    folder.info = trash + "/info/";
    folder.topdir = topdir;
    return MakeFolder(trash + "/files", owner) && MakeFolder(trash + "/info", owner);
}

// $topdir/.Trash/$uid when the administrator made $topdir/.Trash (a real folder with the
// sticky bit), else $topdir/.Trash-$uid. Each must be a real folder of the user's own.
bool SetUpTopdirTrash(const QByteArray& topdir, TrashFolder& folder)
{
    const uid_t uid = getuid();
    const QByteArray id = QByteArray::number(qulonglong(uid));
    struct stat st;
    const QByteArray shared = topdir + ".Trash";
    if (lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QByteArray own = shared + '/' + id;
        if (MakeFolder(own, uid) && SetUpSubfolders(own, uid, topdir, folder))
            return true;
    }
    const QByteArray own = topdir + ".Trash-" + id;
    return MakeFolder(own, uid) && SetUpSubfolders(own, uid, topdir, folder);
}

// The mount point holding folder (a real path), with a trailing "/".
QByteArray FindTopdir(const QByteArray& folder, dev_t device)
{
    struct stat st;
    if (stat(folder.constData(), &st) != 0 || st.st_dev != device)
        return QByteArray();
    QByteArray top = folder;
    while (top != "/") {
        const int slash = top.lastIndexOf('/');
        const QByteArray parent = slash > 0 ? top.left(slash) : QByteArray("/");
        if (stat(parent.constData(), &st) != 0 || st.st_dev != device)
            break;
        top = parent;
    }
    return top == "/" ? top : top + '/';
}

// The name under which a file is kept in the trash: the file's own name, cut short enough
// that NAME.trashinfo fits a folder entry (whole UTF-8 characters only).
QByteArray FitName(const QByteArray& name, int reserve)
{
    int limit = NameMax - InfoSuffixLength - reserve;
    if (name.size() <= limit)
        return name;
    while (limit > 0 && (uchar(name.at(limit)) & 0xC0) == 0x80)
        --limit;
    return name.left(limit);
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

struct Trash::State {
    QByteArray homeTrash; // $XDG_DATA_HOME/Trash
    bool homeKnown = false;
    dev_t homeDevice = 0;
    bool homeReady = false;
    TrashFolder home;
    std::unordered_map<dev_t, TrashFolder> mounts; // trash folder of each other file system

    // The real path of the last folder looked up on another file system.
    QByteArray lastFolder;
    dev_t lastFolderDevice = 0;
    ino_t lastFolderInode = 0;
    QByteArray lastRealFolder;

    time_t dateSecond = -1;
    QByteArray date;

    QRandomGenerator random{QRandomGenerator::global()->generate()};

    dev_t HomeDevice();
    TrashFolder* FolderFor(const QByteArray& file, dev_t device, QByteArray& original);
    QByteArray RealFolder(const QByteArray& folder);
    const QByteArray& DeletionDate();
    PutResult Put(const QByteArray& file, const QByteArray& base, TrashFolder& folder, const QByteArray& original);
    void Forget(dev_t device);
};

// The file system of the home trash: of the trash folder itself, or of the folder it
// will be made in.
dev_t Trash::State::HomeDevice()
{
    if (homeKnown)
        return homeDevice;
    QByteArray path = homeTrash;
    struct stat st;
    while (stat(path.constData(), &st) != 0) {
        const int slash = path.lastIndexOf('/');
        if (slash <= 0) {
            path = "/";
            if (stat(path.constData(), &st) != 0)
                return homeDevice;
            break;
        }
        path.truncate(slash);
    }
    homeDevice = st.st_dev;
    homeKnown = true;
    return homeDevice;
}

TrashFolder* Trash::State::FolderFor(const QByteArray& file, dev_t device, QByteArray& original)
{
    if (!homeTrash.isEmpty() && device == HomeDevice()) {
        if (!homeReady) {
            home = TrashFolder();
            homeReady = MakeFolders(homeTrash) && SetUpSubfolders(homeTrash, getuid(), QByteArray(), home);
            if (!homeReady)
                return nullptr;
        }
        original = file;
        return &home;
    }

    // Another file system: the path is kept relative to its mount point, so it must be
    // the real one (a link to a folder on the way would name the wrong mount).
    const int slash = file.lastIndexOf('/');
    const QByteArray real = RealFolder(slash > 0 ? file.left(slash) : QByteArray("/"));
    if (real.isEmpty())
        return nullptr;
    const QByteArray realSlash = real == "/" ? real : real + '/';
    auto it = mounts.find(device);
    if (it == mounts.end() || !realSlash.startsWith(it->second.topdir)) {
        const QByteArray topdir = FindTopdir(real, device);
        TrashFolder folder;
        if (topdir.isEmpty() || !SetUpTopdirTrash(topdir, folder))
            return nullptr;
        it = mounts.insert_or_assign(device, folder).first;
    }
    original = realSlash.mid(it->second.topdir.size()) + file.mid(slash + 1);
    return &it->second;
}

QByteArray Trash::State::RealFolder(const QByteArray& folder)
{
    struct stat st;
    if (stat(folder.constData(), &st) != 0)
        return QByteArray();
    if (folder == lastFolder && st.st_dev == lastFolderDevice && st.st_ino == lastFolderInode)
        return lastRealFolder;
    char* real = realpath(folder.constData(), nullptr);
    if (!real)
        return QByteArray();
    lastFolder = folder;
    lastFolderDevice = st.st_dev;
    lastFolderInode = st.st_ino;
    lastRealFolder = QByteArray(real);
    free(real);
    return lastRealFolder;
}

// Local time, as the trash wants it: 2025-03-07T14:05:09.
const QByteArray& Trash::State::DeletionDate()
{
    const time_t now = time(nullptr);
    if (now != dateSecond) {
        struct tm local;
        char text[32];
        if (localtime_r(&now, &local) && strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local) > 0) {
            date = QByteArray(text);
            dateSecond = now;
        }
    }
    return date;
}

PutResult Trash::State::Put(const QByteArray& file, const QByteArray& base, TrashFolder& folder,
                             const QByteArray& original)
{
    const QByteArray record = "[Trash Info]\nPath=" + original.toPercentEncoding("/") + "\nDeletionDate="
        + DeletionDate() + '\n';

    // The file's own name first, unless this process has put one of that name there
    // already; else the name and a random suffix, so that thousands of files of one name
    // cost no more than one.
    QByteArray name = FitName(base, 0);
    const bool ownName = !folder.placed.contains(name);
    for (int attempt = ownName ? 0 : 1; attempt < NameAttempts; ++attempt) {
        if (attempt > 0)
            name = FitName(base, RandomSuffixLength) + '.'
                + QByteArray::number(quint64(random.generate64()), 16).rightJustified(16, '0');
        const QByteArray infoPath = folder.info + name + InfoSuffix;
        const QByteArray target = folder.files + name;

        const int fd = open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno == ENOENT ? PutResult::TrashGone : PutResult::Failed;
        }
        const bool written = WriteAll(fd, record);
        if (close(fd) != 0 || !written) {
            unlink(infoPath.constData());
            return PutResult::Failed;
        }

        const int error = FileSystem::RenameNoReplace(file.constData(), target.constData());
        if (error == 0) {
            if (attempt == 0)
                folder.placed.insert(name);
            return PutResult::Moved;
        }
        unlink(infoPath.constData());
        if (error == EEXIST || error == ENOTEMPTY)
            continue; // an entry without a record holds this name
        struct stat st;
        if (error == ENOENT && lstat(file.constData(), &st) == 0)
            return PutResult::TrashGone; // the files folder went away
        return PutResult::Failed;
    }
    return PutResult::Failed;
}

void Trash::State::Forget(dev_t device)
{
    if (homeKnown && device == homeDevice) {
        homeKnown = false;
        homeReady = false;
    }
    mounts.erase(device);
}

Trash::Trash()
    : m_state(std::make_unique<State>())
{
    // A relative XDG_DATA_HOME is invalid and ignored.
    QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    if (!dataHome.startsWith('/')) {
        QByteArray home = qgetenv("HOME");
        if (home.isEmpty()) {
            if (const passwd* user = getpwuid(getuid()))
                home = QByteArray(user->pw_dir);
        }
        dataHome = home.isEmpty() ? QByteArray() : home + "/.local/share";
    }
    while (dataHome.size() > 1 && dataHome.endsWith('/'))
        dataHome.chop(1);
    if (!dataHome.isEmpty())
        m_state->homeTrash = (dataHome == "/" ? QByteArray() : dataHome) + "/Trash";
}

Trash::~Trash() = default;

bool Trash::MoveToTrash(const QString& path)
{
    try {
        QByteArray file = QFile::encodeName(path);
        while (file.size() > 1 && file.endsWith('/'))
            file.chop(1);
        if (file.isEmpty())
            return false;
        if (!file.startsWith('/')) {
            char* cwd = getcwd(nullptr, 0);
            if (!cwd)
                return false;
            file = QByteArray(cwd) + '/' + file;
            free(cwd);
        }
        const QByteArray base = file.mid(file.lastIndexOf('/') + 1);
        if (base.isEmpty() || base == "." || base == "..")
            return false;
        struct stat st;
        if (lstat(file.constData(), &st) != 0)
            return false;

        // A trash folder that went away since it was set up is set up again, once.
        for (int round = 0; round < 2; ++round) {
            QByteArray original;
            TrashFolder* folder = m_state->FolderFor(file, st.st_dev, original);
            if (!folder)
                return false;
            switch (m_state->Put(file, base, *folder, original)) {
            case PutResult::Moved: return true;
            case PutResult::Failed: return false;
            case PutResult::TrashGone: m_state->Forget(st.st_dev); break;
            }
        }
        return false;
    } catch (...) {
        return false;
    }
}
