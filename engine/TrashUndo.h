#pragma once

#include "engine/CleanupRun.h"
#include "engine/TrashRecord.h"
#include "platform/Trash.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The undo of the last trash run, without a window: it reads the run's record
// (engine/TrashRecord), makes again the folders the run removed, parents first, with
// their modes (platform/Trash::RestoreFolder), then brings each file back where it was
// (platform/Trash::Restore: the trash's own record must name that place, nothing there
// is replaced, missing folders are made), and tells a RunObserver what happens, as a run
// does: a log line per file and folder, a progress step, whether to go on. The record is
// brought up to date as the undo goes (what was tried leaves it, every few seconds and
// at the end), so that an undo stopped, or ended in any way, goes on at the next one; a
// file found back in its place by then (put back by the undo that ended) is no failure.

// A file that did not go back, and why.
struct UndoFailure {
    QByteArray path;
    RestoreResult result = RestoreResult::Failed;
    QString reason; // the system's words, for RestoreResult::Failed
};

// Why a file did not go back, in the user's language (the system's words for a failure).
QString UndoReason(const UndoFailure& failure);

struct UndoCounters {
    int restored = 0;
    int failed = 0;       // files and folders that could not be put back
    int folders = 0;      // folders made again
    int alreadyBack = 0;  // files found in their place, out of the trash
    bool stopped = false;        // the observer said not to go on
    QList<UndoFailure> failures; // the first MaxFailures of them
    QString recordFailure;       // why the record could not be spent; empty when it was
};

class TrashUndo
{
public:
    static constexpr int MaxFailures = 100;

    explicit TrashUndo(QString recordPath);

    // Reads the record. False, with the reason, when it cannot be read.
    bool Load(QString& reason);
    // The files the last trash run moved to the trash, as recorded.
    int Count() const { return int(m_entries.size()); }
    // The folders it removed, as recorded.
    int Folders() const { return int(m_folders.size()); }

    // Puts the files back, in the order they went.
    UndoCounters Run(RunObserver& observer);

private:
    // Leaves in the record what is still to be done.
    bool Spend(QString& reason);

    QString m_recordPath;
    QList<TrashedEntry> m_entries;
    QList<RemovedFolder> m_folders; // in the order they were removed: deepest first
};
