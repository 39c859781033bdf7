#include "platform/Trash.h"

#include "platform/FileSystem.h"
#include "platform/FileSystemFaults.h"
#include "platform/FolderReader.h"
#include "platform/FolderHandle_unix.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

// The freedesktop.org trash, version 1.0. A file goes to $trash/files/NAME with its
// record in $trash/info/NAME.trashinfo. The record is made first and with O_EXCL, so it
// reserves NAME; then one rename moves the file, never replacing anything, from its
// folder's handle to the handle of the trash's files folder. A rename cannot cross file
// systems, so a file is never copied; whatever fails, the record is removed and the file
// stays where it was. What arrives is checked to be the entry that was there: a folder
// put in a file's place at the last moment is moved back. Records name where a file really
// was (its folder's real path), so that a restore needs to follow no link.
//
// A restore reads the record, and only when it names the place expected moves the file
// back, with one no-replace rename from the files folder's handle to the handle of the
// place's folder. That folder is reached from "/" one real folder at a time (a link on
// the way is refused, a missing folder made); then the record goes.

namespace {

constexpr char InfoSuffix[] = ".trashinfo";
constexpr int InfoSuffixLength = sizeof(InfoSuffix) - 1;
constexpr int NameMax = NAME_MAX;
constexpr int RandomSuffixLength = 17; // "." and 16 hexadecimal digits
constexpr int NameAttempts = 16;

// One trash folder, ready for use.
struct TrashFolder {
    FolderHandle files;
    FolderHandle info;
    QByteArray path;         // the trash folder (relative to topdir for a trash on another mount)
    QByteArray topdir;       // the mount's top folder with a trailing "/"; empty for the home trash
    QList<EntryId> ids;      // the trash folder, its files and its info folders
    QSet<QByteArray> placed; // own names this process has put there: known to be taken
};

enum class PutResult { Moved, Failed, TrashGone };

// Where a folder really is (links resolved) and its mount.
struct FolderPlace {
    EntryId id;
    quint64 mount = 0;
    QByteArray real; // empty when the system cannot tell
};

EntryId IdOf(const struct stat& st)
{
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

// A subfolder that may already exist, opened only when it is a real folder (not a link)
// of the owner's.
FolderHandle MakeFolder(const FolderHandle& parent, const QByteArray& name, uid_t owner)
{
    const int fd = NativeHandle(parent);
    if (fd < 0)
        return FolderHandle();
    if (mkdirat(fd, name.constData(), 0700) != 0 && errno != EEXIST)
        return FolderHandle();
    struct stat st;
    if (fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != owner)
        return FolderHandle();
    return parent.OpenChild(name, IdOf(st));
}

// mkdir -p with private new folders, then the folder made; links on the way are
// followed, as the user set them.
FolderHandle MakeFolders(const QByteArray& path)
{
    for (int slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        mkdir(path.left(slash).constData(), 0700);
    mkdir(path.constData(), 0700);
    return FolderHandle::Open(path);
}

// The files and info folders of a trash folder whose top is already checked.
bool SetUpSubfolders(FolderHandle trash, uid_t owner, TrashFolder& folder)
{
    folder.files = MakeFolder(trash, "files", owner);
    folder.info = MakeFolder(trash, "info", owner);
    if (!folder.files.IsOpen() || !folder.info.IsOpen())
        return false;
    folder.ids = {trash.Id(), folder.files.Id(), folder.info.Id()};
    return true;
}

// $topdir/.Trash/$uid when the administrator made $topdir/.Trash (a real folder with the
// sticky bit), else $topdir/.Trash-$uid. Each must be a real folder of the user's own.
bool SetUpTopdirTrash(const FolderHandle& top, TrashFolder& folder)
{
    const uid_t uid = getuid();
    const QByteArray id = QByteArray::number(qulonglong(uid));
    struct stat st;
    if (fstatat(NativeHandle(top), ".Trash", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
        && (st.st_mode & S_ISVTX)) {
        const FolderHandle shared = top.OpenChild(".Trash", IdOf(st));
        FolderHandle own = MakeFolder(shared, id, uid);
        folder.path = ".Trash/" + id;
        if (own.IsOpen() && SetUpSubfolders(std::move(own), uid, folder))
            return true;
    }
    FolderHandle own = MakeFolder(top, ".Trash-" + id, uid);
    folder.path = ".Trash-" + id;
    return own.IsOpen() && SetUpSubfolders(std::move(own), uid, folder);
}

// Whether a trash folder of the owner's is at name in parent, or could be made there:
// the check of MakeFolder and SetUpSubfolders, made without making anything.
bool CouldHold(const FolderHandle& parent, const QByteArray& name, uid_t owner)
{
    const int fd = NativeHandle(parent);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT && faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) == 0;
    return S_ISDIR(st.st_mode) && st.st_uid == owner
        && faccessat(fd, name.constData(), W_OK | X_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

bool CouldUseTrash(const FolderHandle& parent, const QByteArray& name, uid_t owner)
{
    if (!CouldHold(parent, name, owner))
        return false;
    EntryId id;
    bool isFolder = false;
    if (!parent.EntryInfo(name, id, isFolder))
        return true; // made with its subfolders when the first file goes
    const FolderHandle trash = parent.OpenChild(name, id);
    return trash.IsOpen() && CouldHold(trash, "files", owner) && CouldHold(trash, "info", owner);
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

bool IsNumber(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return false;
    }
    return true;
}

bool IsTopdirTrashName(QByteArrayView name)
{
    return name == ".Trash" || (name.startsWith(".Trash-") && IsNumber(name.sliced(7)));
}

// The top of the mount a trash folder serves, with its "/", for a trash at the top of a
// mount ($topdir/.Trash-UID, $topdir/.Trash/UID); empty for the home trash (.../Trash).
QByteArray TopdirOf(const QByteArray& trash)
{
    const qsizetype slash = trash.lastIndexOf('/');
    if (slash < 0)
        return QByteArray();
    const QByteArrayView last = QByteArrayView(trash).sliced(slash + 1);
    if (last.startsWith(".Trash-") && IsNumber(last.sliced(7)))
        return trash.left(slash + 1);
    const qsizetype up = slash > 0 ? trash.lastIndexOf('/', slash - 1) : -1;
    if (IsNumber(last) && up >= 0 && QByteArrayView(trash).sliced(up + 1, slash - up - 1) == ".Trash")
        return trash.left(up + 1);
    return QByteArray();
}

// The subfolder name, only when it is a real folder (a link is not followed).
FolderHandle RealChild(const FolderHandle& parent, const QByteArray& name)
{
    EntryId id;
    bool isFolder = false;
    if (!parent.EntryInfo(name, id, isFolder) || !isFolder)
        return FolderHandle();
    return parent.OpenChild(name, id);
}

bool OwnedBy(const FolderHandle& folder, uid_t owner)
{
    struct stat st;
    return fstat(NativeHandle(folder), &st) == 0 && st.st_uid == owner;
}

// The place a .trashinfo records (its Path key in the [Trash Info] group), percent-decoded:
// 0, or the errno of the failure (ENOENT: no record; EINVAL: no place in it).
int ReadRecordedPath(const FolderHandle& info, const QByteArray& infoName, QByteArray& path, QByteArray* date = nullptr)
{
    constexpr qint64 MaxRecord = 64 * 1024;
    const int fd = openat(NativeHandle(info), infoName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP ? EINVAL : errno;
    struct stat st;
    QByteArray bytes;
    int error = 0;
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode) || st.st_size > MaxRecord)
        error = EINVAL;
    else {
        bytes.resize(st.st_size);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                error = errno;
            if (n <= 0)
                break;
            done += n;
        }
        bytes.truncate(done);
    }
    close(fd);
    if (error)
        return error;
    bool inGroup = false;
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.startsWith('['))
            inGroup = line == "[Trash Info]";
        else if (inGroup && line.startsWith("Path="))
            path = QByteArray::fromPercentEncoding(line.mid(5));
        else if (inGroup && date && line.startsWith("DeletionDate="))
            *date = line.mid(13);
    }
    return path.isEmpty() ? EINVAL : 0;
}

} // namespace

