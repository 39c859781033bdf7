#include "platform/Trash.h"

#include "platform/FileSystem.h"
#include "platform/FolderHandle_unix.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

// The freedesktop.org trash, version 1.0. A file goes to $trash/files/NAME with its
// record in $trash/info/NAME.trashinfo. The record is made first and with O_EXCL, so it
// reserves NAME; then one rename moves the file, never replacing anything, from its
// folder's handle to the handle of the trash's files folder. A rename cannot cross file
// systems, so a file is never copied; whatever fails, the record is removed and the file
// stays where it was. What arrives is checked to be the entry that was there: a folder
// put in a file's place at the last moment is moved back.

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
    QByteArray topdir;       // the mount's top folder with a trailing "/"; empty for the home trash
    QList<EntryId> ids;      // the trash folder, its files and its info folders
    QSet<QByteArray> placed; // own names this process has put there: known to be taken
};

enum class PutResult { Moved, Failed, TrashGone };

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

// mkdir -p with private new folders; links on the way are followed, as the user set them.
bool MakeFolders(const QByteArray& path)
{
    for (int slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        mkdir(path.left(slash).constData(), 0700);
    mkdir(path.constData(), 0700);
    return FileSystem::DirectoryExists(path);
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
        if (own.IsOpen() && SetUpSubfolders(std::move(own), uid, folder))
            return true;
    }
    FolderHandle own = MakeFolder(top, ".Trash-" + id, uid);
    return own.IsOpen() && SetUpSubfolders(std::move(own), uid, folder);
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

bool IsTopdirTrashName(QByteArrayView name)
{
    if (name == ".Trash")
        return true;
    if (!name.startsWith(".Trash-") || name.size() == 7)
        return false;
    for (char ch : name.sliced(7)) {
        if (ch < '0' || ch > '9')
            return false;
    }
    return true;
}

} // namespace

struct Trash::State {
    QByteArray currentFolder; // for paths given relative to it
    QByteArray homeTrash; // $XDG_DATA_HOME/Trash
    bool homeKnown = false;
    dev_t homeDevice = 0;
    bool homeReady = false;
    TrashFolder home;
    EntryId homeId; // the home trash folder, when it exists
    std::unordered_map<quint64, TrashFolder> mounts; // trash folder of each other mount

    // The last folder looked up on another mount: its mount and its real path.
    EntryId lastFolder;
    quint64 lastMount = 0;
    QByteArray lastRealFolder;

    time_t dateSecond = -1;
    QByteArray date;

    QRandomGenerator random{QRandomGenerator::global()->generate()};
    std::function<void()> moveHook;
    QString failure; // why the last move failed

