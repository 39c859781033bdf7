#include "engine/TrashUndo.h"

#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"
#include "engine/TrashRecord.h"

TrashUndo::TrashUndo(QString recordPath)
    : m_recordPath(std::move(recordPath))
{
}

bool TrashUndo::Load(QString& reason)
{
    return TrashRecord::Read(m_recordPath, m_entries, reason);
}

UndoCounters TrashUndo::Run(RunObserver& observer)
{
    UndoCounters counters;
    Trash trash;
    observer.ProgressStart(Count());
    qsizetype done = 0;
    for (; done < m_entries.size(); ++done) {
        observer.ProgressStep();
        if (!observer.GoOn()) {
            counters.stopped = true;
            break;
        }
        const TrashedEntry& entry = m_entries.at(done);
        QString reason;
        const RestoreResult result = trash.Restore(entry, reason);
        if (result == RestoreResult::Restored) {
            ++counters.restored;
            observer.AddLog(QStringLiteral("Restored: ") + ShowName(entry.original));
            continue;
        }
        ++counters.failed;
        if (counters.failures.size() < MaxFailures)
            counters.failures.append({entry.original, result, reason});
        observer.AddLog(QStringLiteral("Failed to restore: ") + ShowName(entry.original));
    }
    // Spent: what was tried is not tried again; what a stop left stays for the next undo.
    if (!TrashRecord::Write(m_recordPath, m_entries.mid(done), counters.recordFailure) && counters.recordFailure.isEmpty())
        counters.recordFailure = QStringLiteral("unknown error");
    m_entries = m_entries.mid(done);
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