struct Trash::State {
    const uid_t uid = getuid();
    QByteArray currentFolder; // for paths given relative to it
    QByteArray homeTrash; // $XDG_DATA_HOME/Trash

    // What the moves learn and share; the files themselves move outside the lock.
    std::mutex lock;
    bool homeKnown = false;
    dev_t homeDevice = 0;
    std::shared_ptr<TrashFolder> home; // once set up
    EntryId homeId; // the home trash folder, when it exists
    std::unordered_map<quint64, std::shared_ptr<TrashFolder>> mounts; // trash folder of each other mount
    time_t dateSecond = -1;
    QByteArray date;
    std::function<void()> moveHook;
    // The folder each thread moved its last file from, looked up once for the files of one
    // folder: a run's workers each take the files of one folder in a row.
    std::unordered_map<std::thread::id, FolderPlace> places;

    // Restores: the trash folders opened so far by their paths, and the folder the last
    // file went back into.
    std::map<QByteArray, TrashFolder> sources;
    QByteArray lastPlace;
    FolderHandle lastPlaceFolder;

    // With the lock held.
    dev_t HomeDevice();
    std::shared_ptr<TrashFolder> FolderFor(const FolderHandle& folder, const FolderPlace& place, dev_t device,
                                           const QByteArray& name, const QByteArray& path, QByteArray& original,
                                           QString& failure);
    const QByteArray& DeletionDate();
    void Forget(const std::shared_ptr<TrashFolder>& trash);