    dev_t HomeDevice();
    TrashFolder* FolderFor(const FolderHandle& folder, dev_t device, const QByteArray& name, const QByteArray& path,
                           QByteArray& original);
    const QByteArray& DeletionDate();
    PutResult Put(const FolderHandle& folder, const QByteArray& name, const EntryId& id, TrashFolder& trash,
                  const QByteArray& original);
    void Forget(const TrashFolder* trash);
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

TrashFolder* Trash::State::FolderFor(const FolderHandle& folder, dev_t device, const QByteArray& name,
                                     const QByteArray& path, QByteArray& original)
{
    if (!homeTrash.isEmpty() && device == HomeDevice()) {
        if (!homeReady) {
            home = TrashFolder();
            FolderHandle root = MakeFolders(homeTrash) ? FolderHandle::Open(homeTrash) : FolderHandle();
            homeId = root.Id();
            homeReady = root.IsOpen() && SetUpSubfolders(std::move(root), getuid(), home);
            if (!homeReady) {
                failure = QStringLiteral("the trash folder cannot be used: ") + QFile::decodeName(homeTrash);
                return nullptr;
            }
        }
        // The home trash records absolute paths.
        original = path.startsWith('/') || currentFolder.isEmpty() ? path : currentFolder + '/' + path;
        return &home;
    }

    // Another file system: the path is kept relative to the mount's top, so it must be
    // the real one (a link to a folder on the way would name the wrong mount).
    const EntryId id = folder.Id();
    if (id != lastFolder || lastRealFolder.isEmpty()) {
        lastFolder = id;
        lastMount = folder.MountId();
        lastRealFolder = folder.RealPath();
        if (lastRealFolder.isEmpty()) {
            failure = QStringLiteral("the folder's place cannot be told");
            return nullptr;
        }
    }
    const QByteArray realSlash = lastRealFolder == "/" ? lastRealFolder : lastRealFolder + '/';
    auto it = mounts.find(lastMount);
    if (it == mounts.end()) {
        const FolderHandle top = folder.MountTop();
        QByteArray topdir = top.RealPath();
        TrashFolder trash;
        if (topdir.isEmpty() || !SetUpTopdirTrash(top, trash)) {
            failure = QStringLiteral("no trash can be made on this file system");
            return nullptr;
        }
        trash.topdir = topdir == "/" ? topdir : topdir + '/';
        it = mounts.emplace(lastMount, std::move(trash)).first;
    }
    if (!realSlash.startsWith(it->second.topdir)) {
        failure = QStringLiteral("the folder's place cannot be told");
        return nullptr;
    }
    original = realSlash.mid(it->second.topdir.size()) + name;
    return &it->second;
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

PutResult Trash::State::Put(const FolderHandle& folder, const QByteArray& base, const EntryId& id, TrashFolder& trash,
                             const QByteArray& original)
{
    const QByteArray record = "[Trash Info]\nPath=" + original.toPercentEncoding("/") + "\nDeletionDate="
        + DeletionDate() + '\n';
    const int infoFd = NativeHandle(trash.info);
    const int filesFd = NativeHandle(trash.files);

    // The file's own name first, unless this process has put one of that name there
    // already; else the name and a random suffix, so that thousands of files of one name
    // cost no more than one.
    QByteArray name = FitName(base, 0);
    const bool ownName = !trash.placed.contains(name);
    for (int attempt = ownName ? 0 : 1; attempt < NameAttempts; ++attempt) {
        if (attempt > 0)
            name = FitName(base, RandomSuffixLength) + '.'
                + QByteArray::number(quint64(random.generate64()), 16).rightJustified(16, '0');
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

        if (moveHook)
            moveHook();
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
            if (attempt == 0)
                trash.placed.insert(name);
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

void Trash::State::Forget(const TrashFolder* trash)
{
    if (trash == &home) {
        homeKnown = false;
        homeReady = false;
        return;
    }
    for (auto it = mounts.begin(); it != mounts.end(); ++it) {
        if (&it->second == trash) {
            mounts.erase(it);
            return;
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
    struct stat st;
    if (!m_state->homeTrash.isEmpty() && stat(m_state->homeTrash.constData(), &st) == 0 && S_ISDIR(st.st_mode))
        m_state->homeId = IdOf(st);
    if (char* cwd = getcwd(nullptr, 0)) {
        m_state->currentFolder = QByteArray(cwd);
        free(cwd);
    }
}

Trash::~Trash() = default;

bool Trash::MoveToTrash(const FolderHandle& folder, const QByteArray& name, const QByteArray& path)
{
    m_state->failure.clear();
    try {
        if (name.isEmpty() || name == "." || name == ".." || name.contains('/')) {
            m_state->failure = QStringLiteral("not a file name");
            return false;
        }
        EntryId id;
        bool isFolder = false;
        if (!folder.EntryInfo(name, id, isFolder)) {
            m_state->failure = FileSystem::ErrorText(errno);
            return false;
        }
        if (isFolder) {
            m_state->failure = QStringLiteral("a folder, not a file");
            return false;
        }
        const dev_t device = dev_t(id.device);

        // A trash folder that went away since it was set up is set up again, once.
        for (int round = 0; round < 2; ++round) {
            QByteArray original;
            TrashFolder* trash = m_state->FolderFor(folder, device, name, path, original);
            if (!trash)
                return false;
            switch (m_state->Put(folder, name, id, *trash, original)) {
            case PutResult::Moved: return true;
            case PutResult::Failed: return false;
            case PutResult::TrashGone: m_state->Forget(trash); break;
            }
        }
        return false;
    } catch (...) {
        return false;
    }
}

bool Trash::MoveToTrash(const QString& path)
{
    try {
        QByteArray file = QFile::encodeName(path);
        while (file.size() > 1 && file.endsWith('/'))
            file.chop(1);
        if (file.isEmpty())
            return false;
        QByteArray name;
        const FolderHandle folder = FolderHandle::OpenContaining(file, name);
        return MoveToTrash(folder, name, file);
    } catch (...) {
        return false;
    }
}

const QString& Trash::FailureReason() const
{
    return m_state->failure;
}

void Trash::SetMoveHook(std::function<void()> hook)
{
    m_state->moveHook = std::move(hook);
}

bool Trash::IsTrashFolder(const EntryId& id, QByteArrayView name, bool atMountTop) const
{
    if (atMountTop && IsTopdirTrashName(name))
        return true;
    if (m_state->homeId.inode != 0 && id == m_state->homeId)
        return true;
    const auto holds = [&](const TrashFolder& trash) { return trash.ids.contains(id); };
    if (m_state->homeReady && holds(m_state->home))
        return true;
    for (const auto& [mount, trash] : m_state->mounts) {
        if (holds(trash))
            return true;
    }
    return false;
}
