#include "engine/TrashUndo.h"

#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"
#include "engine/UndoHistory.h"

#include <QDateTime>

TrashUndo::TrashUndo(QString recordPath)
    : m_recordPath(std::move(recordPath))
{
}

TrashUndo::~TrashUndo() = default;

bool TrashUndo::Load(QString& reason)
{
    m_record.reset();
    m_recovered = 0;
    bool busy = false;
    m_record = TrashRecord::OpenToSpend(m_recordPath, m_contents, busy, reason);
    m_inUse = busy;
    if (!m_record)
        return false;
    if (m_contents.started > 0 && m_contents.ended == 0)
        Recover();
    return true;
}

// A run that ended without its last line was killed (or its system went down): the files
// it moved last may have no line. The trash's records of files from inside its folders
// that went while it ran (before the next run began) and that no line names are its own:
// they are recorded now. A trash record whose file never moved (the run was killed between
// the two) is removed, so that no trash lists a file that is where it was.
void TrashUndo::Recover()
{
    QList<QByteArray> trashFolders;
    for (const TrashedEntry& entry : std::as_const(m_contents.entries)) {
        if (!trashFolders.contains(entry.trashFolder))
            trashFolders.append(entry.trashFolder);
    }
    const qint64 next = UndoHistory::NextStart(m_recordPath);
    const qint64 until = next > 0 ? next : QDateTime::currentMSecsSinceEpoch();
    Trash trash;
    const QList<TrashedEntry> found = trash.FindTrashed(trashFolders, m_contents.chosen, m_contents.started, until);
    for (const TrashedEntry& entry : found) {
        if (m_contents.recorded.contains(entry.trashFolder + '/' + entry.name))
            continue;
        QString reason;
        if (!m_record->Add(entry, reason))
            break; // then it stays in the trash, as it would have
        m_contents.recorded.insert(entry.trashFolder + '/' + entry.name);
        m_contents.entries.append(entry);
        m_contents.entryItems.append(++m_contents.items);
        ++m_recovered;
    }
}

UndoCounters TrashUndo::Run(RunObserver& observer)
{
    UndoCounters counters;
    Trash trash;
    observer.ProgressStart(Count() + Folders());
    const auto failed = [&](const QByteArray& path, RestoreResult result, const QString& reason) {
        ++counters.failed;
        if (counters.failures.size() < MaxFailures)
            counters.failures.append({path, result, reason});
    };
    // One step of the progress, and whether the observer lets the undo go on.
    const auto goOn = [&] {
        observer.ProgressStep();
        counters.stopped = !observer.GoOn();
        return !counters.stopped;
    };
    // What was tried leaves the record at once, unless the system refused it: then a later
    // undo tries again.
    const auto spend = [&](int item, RestoreResult result) {
        if (result == RestoreResult::Failed) {
            ++counters.left;
            return;
        }
        QString reason;
        if (m_record && !m_record->Spend(item, reason) && counters.recordFailure.isEmpty())
            counters.recordFailure = reason;
    };

    // The folders first, parents before their subfolders (the record has them deepest
    // first): each made with its own mode before any file goes into it.
    while (!m_contents.folders.isEmpty() && goOn()) {
        const RemovedFolder folder = m_contents.folders.takeLast();
        const int item = m_contents.folderItems.takeLast();
        QString reason;
        bool made = false;
        const RestoreResult result = folder.attributes == FolderHandle::ModeIsAttributes
            ? trash.RestoreFolder(folder.path, folder.mode, made, reason)
            : trash.RestoreFolder(folder.path, folder.attributes ? 0700 : 0, made, reason); // another system's
        if (result != RestoreResult::Restored) {
            failed(folder.path, result, reason);
            observer.AddLog(QStringLiteral("Failed to restore folder: ") + ShowName(folder.path));
        } else if (made) {
            ++counters.folders;
            observer.AddLog(QStringLiteral("Restored folder: ") + ShowName(folder.path));
        }
        spend(item, result);
    }

    while (!m_contents.entries.isEmpty() && !counters.stopped && goOn()) {
        const TrashedEntry entry = m_contents.entries.takeFirst();
        const int item = m_contents.entryItems.takeFirst();
        QString reason;
        RestoreResult result = trash.Restore(entry, reason);
        if (result == RestoreResult::Restored) {
            ++counters.restored;
            observer.AddLog(QStringLiteral("Restored: ") + ShowName(entry.original));
        } else if (result == RestoreResult::NotInTrash && trash.IsInPlace(entry.original)) {
            // Out of the trash and in its place: put back before this undo (by one that
            // ended before it could say so).
            ++counters.alreadyBack;
            observer.AddLog(QStringLiteral("Already restored: ") + ShowName(entry.original));
        } else {
            failed(entry.original, result, reason);
            observer.AddLog(QStringLiteral("Failed to restore: ") + ShowName(entry.original));
        }
        spend(item, result);
    }
    // What a stop left stays for the next undo too.
    counters.left += int(m_contents.entries.size() + m_contents.folders.size());
    QString reason;
    if (m_record && !m_record->Sync(reason) && counters.recordFailure.isEmpty())
        counters.recordFailure = reason;
    m_record.reset(); // let go: the next undo may take it
    return counters;
}

QString UndoReason(const UndoFailure& failure)
{
    switch (failure.result) {
    case RestoreResult::NotInTrash: return LoadStr(sUndoNotInTrash);
    case RestoreResult::OtherRecord: return LoadStr(sUndoOtherRecord);
    case RestoreResult::PlaceTaken: return LoadStr(sUndoPlaceTaken);
    case RestoreResult::Restored:
    case RestoreResult::Failed: break;
    }
    return failure.reason;
}
