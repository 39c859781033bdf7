#include "engine/TrashUndo.h"

#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"
#include "engine/TrashRecord.h"

#include <QElapsedTimer>

TrashUndo::TrashUndo(QString recordPath)
    : m_recordPath(std::move(recordPath))
{
}

namespace {

// How often the record is brought up to date while an undo goes.
constexpr qint64 SpendPeriodMs = 2000;

} // namespace

bool TrashUndo::Load(QString& reason)
{
    return TrashRecord::Read(m_recordPath, m_entries, m_folders, reason);
}

bool TrashUndo::Spend(QString& reason)
{
    if (TrashRecord::Write(m_recordPath, m_entries, m_folders, reason))
        return true;
    if (reason.isEmpty())
        reason = QStringLiteral("unknown error");
    return false;
}

UndoCounters TrashUndo::Run(RunObserver& observer)
{
    UndoCounters counters;
    Trash trash;
    observer.ProgressStart(Count() + Folders());
    QElapsedTimer sinceSpent;
    sinceSpent.start();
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
    // What was tried leaves the record now and then, so that little is tried twice.
    const auto spendNowAndThen = [&] {
        if (!sinceSpent.hasExpired(SpendPeriodMs))
            return;
        sinceSpent.start();
        QString reason;
        if (!Spend(reason) && counters.recordFailure.isEmpty())
            counters.recordFailure = reason;
    };

    // The folders first, parents before their subfolders (the record has them deepest
    // first): each made with its own mode before any file goes into it.
    while (!m_folders.isEmpty() && goOn()) {
        const RemovedFolder folder = m_folders.takeLast();
        QString reason;
        bool made = false;
        const RestoreResult result = trash.RestoreFolder(folder.path, folder.mode, made, reason);
        if (result != RestoreResult::Restored) {
            failed(folder.path, result, reason);
            observer.AddLog(QStringLiteral("Failed to restore folder: ") + ShowName(folder.path));
        } else if (made) {
            ++counters.folders;
            observer.AddLog(QStringLiteral("Restored folder: ") + ShowName(folder.path));
        }
        spendNowAndThen();
    }

    while (!m_entries.isEmpty() && goOn()) {
        const TrashedEntry entry = m_entries.takeFirst();
        QString reason;
        const RestoreResult result = trash.Restore(entry, reason);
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
        spendNowAndThen();
    }
    // Spent: what was tried is not tried again; what a stop left stays for the next undo.
    QString reason;
    if (!Spend(reason))
        counters.recordFailure = reason;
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
