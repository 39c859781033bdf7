#pragma once

#include "engine/CleanupRun.h"
#include "platform/Trash.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The undo of the last trash run, without a window: it reads the run's record
// (engine/TrashRecord), brings each file back where it was (platform/Trash::Restore: the
// trash's own record must name that place, nothing there is replaced, removed folders
// are made again), and tells a RunObserver what happens, as a run does: a log line per
// file ("Restored: " or "Failed to restore: " + path), a progress step, whether to go on.
// Then the record is spent; the files a stop left untouched stay in it.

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
    int failed = 0;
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

    // Puts the files back, in the order they went.
    UndoCounters Run(RunObserver& observer);

private:
    QString m_recordPath;
    QList<TrashedEntry> m_entries;
};
