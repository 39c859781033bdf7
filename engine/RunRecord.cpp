#include "engine/CleanupRun.h"

#include "engine/TrashRecord.h"

// What a run moves to the trash is recorded, so that the last trash run can be undone
// (engine/TrashUndo). The record is begun by the run's first removal, whatever the mode:
// from then on it is this run's, and an older run's entries are gone; a permanent run
// leaves it empty, since the last run is then nothing the trash can undo. A trash run
// records the folders it removes too, empty ones included, with their modes.

void CleanupRun::BeginRecord()
{
    if (m_recordBegun || m_options.trashRecordPath.isEmpty())
        return;
    const std::lock_guard lock(m_recordLock);
    if (m_recordBegun)
        return; // begun by another worker meanwhile
    m_recordBegun = true;
    QString reason;
    if (!m_options.useTrash) {
        if (!TrashRecord::Clear(m_options.trashRecordPath, reason))
            RecordFailed(reason);
        return;
    }
    auto record = std::make_unique<TrashRecord>(m_options.trashRecordPath);
    if (!record->Start(reason)) {
        RecordFailed(reason);
        return;
    }
    m_record = std::move(record);
}

// With m_recordLock held.
void CleanupRun::Record(const TrashedEntry& entry)
{
    QString reason;
    if (!m_record->Add(entry, reason))
        RecordFailed(reason);
}

void CleanupRun::RecordFolder(const FolderHandle& parent, const QByteArray& name, uint mode)
{
    BeginRecord();
    const std::lock_guard lock(m_recordLock);
    if (!m_record)
        return;
    // Where it really was, as the trash records its files: the undo follows no link.
    const QByteArray where = parent.RealPath();
    if (where.isEmpty())
        return; // the parent is gone too: nowhere to make it again
    QString reason;
    if (!m_record->AddFolder({where.endsWith('/') ? where + name : where + '/' + name, mode}, reason))
        RecordFailed(reason);
}

void CleanupRun::FinishRecord()
{
    if (!m_record)
        return;
    try {
        QString reason;
        if (!m_record->Flush(reason))
            RecordFailed(reason);
    } catch (...) {
        // Ending a run never throws; the observer could not be told.
    }
    m_record.reset();
}

// With m_recordLock held, or the run over.
void CleanupRun::RecordFailed(const QString& reason)
{
    // Told once; the files stay in the trash all the same, restorable by hand.
    AddLog(QStringLiteral("Undo record not written: ") + m_options.trashRecordPath + QStringLiteral(" (") + reason
           + QLatin1Char(')'));
    m_record.reset();
}