    // Without it.
    PutResult Put(const FolderHandle& folder, const QByteArray& name, const EntryId& id, TrashFolder& trash,
                  const QByteArray& original, QByteArray& placedName, QString& failure);

    TrashFolder* Source(const QByteArray& path, int& error);
    static constexpr quint64 AnyDevice = ~quint64(0);
    bool Place(const QByteArray& folder, quint64 device, QByteArray& obstacle, int& error);
    void GiveToParentOwner(const FolderHandle& parent, const FolderHandle& made);
};

// The file system of the home trash: of the trash folder itself, or of the folder it
// will be made in.
dev_t Trash::State::HomeDevice()
{
    if (homeKnown)
        return homeDevice;
    QByteArray path = homeTrash;
    FolderHandle folder = FolderHandle::Open(path);
    while (!folder.IsOpen() && path != "/") {
        const int slash = path.lastIndexOf('/');
        path = slash <= 0 ? QByteArray("/") : path.left(slash);
        folder = FolderHandle::Open(path);
    }
    if (!folder.IsOpen())
        return homeDevice;
    homeDevice = dev_t(folder.Id().device);
    homeKnown = true;
    return homeDevice;
}

std::shared_ptr<TrashFolder> Trash::State::FolderFor(const FolderHandle& folder, const FolderPlace& place,
                                                     dev_t device, const QByteArray& name, const QByteArray& path,
                                                     QByteArray& original, QString& failure)
{
    if (!homeTrash.isEmpty() && device == HomeDevice()) {
        if (!home) {
            auto made = std::make_shared<TrashFolder>();
            FolderHandle root = MakeFolders(homeTrash);
            homeId = root.Id();
            if (!root.IsOpen() || !SetUpSubfolders(std::move(root), uid, *made)) {
                failure = QStringLiteral("the trash folder cannot be used: ") + QFile::decodeName(homeTrash);
                return nullptr;
            }
            made->path = homeTrash;
            home = std::move(made);
        }
        // The home trash records absolute paths: the real one where the system tells it.
        if (!place.real.isEmpty())
            original = (place.real == "/" ? place.real : place.real + '/') + name;
        else
            original = path.startsWith('/') || currentFolder.isEmpty() ? path : currentFolder + '/' + path;
        return home;
    }

    // Another file system: the path is kept relative to the mount's top, so it must be
    // the real one (a link to a folder on the way would name the wrong mount).
    if (place.real.isEmpty()) {
        failure = QStringLiteral("the folder's place cannot be told");
        return nullptr;
    }
    const QByteArray realSlash = place.real == "/" ? place.real : place.real + '/';
    auto it = mounts.find(place.mount);
    if (it == mounts.end()) {
        const FolderHandle top = folder.MountTop();
        QByteArray topdir = top.RealPath();
        auto trash = std::make_shared<TrashFolder>();
        if (topdir.isEmpty() || !SetUpTopdirTrash(top, *trash)) {
            failure = QStringLiteral("no trash can be made on this file system");
            return nullptr;
        }
        trash->topdir = topdir == "/" ? topdir : topdir + '/';
        it = mounts.emplace(place.mount, std::move(trash)).first;
    }
    if (!realSlash.startsWith(it->second->topdir)) {
        failure = QStringLiteral("the folder's place cannot be told");
        return nullptr;
    }
    original = realSlash.mid(it->second->topdir.size()) + name;
    return it->second;
}

