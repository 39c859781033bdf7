/*
 * Brackets the cleanup of one chosen folder with its log banner and totals, and sums the counts
 * that workers gather separately. The constructor fixes the options and the identities of the
 * protected folders before any folder is run. RunFolder then settles protection, records the
 * folder, parses the keep list and hands over to ProcessFolder, whose counters feed the closing
 * lines. The destructor ends the undo record.
 */
#include "engine/CleanupRun.h"

#include "engine/KeepList.h"
#include "engine/TrashRecord.h"
#include "platform/Trash.h"

#include <QDateTime>


namespace {

const QString Separator(71, QLatin1Char('-'));

} // namespace

// chosenGoes, skipped and noTrash are not merged: they describe the chosen folder as a whole, so
// the caller's values stay.
void FolderPreview::Add(const FolderPreview& part)
{
    files += part.files;
    stays += part.stays;
    goes += part.goes;
    bytes += part.bytes;
    smallImages += part.smallImages;
    folders += part.folders;
    systemEntries += part.systemEntries;
    placeholders += part.placeholders;
    for (auto it = part.byExtension.cbegin(); it != part.byExtension.cend(); ++it) {
        // operator[] starts an unseen extension at zero, so jpg 2 plus a part with jpg 3 and png 1
        // gives jpg 5, png 1.
        Files& kind = byExtension[it.key()];
        kind.count += it->count;
        kind.bytes += it->bytes;
    }
    for (auto it = part.staysByExtension.cbegin(); it != part.staysByExtension.cend(); ++it)
        staysByExtension[it.key()] += it.value();
}

// chosenRemoved is left as it was; only the numbers add up.
void RunCounters::Add(const RunCounters& part)
{
    files += part.files;
    targeted += part.targeted;
    deleted += part.deleted;
    failed += part.failed;
    skipped += part.skipped;
}

CleanupRun::CleanupRun(RunOptions options, RunObserver& observer)
    : m_options(std::move(options))
    , m_observer(observer)
    , m_trash(std::make_unique<Trash>()) // it also knows the trash folders, which are never walked
    , m_started(QDateTime::currentMSecsSinceEpoch())
{
    // Read from m_options, because the options parameter has been moved from by now. A folder that
    // does not open adds no id.
    for (const QByteArray& folder : std::as_const(m_options.protectedFolders)) {
        const FolderHandle handle = FolderHandle::Open(folder);
        if (handle.IsOpen())
            m_protected.append(handle.Id());
    }
}

CleanupRun::~CleanupRun()
{
    FinishRecord();
}

bool CleanupRun::IsRefusedTarget(const QByteArray& folder)
{
    return ChosenFolder::Open(folder).IsRefusedTarget();
}

std::optional<RunCounters> CleanupRun::RunFolder(const QByteArray& folder, int total)
{
    ChosenFolder chosen = ChosenFolder::Open(folder);
    return RunFolder(chosen, total);
}

std::optional<RunCounters> CleanupRun::RunFolder(ChosenFolder& chosen, int total)
{
    // Must precede the first AddLog, so that a path naming no folder logs nothing. A folder that
    // exists but could not be opened passes.
    if (!chosen.isFolder)
        return std::nullopt;
    Protect(chosen);
    RecordChosen(chosen);
    AddLog(Separator);
    AddLog(QStringLiteral("Starting processing folder: ") + chosen.shown);
    AddLog(QStringLiteral("Excluding extensions: ") + m_options.keepListText);
    AddLog(Separator);
    m_observer.ProgressStart(total);
    QStringList keepList;
    ParseKeepList(m_options.keepListText, keepList);
    // With total 500 and a walk stopped after 120 files, files becomes 500 while targeted keeps
    // what was really attempted.
    RunCounters counters = ProcessFolder(chosen, &keepList);
    // What the walk met; a walk that was stopped did not meet them all, and the folder's
    // count is then the preview's.
    if (m_stopped)
        counters.files = qMax(total, counters.files);
    AddLog(Separator);
    AddLog((m_stopped ? QStringLiteral("Cancelled: ") : QStringLiteral("Finished processing folder: ")) + chosen.shown);
    AddLog(QStringLiteral("Total files in folder: ") + QString::number(counters.files));
    AddLog(QStringLiteral("Total files targeted for deletion: ") + QString::number(counters.targeted));
    AddLog(QStringLiteral("Successfully deleted: ") + QString::number(counters.deleted));
    AddLog(QStringLiteral("Failed to delete: ") + QString::number(counters.failed));
    AddLog(Separator);
    return counters;
}
