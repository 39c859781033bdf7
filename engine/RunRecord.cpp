#include "engine/CleanupRun.h"

#include "engine/TrashRecord.h"
#include "engine/UndoHistory.h"
#include "platform/Trash.h"

// What a trash run moves to the trash is recorded, so that the run can be undone
// (engine/TrashUndo): in a record of its own (engine/TrashRecord), made by its first move
// or removed folder, so that a run that removes nothing, or removes for good, leaves every
// record as it is. Each file's line is written right after its move, under the record's
// lock, so a run killed at any moment has recorded all its files but the ones at hand.
// A trash run records the folders it removes too, empty ones included, with their modes.
// A record that cannot be written is logged once and reported with the run.

// With m_recordLock held.
bool CleanupRun::StartRecord()
{
    if (m_record)
        return true;
    if (!m_recordFailure.isEmpty() || !m_options.useTrash || m_options.trashRecordFolder.isEmpty())
        return false;
    QString reason;
    m_record = TrashRecord::Create(m_options.trashRecordFolder, m_started, m_chosen, reason);
    if (!m_record) {
        RecordFailed(reason);
        return false;
    }
    m_recordPath = m_record->Path();
    return true;
}

void CleanupRun::Record(const TrashedEntry& entry)
{
    const std::lock_guard lock(m_recordLock);
    if (!StartRecord())
        return;
    QString reason;
    if (!m_record->Add(entry, reason))
        RecordFailed(reason);
}

void CleanupRun::RecordFolder(const FolderHandle& parent, const QByteArray& name, uint mode)
{
    // Where it really was, as the trash records its files: the undo follows no link.
    const QByteArray where = parent.RealPath();
    const std::lock_guard lock(m_recordLock);
    if (where.isEmpty() || !StartRecord())
        return; // the parent is gone too: nowhere to make it again
    QString reason;
    const RemovedFolder folder{where.endsWith('/') ? where + name : where + '/' + name, mode,
                               FolderHandle::ModeIsAttributes};
    if (!m_record->AddFolder(folder, reason))
        RecordFailed(reason);
}

void CleanupRun::RecordChosen(const ChosenFolder& chosen)
{
    if (!m_options.useTrash || m_options.trashRecordFolder.isEmpty() || !chosen.handle.IsOpen())
        return;
    const QByteArray where = chosen.handle.RealPath();
    const std::lock_guard lock(m_recordLock);
    if (where.isEmpty() || m_chosen.contains(where))
        return;
    m_chosen.append(where);
    QString reason;
    if (m_record && !m_record->AddChosen(where, reason))
        RecordFailed(reason);
}

void CleanupRun::FinishRecord()
{
    const std::lock_guard lock(m_recordLock);
    if (!m_record)
        return;
    try {
        QString reason;
        if (!m_record->Finish(reason))
            RecordFailed(reason);
        m_record.reset();
        UndoHistory::Prune(m_options.trashRecordFolder);
    } catch (...) {
        // Ending a run never throws; the observer could not be told.
        m_record.reset();
    }
}

// With m_recordLock held.
void CleanupRun::RecordFailed(const QString& reason)
{
    // Told once; the files stay in the trash all the same, restorable by hand.
    const QString where = m_recordPath.isEmpty() ? m_options.trashRecordFolder : m_recordPath;
    m_recordFailure = where + QStringLiteral(" (") + reason + QLatin1Char(')');
    AddLog(QStringLiteral("Undo record not written: ") + m_recordFailure);
    m_record.reset();
}

QString CleanupRun::RecordPath() const
{
    const std::lock_guard lock(m_recordLock);
    return m_recordPath;
}

QString CleanupRun::RecordFailure() const
{
    const std::lock_guard lock(m_recordLock);
    return m_recordFailure;
}
