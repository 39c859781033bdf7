#include "engine/CleanupRun.h"

#include "engine/FolderPool.h"

#include "core/TextFunctions.h"
#include "engine/ImageSize.h"
#include "engine/KeepList.h"
#include "platform/FileSystem.h"
#include "platform/FolderReader.h"
#include "platform/Trash.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The text after the last "." of a file name; empty without one or when it ends the name.
QByteArrayView ExtensionOf(QByteArrayView name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QByteArrayView() : name.sliced(dot + 1);
}

bool IsAscii(QByteArrayView bytes)
{
    for (char ch : bytes) {
        if (uchar(ch) >= 0x80)
            return false;
    }
    return true;
}

bool SameAscii(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && qstrnicmp(a.data(), b.data(), size_t(a.size())) == 0;
}

// The log lines of a removal, for success and for failure.
struct Verdict {
    QString done;
    QString failed;
};
const Verdict SmallImage{QStringLiteral("Deleted (small-dimension images): "),
                         QStringLiteral("Failed to delete (small-dimension images): ")};
const Verdict HtmlSafe{QStringLiteral("Deleted (html-safe): "), QStringLiteral("Failed to delete (html-safe): ")};
const Verdict Plain{QStringLiteral("Deleted: "), QStringLiteral("Failed to delete: ")};
const QString NoTrash = QStringLiteral("Failed to delete (no trash can be used): ");

bool IsHtml(QByteArrayView ext)
{
    if (IsAscii(ext))
        return SameAscii(ext, "htm") || SameAscii(ext, "html");
    const QString text = QString::fromUtf8(ext);
    return text.compare(QLatin1String("htm"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("html"), Qt::CaseInsensitive) == 0;
}

bool IsImage(QByteArrayView ext)
{
    static const QString images = QStringLiteral(",jpg,jpeg,png,gif,bmp,webp,avif,heic,hif,");
    return images.contains(QLatin1Char(',') + QString::fromUtf8(ext).toLower() + QLatin1Char(','));
}

// The extension as the preview's table shows it: in lower case, escaped as the log shows
// names (an extension may hold line breaks and a terminal's control sequences).
QString ShownExtension(QByteArrayView ext)
{
    return ext.isValidUtf8() ? ShowName(QString::fromUtf8(ext).toLower().toUtf8()) : ShowName(ext);
}

} // namespace

// The keep list, ready for extensions given as bytes: an extension in plain ASCII against
// ASCII entries is a byte comparison (no decoding, no allocation: most files, most lists);
// anything else is compared as text, case ignored, as the list's own rule has it.
class CleanupRun::KeepSet
{
public:
    QStringList entries;
    QList<QByteArray> ascii;
    bool otherEntries = false; // entries that are not plain ASCII

    explicit KeepSet(const QStringList& list)
        : entries(list)
    {
        for (const QString& entry : list) {
            if (IsAscii(entry.toUtf8()))
                ascii.append(entry.toUtf8());
            else
                otherEntries = true;
        }
    }

