#include "engine/CleanupRun.h"

#include "core/TextFunctions.h"
#include "engine/ImageSize.h"
#include "engine/KeepList.h"
#include "platform/FolderReader.h"
#include "platform/Trash.h"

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

// The extension as the preview's table shows it: in lower case.
QString ShownExtension(QByteArrayView ext)
{
    return ext.isValidUtf8() ? QString::fromUtf8(ext).toLower() : ShowName(ext);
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

CleanupRun::Chosen CleanupRun::Open(const QByteArray& folder)
{
    Chosen chosen;
    chosen.path = folder;
    chosen.shown = ShowName(folder);
    chosen.parent = FolderHandle::OpenContaining(folder, chosen.name);
    if (!chosen.name.isEmpty())
        chosen.handle = chosen.parent.OpenNamed(chosen.name); // a link the user named counts as its folder
    else
        chosen.handle = FolderHandle::Open(folder);
    chosen.isFolder = chosen.handle.IsOpen() || chosen.parent.IsFolder(chosen.name);
    if (!chosen.handle.IsOpen())
        return chosen;
    chosen.id = chosen.handle.Id();
    chosen.mount = chosen.handle.MountId();
    const FolderHandle top = chosen.handle.MountTop();
    chosen.top = top.Id();

    // Never one of the program's own folders, never a trash folder nor anything inside one.
    const bool atMountTop = chosen.parent.IsOpen() && chosen.parent.Id() == chosen.top;
    chosen.isProtected = IsProtected(chosen.id, chosen.name, atMountTop) || IsInsideTrash(chosen.handle, top);
    return chosen;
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
    return m_protected.contains(id) || m_trash->IsTrashFolder(id, name, atMountTop);
}

// The walk of one chosen folder's tree. A stack holds the folders from the chosen one
// down to the one at hand; only the one at hand is open (and its listing while it is
// read). A subfolder is opened from its parent without following a link and checked to
// be the folder that was listed, on the same mount; when its tree is done, the parent is
// opened again through ".." and checked to be the same folder. However deep the tree,
// no more than three handles are open, and no path is ever resolved from its start.
// The walk knows which folders keep something (a file that stays, a link to a folder, a
// subfolder not walked or not removed): those are never empty, so never removed.
class CleanupRun::Walk
{
public:
    enum class Outcome { Stop, Stays, Goes };

    Walk(CleanupRun& run, Chosen& chosen, bool reporting)
        : m_run(run)
        , m_chosen(chosen)
        , m_reporting(reporting)
        , m_path(chosen.path)
        , m_shown(chosen.shown)
    {
    }

    // Calls onFile(folder, name) -> Outcome for each file, in each folder's listing order,
    // before the folder's subfolders; and onFolderDone(parent, name, folder, keeps) -> gone
    // once a subfolder's tree is done. False when the walk ended early: onFile said to
    // stop, or the tree moved.
    template <typename OnFile, typename OnFolderDone>
    bool Run(OnFile onFile, OnFolderDone onFolderDone)
    {
        m_here = m_chosen.handle.Reopen();
        m_levels.append(Level{m_chosen.id, QByteArray(), m_path.size(), m_shown.size(), {}, 0, false});
        if (!List(onFile))
            return false;
        while (!m_levels.isEmpty()) {
            Level& level = m_levels.last();
            if (level.next < level.subfolders.size()) {
                const Subfolder sub = std::move(level.subfolders[level.next++]);
                if (Enter(level, sub) && !List(onFile))
                    return false;
                continue;
            }
            if (m_levels.size() == 1)
                break; // the chosen folder: its own removal is its caller's
            const Level done = m_levels.takeLast();
            FolderHandle parent = m_here.OpenParent(m_levels.last().id);
            if (!parent.IsOpen()) {
                // The tree moved while it was walked: the way up is not the way down.
                m_run.AddLog(QStringLiteral("Skipped folder (moved during the run): ") + m_shown);
                return false;
            }
            if (!onFolderDone(parent, done.name, m_here, done.keeps))
                m_levels.last().keeps = true;
            m_here = std::move(parent);
            m_path.truncate(m_levels.last().pathLength);
            m_shown.truncate(m_levels.last().shownLength);
        }
        return true;
    }

    const QByteArray& Path() const { return m_path; }
    const QString& Shown() const { return m_shown; }
    // Whether the chosen folder keeps something (once Run has returned true).
    bool RootKeeps() const { return m_levels.isEmpty() || m_levels.first().keeps; }

private:
    struct Subfolder {
        QByteArray name;
        EntryId id; // as the listing saw it
    };
    struct Level {
        EntryId id;
        QByteArray name; // in its parent
        qsizetype pathLength;
        qsizetype shownLength;
        QList<Subfolder> subfolders; // walked once the folder's listing is closed
        qsizetype next;
        bool keeps; // something in it stays
    };

    // Reads the folder at hand: its files now, its subfolders for later.
    template <typename OnFile>
    bool List(OnFile& onFile)
    {
        Level& level = m_levels.last();
        FolderReader reader(m_here);
        FolderReader::Entry entry;
        while (reader.Next(entry)) {
            switch (entry.kind) {
            case FolderReader::Kind::Folder:
                level.subfolders.append({entry.name.toByteArray(), entry.id});
                break;
            case FolderReader::Kind::FolderLink:
                level.keeps = true; // never entered, never removed
                break;
            case FolderReader::Kind::File:
                switch (onFile(m_here, entry.name)) {
                case Outcome::Stop: return false;
                case Outcome::Stays: level.keeps = true; break;
                case Outcome::Goes: break;
                }
                break;
            }
        }
        return true;
    }

    // Makes sub the folder at hand, when it may be walked.
    bool Enter(Level& level, const Subfolder& sub)
    {
        m_path += '/' + sub.name;
        m_shown += QLatin1Char('/') + ShowName(sub.name);
        bool entered = false;
        if (m_run.IsProtected(sub.id, sub.name, level.id == m_chosen.top)) {
            Report(QStringLiteral("Skipped folder (protected): "));
        } else if (FolderHandle child = m_here.OpenChild(sub.name, sub.id); !child.IsOpen()) {
            // gone, replaced or refused since it was listed: not entered
        } else if (child.MountId() != m_chosen.mount) {
            Report(QStringLiteral("Skipped folder (another file system): "));
        } else {
            m_levels.append(Level{sub.id, sub.name, m_path.size(), m_shown.size(), {}, 0, false});
            m_here = std::move(child);
            entered = true;
        }
        if (!entered) {
            level.keeps = true;
            m_path.truncate(level.pathLength);
            m_shown.truncate(level.shownLength);
        }
        return entered;
    }

    void Report(const QString& prefix)
    {
        if (m_reporting)
            m_run.AddLog(prefix + m_shown);
    }

    CleanupRun& m_run;
    Chosen& m_chosen;
    const bool m_reporting; // skipped folders are told once, by the walk that removes
    QByteArray m_path;      // of the folder at hand, as given
    QString m_shown;        // the same as the log shows it
    FolderHandle m_here;
    QList<Level> m_levels;
};

// What happens to one file, from its name (and, for a kept image under the small-image
// option, its size).
CleanupRun::Action CleanupRun::Decide(const FolderHandle& folder, QByteArrayView name, const KeepSet& keep) const
{
    const QByteArrayView ext = ExtensionOf(name);
    if (keep.Holds(ext)) {
        if (!m_options.deleteSmallImages || !IsImage(ext))
            return Action::Keep;
        int width = 0;
        int height = 0;
        if (!GetImageSize(folder, name.toByteArray(), width, height)
            || (width >= m_options.minWidth && height >= m_options.minHeight))
            return Action::Keep; // unreadable images stay
        return Action::RemoveSmallImage;
    }
    return IsHtml(ext) ? Action::RemoveHtml : Action::Remove;
}

int CleanupRun::CountFiles(const QByteArray& folder)
{
    Chosen chosen = Open(folder);
    return CountFiles(chosen);
}

int CleanupRun::CountFiles(Chosen& chosen)
{
    if (!chosen.handle.IsOpen() || chosen.isProtected)
        return 0;
    int count = 0;
    Walk walk(*this, chosen, false);
    walk.Run([&](const FolderHandle&, QByteArrayView) { return ++count, Walk::Outcome::Stays; },
             [](const FolderHandle&, const QByteArray&, const FolderHandle&, bool) { return false; });
    return count;
}

bool CleanupRun::IsFolderEmpty(const FolderHandle& folder)
{
    return folder.IsEmpty();
}

RunCounters CleanupRun::ProcessFolder(const QByteArray& folder, const QStringList* keepList)
{
    Chosen chosen = Open(folder);
    return ProcessFolder(chosen, keepList);
}

RunCounters CleanupRun::ProcessFolder(Chosen& chosen, const QStringList* keepList)
{
    RunCounters counters;
    if (!keepList || keepList->isEmpty()) {
        AddLog(QStringLiteral("Skipped folder (no extensions specified): ") + chosen.shown);
        return counters;
    }
    if (chosen.isProtected) {
        AddLog(QStringLiteral("Skipped folder (protected): ") + chosen.shown);
        return counters;
    }
    const KeepSet keep(*keepList);
    Walk walk(*this, chosen, true);

    // One file: decided, removed when it goes, logged and counted.
    const auto decide = [&](const FolderHandle& folder, QByteArrayView entry) {
        m_observer.ProgressStep();
        if (!m_observer.GoOn()) {
            m_stopped = true;
            return Walk::Outcome::Stop;
        }
        const Action action = Decide(folder, entry, keep);
        if (action == Action::Keep)
            return Walk::Outcome::Stays;

        const QByteArray name = entry.toByteArray();
        const QByteArray path = walk.Path() + '/' + name;
        const bool removed = action == Action::RemoveHtml ? RemoveHtmlFile(folder, name, path)
                                                          : RemoveFile(folder, name, path);
        const Verdict& verdict = action == Action::RemoveSmallImage ? SmallImage
            : action == Action::RemoveHtml                          ? HtmlSafe
                                                                    : Plain;
        const QString shown = walk.Shown() + QLatin1Char('/') + ShowName(name);
        AddLog((removed ? verdict.done : verdict.failed) + shown);
        ++counters.targeted;
        ++(removed ? counters.deleted : counters.failed);
        if (!removed)
            m_observer.RemovalFailed(shown, m_failure);
        return removed ? Walk::Outcome::Goes : Walk::Outcome::Stays;
    };
    // A subfolder whose tree is done goes when it is empty, deepest first. The removal
    // itself is the emptiness test: it removes only an empty folder, at the moment it is
    // made. A folder known to keep something is not tried.
    const auto removeWhenEmpty = [&](const FolderHandle& parent, const QByteArray& name, const FolderHandle&,
                                     bool keeps) {
        if (keeps || !parent.RemoveFolder(name))
            return false;
        AddLog(QStringLiteral("Removed empty folder: ") + walk.Shown());
        return true;
    };
    if (!walk.Run(decide, removeWhenEmpty))
        return counters;

    // The chosen folder itself goes too when it is empty.
    if (!walk.RootKeeps() && IsOwnEntry(chosen) && chosen.parent.RemoveFolder(chosen.name))
        AddLog(QStringLiteral("Removed empty folder: ") + chosen.shown);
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
    FolderPreview preview;
    QStringList keepList;
    ParseKeepList(m_options.keepListText, keepList);
    Chosen chosen = Open(folder);
    if (!chosen.isFolder)
        return std::nullopt;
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
    const auto look = [&](const FolderHandle& folder, QByteArrayView entry) {
        ++preview.files;
        m_observer.ProgressStep();
        if (!m_observer.GoOn()) {
            m_stopped = true;
            return Walk::Outcome::Stop;
        }
        const Action action = Decide(folder, entry, keep);
        if (action == Action::Keep) {
            ++preview.stays;
            ++preview.staysByExtension[ShownExtension(ExtensionOf(entry))];
            return Walk::Outcome::Stays;
        }
        const qint64 size = qMax<qint64>(folder.EntrySize(entry.toByteArray()), 0);
        FolderPreview::Files& kind = preview.byExtension[ShownExtension(ExtensionOf(entry))];
        ++kind.count;
        kind.bytes += size;
        ++preview.goes;
        preview.bytes += size;
        if (action == Action::RemoveSmallImage)
            ++preview.smallImages;
        return Walk::Outcome::Goes;
    };
    const auto wouldGo = [&](const FolderHandle&, const QByteArray&, const FolderHandle&, bool keeps) {
        if (!keeps)
            ++preview.folders;
        return !keeps;
    };
    if (walk.Run(look, wouldGo) && !walk.RootKeeps() && IsOwnEntry(chosen))
        ++preview.folders;
    return preview;
}