bool Trash::CanTrashFrom(const FolderHandle& folder, QString& reason)
{
    const uid_t uid = m_state->uid;
    const EntryId id = folder.Id();
    bool onHome = false;
    {
        const std::lock_guard lock(m_state->lock);
        onHome = !m_state->homeTrash.isEmpty() && dev_t(id.device) == m_state->HomeDevice();
    }
    if (onHome) {
        // The home trash, or the nearest folder above it that exists, where it will be made.
        QByteArray path = m_state->homeTrash;
        QByteArray name;
        FolderHandle above = FolderHandle::OpenContaining(path, name);
        while (!above.IsOpen() && path.size() > 1) {
            path.truncate(qMax(1, int(path.lastIndexOf('/'))));
            above = FolderHandle::OpenContaining(path, name);
        }
        if (above.IsOpen() && (name.isEmpty() || CouldUseTrash(above, name, uid)))
            return true;
        reason = QStringLiteral("the trash folder cannot be used: ") + QFile::decodeName(m_state->homeTrash);
        return false;
    }
    const FolderHandle top = folder.MountTop();
    const QByteArray own = QByteArray::number(qulonglong(uid));
    struct stat st;
    if (fstatat(NativeHandle(top), ".Trash", &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
        && (st.st_mode & S_ISVTX) && CouldUseTrash(top.OpenChild(".Trash", IdOf(st)), own, uid))
        return true;
    if (top.IsOpen() && CouldUseTrash(top, ".Trash-" + own, uid))
        return true;
    reason = QStringLiteral("no trash can be made on this file system");
    return false;
}

// Local time, as the trash wants it: 2025-03-07T14:05:09. Read from the precise clock:
// time() reads a coarse one that can still show the second before.
const QByteArray& Trash::State::DeletionDate()
{
    struct timespec precise;
    clock_gettime(CLOCK_REALTIME, &precise);
    const time_t now = precise.tv_sec;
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

PutResult Trash::State::Put(const FolderHandle& folder, const QByteArray& base, const EntryId& id, TrashFolder& trash,
                             const QByteArray& original, QByteArray& placedName, QString& failure)
{
    // The file's own name first, unless this process has put one of that name there
    // already; else the name and a random suffix, so that thousands of files of one name
    // cost no more than one. Two threads that try one name at once are told apart by the
    // record's O_EXCL.
    QByteArray name = FitName(base, 0);
    bool ownName = true;
    QByteArray record = "[Trash Info]\nPath=" + original.toPercentEncoding("/") + "\nDeletionDate=";
    std::function<void()> hook;
    {
        const std::lock_guard held(lock);
        ownName = !trash.placed.contains(name);
        record += DeletionDate() + '\n';
        hook = moveHook;
    }
    const int infoFd = NativeHandle(trash.info);
    const int filesFd = NativeHandle(trash.files);
    for (int attempt = ownName ? 0 : 1; attempt < NameAttempts; ++attempt) {
        if (attempt > 0)
            name = FitName(base, RandomSuffixLength) + '.'
                + QByteArray::number(quint64(QRandomGenerator::global()->generate64()), 16).rightJustified(16, '0');
        const QByteArray infoName = name + InfoSuffix;

        const int fd = openat(infoFd, infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            failure = FileSystem::ErrorText(errno);
            return errno == ENOENT ? PutResult::TrashGone : PutResult::Failed;
        }
        const bool written = WriteAll(fd, record);
        if (close(fd) != 0 || !written) {
            failure = FileSystem::ErrorText(errno);
            unlinkat(infoFd, infoName.constData(), 0);
            return PutResult::Failed;
        }

        if (hook)
            hook();
        const int error = folder.MoveNoReplace(base, trash.files, name);
        if (error == 0) {
            struct stat st;
            if (fstatat(filesFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || IdOf(st) != id) {
                // Not what was decided on: something took the file's place at the last
                // moment. It goes back; if it cannot, its record stays, so it can be
                // restored like any trashed item.
                if (trash.files.MoveNoReplace(name, folder, base) == 0)
                    unlinkat(infoFd, infoName.constData(), 0);
                failure = QStringLiteral("replaced by something else just before it was moved");
                return PutResult::Failed;
            }
            if (attempt == 0) {
                const std::lock_guard held(lock);
                trash.placed.insert(name);
            }
            placedName = name;
            return PutResult::Moved;
        }
        unlinkat(infoFd, infoName.constData(), 0);
        if (error == EEXIST || error == ENOTEMPTY)
            continue; // an entry without a record holds this name
        failure = FileSystem::ErrorText(error);
        struct stat st;
        if (error == ENOENT && fstatat(NativeHandle(folder), base.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return PutResult::TrashGone; // the files folder went away
        return PutResult::Failed;
    }
    failure = QStringLiteral("no free name in the trash");
    return PutResult::Failed;
}

void Trash::State::Forget(const std::shared_ptr<TrashFolder>& trash)
{
    if (trash == home) {
        homeKnown = false;
        home.reset();
        return;
    }
    for (auto it = mounts.begin(); it != mounts.end(); ++it) {
        if (it->second == trash) {
            mounts.erase(it);
            return;
        }
    }
}

// A trash folder to restore from, opened once: the home trash by its path (as made, links
// on the way followed), a trash on another mount from the mount's top through real
// folders. Its own folder, files and info must be the user's. nullptr with error set when
// it cannot be opened.
TrashFolder* Trash::State::Source(const QByteArray& path, int& error)
{
    auto it = sources.find(path);
    if (it != sources.end())
        return &it->second;
    TrashFolder source;
    source.topdir = TopdirOf(path);
    errno = 0;
    FolderHandle trash;
    if (source.topdir.isEmpty()) {
        trash = FolderHandle::Open(path);
    } else {
        trash = FolderHandle::Open(source.topdir);
        for (const QByteArray& step : path.mid(source.topdir.size()).split('/')) {
            if (trash.IsOpen())
                trash = RealChild(trash, step);
        }
    }
    const uid_t uid = getuid();
    if (!trash.IsOpen()) {
        error = errno == 0 || errno == ENOENT || errno == ENOTDIR ? ENOENT : errno;
        return nullptr;
    }
    source.files = RealChild(trash, "files");
    source.info = RealChild(trash, "info");
    if (!OwnedBy(trash, uid) || !source.files.IsOpen() || !source.info.IsOpen() || !OwnedBy(source.files, uid)
        || !OwnedBy(source.info, uid)) {
        error = ENOENT; // not a trash folder of the user's: nothing of theirs is in it
        return nullptr;
    }
    source.path = path;
    return &sources.emplace(path, std::move(source)).first->second;
}

// Opens the folder at the absolute path folder as lastPlaceFolder, reached from "/" through
// real folders only; the missing ones are made, private to their owner (and given to the
// owner of the folder they are made in when root makes them), and only on the file system
// device, the trash's: a file cannot go anywhere else. On failure: false, error set, and
// obstacle naming what stands in a folder's place (a file, a link) if anything.
bool Trash::State::Place(const QByteArray& folder, quint64 device, QByteArray& obstacle, int& error)
{
    if (folder == lastPlace && lastPlaceFolder.IsOpen())
        return true;
    lastPlace.clear();
    lastPlaceFolder.Close();
    errno = 0;
    FolderHandle here = FolderHandle::Open("/");
    QByteArray reached;
    for (const QByteArray& step : folder.split('/')) {
        if (!here.IsOpen())
            break;
        if (step.isEmpty())
            continue;
        reached += '/' + step;
        if (step == "." || step == "..") {
            error = EINVAL;
            return false;
        }
        EntryId id;
        bool isFolder = false;
        bool made = false;
        if (!here.EntryInfo(step, id, isFolder)) {
            if (device != AnyDevice && here.Id().device != device) {
                error = EXDEV;
                return false;
            }
            if (mkdirat(NativeHandle(here), step.constData(), 0700) != 0 && errno != EEXIST) {
                error = errno;
                return false;
            }
            made = true;
            if (!here.EntryInfo(step, id, isFolder)) {
                error = errno;
                return false;
            }
        }
        if (!isFolder) {
            obstacle = reached;
            error = ENOTDIR;
            return false;
        }
        FolderHandle next = here.OpenChild(step, id);
        if (!next.IsOpen()) {
            error = errno ? errno : ENOENT;
            return false;
        }
        if (made)
            GiveToParentOwner(here, next);
        here = std::move(next);
    }
    if (!here.IsOpen()) {
        error = errno ? errno : ENOENT;
        return false;
    }
    lastPlace = folder;
    lastPlaceFolder = std::move(here);
    return true;
}

// A folder root makes for a restore belongs to the owner of the folder it is made in.
void Trash::State::GiveToParentOwner(const FolderHandle& parent, const FolderHandle& made)
{
    struct stat st;
    if (geteuid() == 0 && fstat(NativeHandle(parent), &st) == 0 && st.st_uid != 0) {
        if (fchown(NativeHandle(made), st.st_uid, st.st_gid) != 0) {
            // Then it stays root's, as any folder root makes.
        }
    }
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
    if (const FolderHandle home = FolderHandle::Open(m_state->homeTrash); home.IsOpen())
        m_state->homeId = home.Id();
    if (char* cwd = getcwd(nullptr, 0)) {
        m_state->currentFolder = QByteArray(cwd);
        free(cwd);
    }
}

Trash::~Trash() = default;

bool Trash::MoveToTrash(const FolderHandle& folder, const QByteArray& name, const QByteArray& path,
                        TrashedEntry* placed, QString* failure)
{
    QString reason;
    const auto failed = [&] {
        if (failure)
            *failure = reason;
        return false;
    };
    try {
        if (name.isEmpty() || name == "." || name == ".." || name.contains('/')) {
            reason = QStringLiteral("not a file name");
            return failed();
        }
        EntryId id;
        bool isFolder = false;
        if (!folder.EntryInfo(name, id, isFolder)) {
            reason = FileSystem::ErrorText(errno);
            return failed();
        }
        if (isFolder) {
            reason = QStringLiteral("a folder, not a file");
            return failed();
        }
        const dev_t device = dev_t(id.device);
        const EntryId folderId = folder.Id();
        const std::thread::id thread = std::this_thread::get_id();

        // A trash folder that went away since it was set up is set up again, once.
        for (int round = 0; round < 2; ++round) {
            QByteArray original;
            std::shared_ptr<TrashFolder> trash;
            {
                std::unique_lock lock(m_state->lock);
                auto known = m_state->places.find(thread);
                if (known == m_state->places.end() || known->second.id != folderId || known->second.real.isEmpty()) {
                    lock.unlock(); // the system is asked without holding the other threads
                    FolderPlace place{folderId, folder.MountId(), folder.RealPath()};
                    lock.lock();
                    known = m_state->places.insert_or_assign(thread, std::move(place)).first;
                }
                trash = m_state->FolderFor(folder, known->second, device, name, path, original, reason);
            }
            if (!trash)
                return failed();
            QByteArray placedName;
            switch (m_state->Put(folder, name, id, *trash, original, placedName, reason)) {
            case PutResult::Moved:
                if (placed) {
                    placed->trashFolder = trash->topdir + trash->path;
                    placed->name = placedName;
                    placed->original = trash->topdir + original;
                }
                return true;
            case PutResult::Failed: return failed();
            case PutResult::TrashGone: {
                const std::lock_guard lock(m_state->lock);
                m_state->Forget(trash);
                break;
            }
            }
        }
        return failed();
    } catch (...) {
        reason = QStringLiteral("out of memory");
        return failed();
    }
}

bool Trash::MoveToTrash(const QString& path, QString* failure)
{
    try {
        QByteArray file = QFile::encodeName(path);
        while (file.size() > 1 && file.endsWith('/'))
            file.chop(1);
        if (file.isEmpty()) {
            if (failure)
                *failure = QStringLiteral("not a file name");
            return false;
        }
        QByteArray name;
        const FolderHandle folder = FolderHandle::OpenContaining(file, name);
        return MoveToTrash(folder, name, file, nullptr, failure);
    } catch (...) {
        if (failure)
            *failure = QStringLiteral("out of memory");
        return false;
    }
}

void Trash::SetMoveHook(std::function<void()> hook)
{
    const std::lock_guard lock(m_state->lock);
    m_state->moveHook = std::move(hook);
}

bool Trash::IsTrashFolder(const EntryId& id, QByteArrayView name, bool atMountTop) const
{
    if (atMountTop && IsTopdirTrashName(name))
        return true;
    const std::lock_guard lock(m_state->lock);
    if (m_state->homeId.inode != 0 && id == m_state->homeId)
        return true;
    if (m_state->home && m_state->home->ids.contains(id))
        return true;
    for (const auto& [mount, trash] : m_state->mounts) {
        if (trash->ids.contains(id))
            return true;
    }
    return false;
}

RestoreResult Trash::RestoreFolder(const QByteArray& path, uint mode, bool& made, QString& reason)
{
    made = false;
    reason.clear();
    try {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray base = path.mid(slash + 1);
        if (!path.startsWith('/') || base.isEmpty() || base == "." || base == ".." || path.contains('\0')) {
            reason = QStringLiteral("not a place a folder can be made");
            return RestoreResult::OtherRecord;
        }
        QByteArray obstacle;
        int error = 0;
        if (!m_state->Place(slash == 0 ? QByteArray("/") : path.left(slash), State::AnyDevice, obstacle, error)) {
            if (!obstacle.isEmpty()) {
                reason = QStringLiteral("not a folder: ") + QString::fromUtf8(obstacle);
                return RestoreResult::PlaceTaken;
            }
            reason = FileSystem::ErrorText(error);
            return RestoreResult::Failed;
        }
        const FolderHandle& parent = m_state->lastPlaceFolder;
        // Made private, then given its owner and its own mode: never open to others before.
        const bool there = mkdirat(NativeHandle(parent), base.constData(), 0700) != 0;
        if (there && errno != EEXIST) {
            reason = FileSystem::ErrorText(errno);
            return RestoreResult::Failed;
        }
        made = !there;
        EntryId id;
        bool isFolder = false;
        if (!parent.EntryInfo(base, id, isFolder) || !isFolder) {
            made = false;
            reason = QStringLiteral("something else is there now");
            return RestoreResult::PlaceTaken;
        }
        if (!made)
            return RestoreResult::Restored; // there already: as it is
        const FolderHandle folder = parent.OpenChild(base, id);
        if (!folder.IsOpen() || fchmod(NativeHandle(folder), mode_t(mode & 07777)) != 0) {
            reason = FileSystem::ErrorText(errno);
            return RestoreResult::Failed;
        }
        m_state->GiveToParentOwner(parent, folder);
        return RestoreResult::Restored;
    } catch (...) {
        reason = QStringLiteral("out of memory");
        return RestoreResult::Failed;
    }
}

bool Trash::IsInPlace(const QByteArray& path)
{
    if (!path.startsWith('/') || path.contains('\0'))
        return false;
    FolderHandle here = FolderHandle::Open("/");
    const QList<QByteArray> steps = path.mid(1).split('/');
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QByteArray& step = steps.at(i);
        if (step.isEmpty() || step == "." || step == "..")
            return false;
        EntryId id;
        bool isFolder = false;
        if (!here.EntryInfo(step, id, isFolder))
            return false;
        if (i + 1 == steps.size())
            return true;
        if (!isFolder)
            return false;
        here = here.OpenChild(step, id);
    }
    return false;
}

RestoreResult Trash::Restore(const TrashedEntry& entry, QString& reason)
{
    reason.clear();
    try {
        const QByteArray& original = entry.original;
        const qsizetype slash = original.lastIndexOf('/');
        const QByteArray base = original.mid(slash + 1);
        if (!original.startsWith('/') || base.isEmpty() || base == "." || base == ".." || entry.name.isEmpty()
            || entry.name.contains('/') || entry.name == "." || entry.name == ".." || original.contains('\0')
            || entry.name.contains('\0')) {
            reason = QStringLiteral("not a place a file can be put back");
            return RestoreResult::OtherRecord;
        }

        int error = 0;
        TrashFolder* trash = m_state->Source(entry.trashFolder, error);
        if (!trash) {
            reason = error == ENOENT ? QStringLiteral("the trash folder is gone") : FileSystem::ErrorText(error);
            return error == ENOENT ? RestoreResult::NotInTrash : RestoreResult::Failed;
        }

        // The trash's own record says where the file was; it must be the place expected.
        const QByteArray infoName = entry.name + InfoSuffix;
        QByteArray recorded;
        error = ReadRecordedPath(trash->info, infoName, recorded);
        if (error == ENOENT) {
            reason = QStringLiteral("its record has left the trash");
            return RestoreResult::NotInTrash;
        }
        if (error == EINVAL) {
            reason = QStringLiteral("its record in the trash names no place");
            return RestoreResult::OtherRecord;
        }
        if (error) {
            reason = FileSystem::ErrorText(error);
            return RestoreResult::Failed;
        }
        const QByteArray place = recorded.startsWith('/') || trash->topdir.isEmpty() ? recorded : trash->topdir + recorded;
        if (place != original) {
            reason = QStringLiteral("the trash's record names another place: ") + QString::fromUtf8(place);
            return RestoreResult::OtherRecord;
        }

        EntryId id;
        bool isFolder = false;
        if (!trash->files.EntryInfo(entry.name, id, isFolder)) {
            reason = QStringLiteral("the file has left the trash");
            return RestoreResult::NotInTrash;
        }
        if (isFolder) {
            reason = QStringLiteral("a folder holds its name in the trash");
            return RestoreResult::OtherRecord;
        }

        QByteArray obstacle;
        if (!m_state->Place(slash == 0 ? QByteArray("/") : original.left(slash), id.device, obstacle, error)) {
            if (!obstacle.isEmpty()) {
                reason = QStringLiteral("not a folder: ") + QString::fromUtf8(obstacle);
                return RestoreResult::PlaceTaken;
            }
            reason = FileSystem::ErrorText(error);
            return RestoreResult::Failed;
        }
        error = FileSystemFaults::Fail(FileSystemFaults::Call::Restore);
        if (error == 0)
            error = trash->files.MoveNoReplace(entry.name, m_state->lastPlaceFolder, base);
        if (error == EEXIST || error == ENOTEMPTY) {
            reason = QStringLiteral("something else is there now");
            return RestoreResult::PlaceTaken;
        }
        if (error == ENOENT && !trash->files.EntryInfo(entry.name, id, isFolder)) {
            reason = QStringLiteral("the file has left the trash");
            return RestoreResult::NotInTrash;
        }
        if (error) {
            reason = FileSystem::ErrorText(error);
            return RestoreResult::Failed;
        }
        // Back in place: the record goes, so that no trash lists the file any more.
        unlinkat(NativeHandle(trash->info), infoName.constData(), 0);
        return RestoreResult::Restored;
    } catch (...) {
        reason = QStringLiteral("out of memory");
        return RestoreResult::Failed;
    }
}

QList<TrashedEntry> Trash::FindTrashed(const QList<QByteArray>& trashFolders, const QList<QByteArray>& folders,
                                       qint64 from, qint64 until)
{
    QList<TrashedEntry> found;
    try {
        QList<QByteArray> trashes = trashFolders;
        if (!m_state->homeTrash.isEmpty() && !trashes.contains(m_state->homeTrash))
            trashes.prepend(m_state->homeTrash);
        const qsizetype suffix = qsizetype(sizeof InfoSuffix - 1);
        for (const QByteArray& path : std::as_const(trashes)) {
            int error = 0;
            TrashFolder* trash = m_state->Source(path, error);
            if (!trash)
                continue;
            FolderReader reader(trash->info);
            FolderReader::Entry item;
            QList<QByteArray> names;
            while (reader.Next(item)) {
                if (item.kind == FolderReader::Kind::File && item.name.endsWith(InfoSuffix) && item.name.size() > suffix)
                    names.append(item.name.toByteArray());
            }
            for (const QByteArray& infoName : std::as_const(names)) {
                QByteArray recorded;
                QByteArray date;
                const QByteArray name = infoName.chopped(suffix);
                EntryId id;
                bool isFolder = false;
                const int read = ReadRecordedPath(trash->info, infoName, recorded, &date);
                if (read == EINVAL) {
                    // Cut short before its place was written (the run ended as it was made):
                    // its file never went. Only one made while the run went is removed.
                    struct stat st;
                    const qint64 made = fstatat(NativeHandle(trash->info), infoName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
                        ? qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000
                        : -1;
                    if (made >= from - 999 && made <= until && st.st_size < 4096
                        && !trash->files.EntryInfo(name, id, isFolder) && errno == ENOENT)
                        unlinkat(NativeHandle(trash->info), infoName.constData(), 0);
                    continue;
                }
                if (read != 0)
                    continue;
                const QByteArray place = recorded.startsWith('/') || trash->topdir.isEmpty() ? recorded : trash->topdir + recorded;
                const bool inside = std::any_of(folders.cbegin(), folders.cend(), [&](const QByteArray& folder) {
                    return place.startsWith(folder.endsWith('/') ? folder : folder + '/');
                });
                // The trash keeps local time to the second.
                const QDateTime when = QDateTime::fromString(QString::fromLatin1(date), Qt::ISODate);
                const qint64 at = when.isValid() ? when.toMSecsSinceEpoch() : -1;
                if (!inside || at < from - 999 || at > until)
                    continue;
                if (trash->files.EntryInfo(name, id, isFolder)) {
                    if (!isFolder)
                        found.append({path, name, place});
                } else if (errno == ENOENT && IsInPlace(place)) {
                    // Its file never went: the run ended between the record and the move.
                    unlinkat(NativeHandle(trash->info), infoName.constData(), 0);
                }
            }
        }
    } catch (...) {
        // Out of memory: what was found so far.
    }
    return found;
}