    bool Holds(QByteArrayView ext) const
    {
        if (ext.isEmpty())
            return false;
        const bool plain = IsAscii(ext);
        if (plain) {
            for (const QByteArray& entry : ascii) {
                if (SameAscii(ext, entry))
                    return true;
            }
            if (!otherEntries)
                return false;
        }
        if (!ext.isValidUtf8())
            return false; // no text typed in the window spells these bytes
        const QString text = QString::fromUtf8(ext);
        for (const QString& entry : entries) {
            if (text.compare(entry, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
};

void CleanupRun::Protect(Chosen& chosen) const
{
    if (!chosen.handle.IsOpen())
        return;
    const FolderHandle top = chosen.handle.MountTop();
    const bool atMountTop = chosen.parent.IsOpen() && chosen.parent.Id() == chosen.top;
    chosen.isProtected = IsProtected(chosen.id, chosen.name, atMountTop) || IsInsideTrash(chosen.handle, top)
        || IsInsideProtected(chosen.handle);
}

// True when a folder above folder, up to the root and across mounts, is one of the
// program's own: what lies below them is theirs too.
bool CleanupRun::IsInsideProtected(const FolderHandle& folder) const
{
    if (m_protected.isEmpty())
        return false;
    for (FolderHandle here = folder.Parent(); here.IsOpen();) {
        const EntryId id = here.Id();
        if (m_protected.contains(id))
            return true;
        FolderHandle up = here.Parent();
        if (up.Id() == id)
            break; // the root
        here = std::move(up);
    }
    return false;
}

// True when a folder above folder, up to its mount's top, is a trash folder.
bool CleanupRun::IsInsideTrash(const FolderHandle& folder, const FolderHandle& top) const
{
    // Up through ".." while the mount stays, to its top.
    const EntryId topId = top.Id();
    const quint64 mount = folder.MountId();
    for (FolderHandle here = folder.Parent(); here.IsOpen() && here.MountId() == mount;) {
        const EntryId id = here.Id();
        if (m_trash->IsTrashFolder(id, {}, false))
            return true;
        FolderHandle up = here.Parent();
        if (id == topId || up.Id() == id)
            break;
        here = std::move(up);
    }
    // A trash folder at the mount's top is known by its name: the first step down from there.
    const QByteArray real = folder.RealPath();
    QByteArray topPath = top.RealPath();
    if (real.isEmpty() || topPath.isEmpty())
        return false;
    if (!topPath.endsWith('/'))
        topPath += '/';
    if (!real.startsWith(topPath))
        return false;
    const QByteArrayView below = QByteArrayView(real).sliced(topPath.size());
    const qsizetype slash = below.indexOf('/');
    return slash > 0 && m_trash->IsTrashFolder(EntryId(), below.first(slash), true);
}

bool CleanupRun::IsProtected(const EntryId& id, QByteArrayView name, bool atMountTop) const
{
    if (m_protected.contains(id))
        return true;
    return m_trash->IsTrashFolder(id, name, atMountTop);
}

// Where a folder below the chosen one was met: its parent's handle, its name there and
// what it was. Before its files are removed (and again every so many), the walk checks
// that it is still that entry of its parent: a folder moved out of the tree meanwhile is
// left as it is, never emptied at its new place.
struct CleanupRun::FolderOrigin {
    const FolderHandle& parent;
    const QByteArray& name;
    EntryId id;
    int removals = 0;   // files removed since the last check
    bool moved = false; // found elsewhere: nothing more is removed there
};

// A folder the walk is in: its handle, its path as given and as the log shows it, and
// where it was met (none for the chosen folder, whose own place is its caller's).
struct CleanupRun::Place {
    const FolderHandle& handle;
    const QByteArray& path;
    const QString& shown;
    FolderOrigin* origin = nullptr;
};

// The walk of one chosen folder's tree. Each folder is a task of a pool (engine/
// FolderPool): the task lists its folder, hands each file to onFile as it is read, and
// adds a task for each subfolder once the listing is closed; a folder is done when its
// own listing and every subfolder's tree are done, and only then onFolderDone decides
// whether it goes (deepest first: nothing is removed before everything under it). A
// subfolder is opened from its parent's handle without following a link, checked to be
// the folder that was listed, on the same file system and mount, and entered only when it
// can be searched; a folder keeps its handle until it is done, so that it can be removed
// from its parent's. Below TaskLevels levels a task walks the subtree itself, depth
// first, holding only HeldLevels handles (a deep tree would run out of them): the way
// back up to a folder let go is ".." opened again and checked to be the same folder. No
// path is ever resolved from its start.
// The walk knows which folders keep something (a file that stays, a link to a folder, a
// subfolder not walked or not removed, an entry it could not read): those are never
// empty, so never removed. A folder that cannot be opened, entered or listed is skipped
// with its reason and its siblings are walked; each such folder and each entry that
// cannot be read is a failure of the run, counted in Failures().
class CleanupRun::Walk
{
public:
    // Moved: the folder at hand is no longer where it was met; its listing ends there.
    enum class Outcome { Stop, Stays, Goes, Moved };
    // worker: the pool's thread (see FolderPool::Task), folder: where the file was listed;
    // a file, or the system's own entry (Kind::System), which stays whatever is answered.
    using OnFile = std::function<Outcome(int worker, const Place& folder, const FolderReader::Entry& entry)>;
    // A folder whose tree is done: removed from parent when it goes; true when it went.
    using OnFolderDone = std::function<bool(const FolderHandle& parent, const QByteArray& name,
                                            const FolderHandle& folder, bool keeps, const QString& shown)>;

    // How many levels a depth-first descent keeps open: most trees are no deeper, and a
    // deep tree still leaves descriptors for the rest of the program, even under a low
    // limit.
    static constexpr size_t HeldLevels = 16;
    // A folder's place is checked before its first removal and again after this many.
    static constexpr int RemovalsBetweenChecks = 256;

    Walk(CleanupRun& run, Chosen& chosen, bool reporting)
        : m_run(run)
        , m_chosen(chosen)
        , m_reporting(reporting)
        // The levels walked as tasks, each holding its folder open, and the workers, as the
        // descriptors allow: under a low limit the walk is one descent, as deep trees need.
        , m_taskLevels(FileSystem::OpenFileLimit() >= 1024 ? int(HeldLevels) : 0)
        , m_pool(m_taskLevels > 0 ? WorkersFor(run.m_options.workers, chosen) : 1)
    {
    }

    // Where every call waits on a server (a network share, FUSE), the workers wait rather
    // than compute: as many as the pool takes, whatever the processors. One worker stays
    // one (a walk on the caller's thread alone).
    static int WorkersFor(int workers, const Chosen& chosen)
    {
        return workers > 1 && chosen.handle.IsRemote() ? std::max(workers, FolderPool::MostWorkers) : workers;
    }

    int Workers() const { return m_pool.Workers(); }

    // Whether a file of the folder at hand may be removed: true while the folder is still
    // the entry of its parent it was when it was met (one fstatat, now and then).
    static bool InPlace(const Place& place)
    {
        FolderOrigin* origin = place.origin;
        if (!origin)
            return true;
        if (origin->moved)
            return false;
        if (origin->removals++ % RemovalsBetweenChecks != 0)
            return true;
        origin->moved = !IsEntry(origin->parent, origin->name, origin->id);
        return !origin->moved;
    }

    // Walks the tree; false when it ended early (onFile said to stop).
    bool Run(OnFile onFile, OnFolderDone onFolderDone)
    {
        m_onFile = std::move(onFile);
        m_onFolderDone = std::move(onFolderDone);
        m_root = std::make_shared<Node>();
        m_root->id = m_chosen.id;
        m_root->path = m_chosen.path;
        m_root->shown = m_chosen.shown;
        m_pool.Add([this, root = m_root](int worker) { Visit(worker, root); });
        m_pool.Run();
        return !m_stopped;
    }

    // Whether the chosen folder keeps something (once Run has returned true).
    bool RootKeeps() const { return m_root->keeps; }
    // Folders skipped for a reason and entries that could not be read.
    int Failures() const { return m_failures; }

private:
    struct Subfolder {
        QByteArray name;
        EntryId id; // as the listing saw it
    };
    // A folder walked as a task.
    struct Node {
        std::shared_ptr<Node> parent; // none: the chosen folder
        QByteArray name;              // in its parent
        EntryId id;
        QByteArray path;
        QString shown;
        int level = 0;
        FolderHandle handle;          // below the chosen folder, from its opening until done
        std::atomic<int> pending{1};  // its own listing and its subfolders not done yet
        std::atomic<bool> keeps{false};
    };
    class Descent;

    const FolderHandle& Handle(const Node& node) const { return node.parent ? node.handle : m_chosen.handle; }

    static bool IsEntry(const FolderHandle& parent, const QByteArray& name, const EntryId& id)
    {
        EntryId now;
        bool isFolder = false;
        return parent.EntryInfo(name, now, isFolder) && isFolder && now == id;
    }

    // A folder whose tree is done, handed to onFolderDone; a folder that would go is
    // checked first to be still the entry of its parent that was walked.
    bool FolderDone(const FolderHandle& parent, const QByteArray& name, const EntryId& id, const FolderHandle& folder,
                    bool keeps, const QString& shown)
    {
        if (!keeps && m_reporting && !IsEntry(parent, name, id)) {
            Moved(shown);
            return false;
        }
        return m_onFolderDone(parent, name, folder, keeps, shown);
    }

    // A folder found elsewhere than where it was met: left as it is, told and counted.
    void Moved(const QString& shown)
    {
        ++m_failures;
        Report(QStringLiteral("Skipped folder (moved during the run): "), shown);
        if (m_reporting)
            m_run.m_observer.RemovalFailed(shown, QStringLiteral("moved during the run"));
    }

    void Stop()
    {
        m_stopped = true;
        m_pool.Stop();
    }

    // The task of one folder: opened, listed, its subfolders handed on.
    void Visit(int worker, const std::shared_ptr<Node>& node)
    {
        if (m_stopped)
            return;
        if (node->parent) {
            node->handle = OpenSubfolder(Handle(*node->parent), node->parent->id, {node->name, node->id}, node->shown);
            if (!node->handle.IsOpen()) {
                node->parent->keeps = true;
                Done(node->parent);
                return;
            }
        }
        const FolderHandle& here = Handle(*node);
        std::vector<Subfolder> subfolders;
        bool keeps = false;
        std::optional<FolderOrigin> origin;
        if (node->parent)
            origin.emplace(FolderOrigin{Handle(*node->parent), node->name, node->id});
        if (!List(worker, {here, node->path, node->shown, origin ? &*origin : nullptr}, keeps, subfolders))
            return;
        if (node->level + 1 <= m_taskLevels) {
            node->pending += int(subfolders.size());
            // Added last first, so that one worker takes them in the listing's order.
            for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
                auto child = std::make_shared<Node>();
                child->parent = node;
                child->name = std::move(it->name);
                child->id = it->id;
                child->path = node->path + '/' + child->name;
                child->shown = ShowChild(node->shown, child->name);
                child->level = node->level + 1;
                m_pool.Add([this, child = std::move(child)](int worker) { Visit(worker, child); });
            }
        } else {
            for (const Subfolder& sub : subfolders) {
                if (!Descend(worker, here, *node, sub))
                    keeps = true;
                if (m_stopped)
                    return;
            }
        }
        if (keeps)
            node->keeps = true;
        Done(node);
    }

    // One of node's tasks is done (its listing, or a subfolder's tree); once all are, the
    // folder goes when it is empty, and its parent has one task less.
    void Done(std::shared_ptr<Node> node)
    {
        while (node->pending.fetch_sub(1) == 1) {
            if (!node->parent || m_stopped)
                return; // the chosen folder's own removal is its caller's
            const std::shared_ptr<Node> parent = node->parent;
            if (!FolderDone(Handle(*parent), node->name, node->id, node->handle, node->keeps, node->shown))
                parent->keeps = true;
            node->handle.Close();
            node = parent;
        }
    }

    // Walks a subfolder's tree below the task levels, depth first; true when it went.
    bool Descend(int worker, const FolderHandle& here, const Node& node, const Subfolder& sub);

    // Reads a folder: its files now, its subfolders for later. False when onFile said to stop.
    bool List(int worker, const Place& place, bool& keeps, std::vector<Subfolder>& subfolders)
    {
        FolderReader reader(place.handle);
        FolderReader::Entry entry;
        bool moved = false;
        while (!moved && reader.Next(entry)) {
            switch (entry.kind) {
            case FolderReader::Kind::Folder:
                subfolders.push_back({entry.name.toByteArray(), entry.id});
                break;
            case FolderReader::Kind::FolderLink:
                keeps = true; // never entered, never removed
                break;
            case FolderReader::Kind::Unreadable:
                keeps = true; // what it is is unknown: it stays
                Failed(QStringLiteral("Failed to read: "), ShowChild(place.shown, entry.name),
                       entry.error);
                break;
            case FolderReader::Kind::System:
                // The system's own file or folder (desktop.ini, System Volume Information):
                // met and counted as what stays, never removed, never entered.
                keeps = true;
                if (m_onFile(worker, place, entry) == Outcome::Stop) {
                    Stop();
                    return false;
                }
                break;
            case FolderReader::Kind::File:
                switch (m_onFile(worker, place, entry)) {
                case Outcome::Stop: Stop(); return false;
                case Outcome::Stays: keeps = true; break;
                case Outcome::Goes: break;
                case Outcome::Moved: moved = true; break;
                }
                break;
            }
        }
        if (moved) {
            // Nothing more is done there, nor in its subfolders: they are no longer the tree's.
            keeps = true;
            subfolders.clear();
            Moved(place.shown);
            return true;
        }
        if (reader.Error() != 0) {
            // What the listing did not reach stays, and so does the folder; the
            // subfolders it met are still walked.
            keeps = true;
            Failed(QStringLiteral("Skipped folder (cannot be read): "), place.shown, reader.Error());
        }
        return true;
    }

    // The subfolder sub of parent (of id parentId), opened when it may be walked; else
    // closed, and told why when that is worth telling.
    FolderHandle OpenSubfolder(const FolderHandle& parent, const EntryId& parentId, const Subfolder& sub,
                               const QString& shown)
    {
        int error = 0;
        if (m_run.IsProtected(sub.id, sub.name, parentId == m_chosen.top)) {
            Report(QStringLiteral("Skipped folder (protected): "), shown);
        } else if (sub.id.device != parentId.device) {
            // Another device is another file system (a btrfs subvolume, a mount), as
            // find -xdev has it; asked before it is opened.
            Report(QStringLiteral("Skipped folder (another file system): "), shown);
        } else if (FolderHandle child = parent.OpenChild(sub.name, sub.id, &error); !child.IsOpen()) {
            // Gone or replaced since it was listed: not entered, and no failure.
            if (error != 0)
                Failed(QStringLiteral("Skipped folder (cannot be opened): "), shown, error);
        } else if (child.MountId() != m_chosen.mount) {
            Report(QStringLiteral("Skipped folder (another file system): "), shown);
        } else {
            return child;
        }
        return FolderHandle();
    }

    void Report(const QString& prefix, const QString& shown)
    {
        if (m_reporting)
            m_run.AddLog(prefix + shown);
    }

    // A folder or an entry the walk could not read: logged with the system's reason,
    // told to the observer as a failure, counted.
    void Failed(const QString& prefix, const QString& shown, int error)
    {
        ++m_failures;
        if (!m_reporting)
            return;
        const QString reason = FileSystem::ErrorText(error);
        m_run.AddLog(prefix + shown + QStringLiteral(": ") + reason);
        m_run.m_observer.RemovalFailed(shown, reason);
    }

    CleanupRun& m_run;
    Chosen& m_chosen;
    const bool m_reporting; // skipped folders are told once, by the walk that removes
    const int m_taskLevels;
    FolderPool m_pool;
    OnFile m_onFile;
    OnFolderDone m_onFolderDone;
    std::shared_ptr<Node> m_root;
    std::atomic<bool> m_stopped{false};
    std::atomic<int> m_failures{0};
};

// A subtree walked depth first by one task. A stack holds the folders from the subtree's
// top down to the one at hand, each with its handle; when a folder's tree is done the
// descent goes back up to the parent's own handle, never through "..". Past HeldLevels
// levels the handles of the folders above are let go, and found again through ".."
// checked to be the same folder.
class CleanupRun::Walk::Descent
{
public:
    // top: the subtree's top folder, met as name in parent.
    Descent(Walk& walk, const FolderHandle& parent, const QByteArray& name, const FolderHandle& top, const EntryId& id,
            const QByteArray& path, const QString& shown)
        : m_walk(walk)
        , m_parent(parent)
        , m_top(top)
        , m_path(path)
        , m_shown(shown)
    {
        m_levels.push_back(Level{id, name, m_path.size(), m_shown.size(), {}, 0, false, {}});
    }

    // False when the walk is to stop, or the tree moved (then told and counted).
    bool Run(int worker)
    {
        if (!ListHere(worker))
            return false;
        while (!m_levels.empty()) {
            Level& level = m_levels.back();
            if (level.next < level.subfolders.size()) {
                const Subfolder sub = std::move(level.subfolders[level.next++]);
                if (Enter(level, sub) && !ListHere(worker))
                    return false;
                continue;
            }
            if (m_levels.size() == 1)
                break; // the top: its own removal is its caller's
            Level done = std::move(m_levels.back());
            m_levels.pop_back();
            Level& up = m_levels.back();
            if (m_levels.size() > 1 && !up.handle.IsOpen()) {
                // Let go on the way down: opened again through "..", and only when it is
                // still the folder that was left.
                up.handle = done.handle.OpenParent(up.id);
                if (!up.handle.IsOpen()) {
                    m_walk.Moved(m_shown);
                    return false;
                }
            }
            if (!m_walk.FolderDone(Here(), done.name, done.id, done.handle, done.keeps, m_shown))
                up.keeps = true;
            m_path.truncate(up.pathLength);
            m_shown.truncate(up.shownLength);
        }
        return true;
    }

    bool TopKeeps() const { return m_levels.front().keeps; }

private:
    struct Level {
        EntryId id;
        QByteArray name; // in its parent
        qsizetype pathLength;
        qsizetype shownLength;
        std::vector<Subfolder> subfolders; // walked once the folder's listing is closed
        size_t next;
        bool keeps; // something in it stays
        FolderHandle handle; // below the top; let go past HeldLevels
    };

    const FolderHandle& Here() const { return m_levels.size() == 1 ? m_top : m_levels.back().handle; }
    // The handle of the folder above the one at hand, held while that one is listed.
    const FolderHandle& Above() const
    {
        return m_levels.size() == 1 ? m_parent : m_levels.size() == 2 ? m_top : m_levels[m_levels.size() - 2].handle;
    }

    // Lists the folder at hand, checked to be still where it was met before its files go.
    bool ListHere(int worker)
    {
        Level& level = m_levels.back();
        FolderOrigin origin{Above(), level.name, level.id};
        return m_walk.List(worker, {Here(), m_path, m_shown, &origin}, level.keeps, level.subfolders);
    }

    // Makes sub the folder at hand, when it may be walked.
    bool Enter(Level& level, const Subfolder& sub)
    {
        m_path += '/' + sub.name;
        m_shown = ShowChild(m_shown, sub.name);
        FolderHandle child = m_walk.OpenSubfolder(Here(), level.id, sub, m_shown);
        if (!child.IsOpen()) {
            level.keeps = true;
            m_path.truncate(level.pathLength);
            m_shown.truncate(level.shownLength);
            return false;
        }
        // Far down, the folder two above lets go of its handle (the one above is held while
        // this one is listed, to check its place): ".." is checked on the way back.
        if (m_levels.size() > HeldLevels)
            m_levels[m_levels.size() - 2].handle.Close();
        m_levels.push_back(Level{sub.id, sub.name, m_path.size(), m_shown.size(), {}, 0, false, std::move(child)});
        return true;
    }

    Walk& m_walk;
    const FolderHandle& m_parent;
    const FolderHandle& m_top;
    QByteArray m_path; // of the folder at hand, as given
    QString m_shown;   // the same as the log shows it
    std::vector<Level> m_levels; // handles cannot be copied, so no QList
};

bool CleanupRun::Walk::Descend(int worker, const FolderHandle& here, const Node& node, const Subfolder& sub)
{
    const QByteArray path = node.path + '/' + sub.name;
    const QString shown = ShowChild(node.shown, sub.name);
    const FolderHandle folder = OpenSubfolder(here, node.id, sub, shown);
    if (!folder.IsOpen())
        return false;
    Descent descent(*this, here, sub.name, folder, sub.id, path, shown);
    if (!descent.Run(worker))
        return false;
    return FolderDone(here, sub.name, sub.id, folder, descent.TopKeeps(), shown);
}

// What happens to one file, from its name (and, for a kept image under the small-image
// option, its size). The system's own entries always stay.
CleanupRun::Action CleanupRun::Decide(const FolderHandle& folder, const FolderReader::Entry& entry, const KeepSet& keep) const
{
    if (entry.kind == FolderReader::Kind::System)
        return Action::Keep;
    const QByteArrayView ext = ExtensionOf(entry.name);
    if (keep.Holds(ext)) {
        if (!m_options.deleteSmallImages || !IsImage(ext))
            return Action::Keep;
        // A cloud file online only is never read: reading it would download it. Its size
        // is unknown, so it stays.
        if (entry.placeholder)
            return Action::Keep;
        int width = 0;
        int height = 0;
        if (!GetImageSize(folder, entry.name.toByteArray(), width, height)
            || (width >= m_options.minWidth && height >= m_options.minHeight))
            return Action::Keep; // unreadable images stay
        return Action::RemoveSmallImage;
    }
    return IsHtml(ext) ? Action::RemoveHtml : Action::Remove;
}

int CleanupRun::CountFiles(const QByteArray& folder)
{
    Chosen chosen = Chosen::Open(folder);
    Protect(chosen);
    return CountFiles(chosen);
}

int CleanupRun::CountFiles(Chosen& chosen)
{
    if (!chosen.handle.IsOpen() || chosen.isProtected)
        return 0;
    Walk walk(*this, chosen, false);
    PerWorker<int> counts(walk.Workers());
    walk.Run([&](int worker, const Place&, const FolderReader::Entry&) { return ++counts[worker], Walk::Outcome::Stays; },
             [](const FolderHandle&, const QByteArray&, const FolderHandle&, bool, const QString&) { return false; });
    int total = 0;
    counts.ForEach([&](int count) { total += count; });
    return total;
}

bool CleanupRun::IsFolderEmpty(const FolderHandle& folder)
{
    return folder.IsEmpty();
}

RunCounters CleanupRun::ProcessFolder(const QByteArray& folder, const QStringList* keepList)
{
    Chosen chosen = Chosen::Open(folder);
    Protect(chosen);
    return ProcessFolder(chosen, keepList);
}

RunCounters CleanupRun::ProcessFolder(Chosen& chosen, const QStringList* keepList)
{
    RunCounters counters;
    if (!keepList || keepList->isEmpty()) {
        AddLog(QStringLiteral("Skipped folder (no extensions specified): ") + chosen.shown);
        counters.files = CountFiles(chosen); // the totals still say what the folder holds
        return counters;
    }
    if (chosen.isProtected) {
        AddLog(QStringLiteral("Skipped folder (protected): ") + chosen.shown);
        return counters;
    }
    const KeepSet keep(*keepList);
    Walk walk(*this, chosen, true);
    // Each worker counts apart; the counts are added up at the end.
    PerWorker<RunCounters> counted(walk.Workers());
    // Where no trash can take the files, those that would go stay, each told with the reason.
    const QString noTrash = TrashProblem(chosen);

    // One file: decided, removed when it goes, logged and counted.
    const auto decide = [&](int worker, const Place& folder, const FolderReader::Entry& entry) {
        RunCounters& counters = counted[worker];
        ++counters.files;
        m_observer.ProgressStep();
        if (!m_observer.GoOn()) {
            m_stopped = true;
            return Walk::Outcome::Stop;
        }
        const Action action = Decide(folder.handle, entry, keep);
        if (action == Action::Keep)
            return Walk::Outcome::Stays;

        const QByteArray name = entry.name.toByteArray();
        const QString shown = ShowChild(folder.shown, name);
        if (!noTrash.isEmpty()) {
            AddLog(NoTrash + shown);
            ++counters.targeted;
            ++counters.failed;
            m_observer.RemovalFailed(shown, noTrash);
            return Walk::Outcome::Stays;
        }
        if (!Walk::InPlace(folder))
            return Walk::Outcome::Moved;
        // The full path is for the trash's record and a page's companion folder.
        const QByteArray path = m_options.useTrash || action == Action::RemoveHtml ? folder.path + '/' + name
                                                                                   : QByteArray();
        QString failure;
        const bool removed = action == Action::RemoveHtml ? RemoveHtmlFile(folder.handle, name, path, &failure)
                                                          : RemoveFile(folder.handle, name, path, &failure);
        const Verdict& verdict = action == Action::RemoveSmallImage ? SmallImage
            : action == Action::RemoveHtml                          ? HtmlSafe
                                                                    : Plain;
        AddLog((removed ? verdict.done : verdict.failed) + shown);
        ++counters.targeted;
        ++(removed ? counters.deleted : counters.failed);
        if (!removed)
            m_observer.RemovalFailed(shown, failure);
        else if (m_options.listFiles)
            m_observer.FileListed(folder.path + '/' + name, shown);
        return removed ? Walk::Outcome::Goes : Walk::Outcome::Stays;
    };
    // A subfolder whose tree is done goes when it is empty, deepest first. The removal
    // itself is the emptiness test: it removes only an empty folder, at the moment it is
    // made. A folder known to keep something is not tried.
    const auto removeWhenEmpty = [&](const FolderHandle& parent, const QByteArray& name, const FolderHandle& folder,
                                     bool keeps, const QString& shown) {
        if (keeps)
            return false;
        const uint mode = folder.Mode(); // for the undo, which makes it again
        if (!parent.RemoveFolder(name))
            return false;
        RecordFolder(parent, name, mode);
        AddLog(QStringLiteral("Removed empty folder: ") + shown);
        return true;
    };
    const bool walked = walk.Run(decide, removeWhenEmpty);
    counted.ForEach([&](const RunCounters& part) { counters.Add(part); });
    counters.skipped = walk.Failures();
    if (!walked)
        return counters;

    // The chosen folder itself goes too when it is empty.
    if (!walk.RootKeeps() && IsOwnEntry(chosen)) {
        const uint mode = chosen.handle.Mode();
        if (chosen.parent.RemoveFolder(chosen.name)) {
            RecordFolder(chosen.parent, chosen.name, mode);
            AddLog(QStringLiteral("Removed empty folder: ") + chosen.shown);
            counters.chosenRemoved = true;
        }
    }
    return counters;
}

// Whether the chosen folder's name in its parent is the folder itself: a link the user
// named is never removed in the folder's place.
bool CleanupRun::IsOwnEntry(const Chosen& chosen)
{
    EntryId id;
    bool isFolder = false;
    return !chosen.name.isEmpty() && chosen.parent.EntryInfo(chosen.name, id, isFolder) && id == chosen.id;
}

std::optional<FolderPreview> CleanupRun::Preview(const QByteArray& folder)
{
    ChosenFolder chosen = ChosenFolder::Open(folder);
    return Preview(chosen);
}

std::optional<FolderPreview> CleanupRun::Preview(ChosenFolder& chosen)
{
    FolderPreview preview;
    QStringList keepList;
    ParseKeepList(m_options.keepListText, keepList);
    if (!chosen.isFolder)
        return std::nullopt;
    Protect(chosen);
    if (!chosen.handle.IsOpen())
        return preview;
    if (keepList.isEmpty() || chosen.isProtected) {
        preview.skipped = true;
        preview.files = CountFiles(chosen);
        preview.stays = preview.files;
        return preview;
    }
    const KeepSet keep(keepList);
    Walk walk(*this, chosen, false);
    // Each worker finds apart, by the extensions' bytes; what they found is added up, and
    // the extensions shown, at the end.
    struct Found {
        FolderPreview counts;
        std::unordered_map<std::string, FolderPreview::Files> goes;
        std::unordered_map<std::string, int> stays;
    };
    PerWorker<Found> found(walk.Workers());
    const auto look = [&](int worker, const Place& folder, const FolderReader::Entry& entry) {
        Found& mine = found[worker];
        FolderPreview& part = mine.counts;
        ++part.files;
        m_observer.ProgressStep();
        if (!m_observer.GoOn()) {
            m_stopped = true;
            return Walk::Outcome::Stop;
        }
        if (entry.kind == FolderReader::Kind::System) {
            ++part.stays;
            ++part.systemEntries; // shown in a row of their own, not by extension
            return Walk::Outcome::Stays;
        }
        if (entry.placeholder)
            ++part.placeholders;
        const Action action = Decide(folder.handle, entry, keep);
        const QByteArrayView ext = ExtensionOf(entry.name);
        if (action == Action::Keep) {
            ++part.stays;
            ++mine.stays[std::string(ext.data(), size_t(ext.size()))];
            return Walk::Outcome::Stays;
        }
        if (m_options.listFiles)
            m_observer.FileListed(folder.path + '/' + entry.name.toByteArray(), ShowChild(folder.shown, entry.name));
        // The size as the folder's entry tells it: nothing of the file is read.
        const qint64 size = qMax<qint64>(folder.handle.EntrySize(entry.name.toByteArray()), 0);
        FolderPreview::Files& kind = mine.goes[std::string(ext.data(), size_t(ext.size()))];
        ++kind.count;
        kind.bytes += size;
        ++part.goes;
        part.bytes += size;
        if (action == Action::RemoveSmallImage)
            ++part.smallImages;
        return Walk::Outcome::Goes;
    };
    std::atomic<int> folders{0};
    const auto wouldGo = [&](const FolderHandle&, const QByteArray&, const FolderHandle&, bool keeps, const QString&) {
        if (!keeps)
            ++folders;
        return !keeps;
    };
    const bool walked = walk.Run(look, wouldGo);
    found.ForEach([&](const Found& mine) {
        preview.Add(mine.counts);
        for (const auto& [ext, files] : mine.goes) {
            FolderPreview::Files& kind = preview.byExtension[ShownExtension(QByteArrayView(ext.data(), qsizetype(ext.size())))];
            kind.count += files.count;
            kind.bytes += files.bytes;
        }
        for (const auto& [ext, count] : mine.stays)
            preview.staysByExtension[ShownExtension(QByteArrayView(ext.data(), qsizetype(ext.size())))] += count;
    });
    preview.folders = folders;
    if (walked && !walk.RootKeeps() && IsOwnEntry(chosen)) {
        ++preview.folders;
        preview.chosenGoes = true;
    }
    return preview;
}
