#include "engine/CleanupRun.h"

#include "core/TextFunctions.h"
#include "engine/ImageSize.h"
#include "engine/KeepList.h"
#include "platform/FileSystem.h"
#include "platform/FolderReader.h"
#include "platform/Trash.h"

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

void CleanupRun::Protect(Chosen& chosen) const
{
    if (!chosen.handle.IsOpen())
        return;
    const FolderHandle top = chosen.handle.MountTop();
    const bool atMountTop = chosen.parent.IsOpen() && chosen.parent.Id() == chosen.top;
    chosen.isProtected = IsProtected(chosen.id, chosen.name, atMountTop) || IsInsideTrash(chosen.handle, top);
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
// down to the one at hand, each with its handle: a subfolder is opened from its parent
// without following a link, checked to be the folder that was listed, on the same file
// system and mount, and entered only when it can be searched; when its tree is done, the
// walk goes back up to the parent's own handle, never through "..". Past HeldLevels
// levels the handles of the folders above are let go (a deep tree would run out of
// them): the way back up to one of those is ".." opened again and checked to be the same
// folder. No path is ever resolved from its start.
// The walk knows which folders keep something (a file that stays, a link to a folder, a
// subfolder not walked or not removed, an entry it could not read): those are never
// empty, so never removed. A folder that cannot be opened, entered or listed is skipped
// with its reason and its siblings are walked; each such folder and each entry that
// cannot be read is a failure of the run, counted in Failures().
class CleanupRun::Walk
{
public:
    enum class Outcome { Stop, Stays, Goes };

    // How many levels keep their handles open: most trees are no deeper, and a deep tree
    // still leaves descriptors for the rest of the program, even under a low limit.
    static constexpr size_t HeldLevels = 16;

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
        m_levels.push_back(Level{m_chosen.id, QByteArray(), m_path.size(), m_shown.size(), {}, 0, false, {}});
        if (!List(onFile))
            return false;
        while (!m_levels.empty()) {
            Level& level = m_levels.back();
            if (level.next < level.subfolders.size()) {
                const Subfolder sub = std::move(level.subfolders[level.next++]);
                if (Enter(level, sub) && !List(onFile))
                    return false;
                continue;
            }
            if (m_levels.size() == 1)
                break; // the chosen folder: its own removal is its caller's
            Level done = std::move(m_levels.back());
            m_levels.pop_back();
            Level& up = m_levels.back();
            if (m_levels.size() > 1 && !up.handle.IsOpen()) {
                // Let go on the way down: opened again through "..", and only when it is
                // still the folder that was left.
                up.handle = done.handle.OpenParent(up.id);
                if (!up.handle.IsOpen()) {
                    m_run.AddLog(QStringLiteral("Skipped folder (moved during the run): ") + m_shown);
                    return false;
                }
            }
            if (!onFolderDone(Here(), done.name, done.handle, done.keeps))
                up.keeps = true;
            m_path.truncate(up.pathLength);
            m_shown.truncate(up.shownLength);
        }
        return true;
    }

    const QByteArray& Path() const { return m_path; }
    const QString& Shown() const { return m_shown; }
    // Whether the chosen folder keeps something (once Run has returned true).
    bool RootKeeps() const { return m_levels.empty() || m_levels.front().keeps; }
    // Folders skipped for a reason and entries that could not be read.
    int Failures() const { return m_failures; }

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
        FolderHandle handle; // below the chosen folder; let go past HeldLevels
    };

    // The folder at hand: the chosen one is held by its Chosen.
    const FolderHandle& Here() const
    {
        return m_levels.size() == 1 ? m_chosen.handle : m_levels.back().handle;
    }

    // Reads the folder at hand: its files now, its subfolders for later.
    template <typename OnFile>
    bool List(OnFile& onFile)
    {
        Level& level = m_levels.back();
        const FolderHandle& here = Here();
        FolderReader reader(here);
        FolderReader::Entry entry;
        while (reader.Next(entry)) {
            switch (entry.kind) {
            case FolderReader::Kind::Folder:
                level.subfolders.append({entry.name.toByteArray(), entry.id});
                break;
            case FolderReader::Kind::FolderLink:
                level.keeps = true; // never entered, never removed
                break;
            case FolderReader::Kind::Unreadable:
                level.keeps = true; // what it is is unknown: it stays
                Failed(QStringLiteral("Failed to read: "), m_shown + QLatin1Char('/') + ShowName(entry.name),
                       entry.error);
                break;
            case FolderReader::Kind::File:
                switch (onFile(here, entry.name)) {
                case Outcome::Stop: return false;
                case Outcome::Stays: level.keeps = true; break;
                case Outcome::Goes: break;
                }
                break;
            }
        }
        if (reader.Error() != 0) {
            // What the listing did not reach stays, and so does the folder; the
            // subfolders it met are still walked.
            level.keeps = true;
            Failed(QStringLiteral("Skipped folder (cannot be read): "), m_shown, reader.Error());
        }
        return true;
    }

    // Makes sub the folder at hand, when it may be walked.
    bool Enter(Level& level, const Subfolder& sub)
    {
        m_path += '/' + sub.name;
        m_shown += QLatin1Char('/') + ShowName(sub.name);
        bool entered = false;
        int error = 0;
        if (m_run.IsProtected(sub.id, sub.name, level.id == m_chosen.top)) {
            Report(QStringLiteral("Skipped folder (protected): "));
        } else if (sub.id.device != level.id.device) {
            // Another device is another file system (a btrfs subvolume, a mount), as
            // find -xdev has it; asked before it is opened.
            Report(QStringLiteral("Skipped folder (another file system): "));
        } else if (FolderHandle child = Here().OpenChild(sub.name, sub.id, &error); !child.IsOpen()) {
            // Gone or replaced since it was listed: not entered, and no failure.
            if (error != 0)
                Failed(QStringLiteral("Skipped folder (cannot be opened): "), m_shown, error);
        } else if (child.MountId() != m_chosen.mount) {
            Report(QStringLiteral("Skipped folder (another file system): "));
        } else {
            // Far down, the folder above lets go of its handle: ".." is checked on the way back.
            if (m_levels.size() > HeldLevels)
                level.handle.Close();
            m_levels.push_back(Level{sub.id, sub.name, m_path.size(), m_shown.size(), {}, 0, false, std::move(child)});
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
    QByteArray m_path;      // of the folder at hand, as given
    QString m_shown;        // the same as the log shows it
    std::vector<Level> m_levels; // handles cannot be copied, so no QList
    int m_failures = 0;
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
    Chosen chosen = Chosen::Open(folder);
    Protect(chosen);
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
    // Where no trash can take the files, those that would go stay, each told with the reason.
    const QString noTrash = TrashProblem(chosen);

    // One file: decided, removed when it goes, logged and counted.
    const auto decide = [&](const FolderHandle& folder, QByteArrayView entry) {
        ++counters.files;
        m_observer.ProgressStep();
        if (!m_observer.GoOn()) {
            m_stopped = true;
            return Walk::Outcome::Stop;
        }
        const Action action = Decide(folder, entry, keep);
        if (action == Action::Keep)
            return Walk::Outcome::Stays;

        const QByteArray name = entry.toByteArray();
        const QString shown = walk.Shown() + QLatin1Char('/') + ShowName(name);
        if (!noTrash.isEmpty()) {
            AddLog(NoTrash + shown);
            ++counters.targeted;
            ++counters.failed;
            m_observer.RemovalFailed(shown, noTrash);
            return Walk::Outcome::Stays;
        }
        const QByteArray path = walk.Path() + '/' + name;
        const bool removed = action == Action::RemoveHtml ? RemoveHtmlFile(folder, name, path)
                                                          : RemoveFile(folder, name, path);
        const Verdict& verdict = action == Action::RemoveSmallImage ? SmallImage
            : action == Action::RemoveHtml                          ? HtmlSafe
                                                                    : Plain;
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
    const auto removeWhenEmpty = [&](const FolderHandle& parent, const QByteArray& name, const FolderHandle& folder,
                                     bool keeps) {
        if (keeps)
            return false;
        const uint mode = folder.Mode(); // for the undo, which makes it again
        if (!parent.RemoveFolder(name))
            return false;
        RecordFolder(parent, name, mode);
        AddLog(QStringLiteral("Removed empty folder: ") + walk.Shown());
        return true;
    };
    const bool walked = walk.Run(decide, removeWhenEmpty);
    counters.skipped = walk.Failures();
    if (!walked)
        return counters;

    // The chosen folder itself goes too when it is empty.
    if (!walk.RootKeeps() && IsOwnEntry(chosen)) {
        const uint mode = chosen.handle.Mode();
        if (chosen.parent.RemoveFolder(chosen.name)) {
            RecordFolder(chosen.parent, chosen.name, mode);
            AddLog(QStringLiteral("Removed empty folder: ") + chosen.shown);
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
