#pragma once

#include "engine/CleanupRun.h"
#include "engine/TrashRecord.h"
#include "platform/Trash.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// The undo of one trash run, without a window: it takes the run's record
// (engine/TrashRecord) and holds its lock to its end, so that no other program undoes it
// or writes it meanwhile; makes again the folders the run removed, parents first, with
// their modes (platform/Trash::RestoreFolder); then brings each file back where it was
// (platform/Trash::Restore: the trash's own record must name that place, nothing there
// is replaced, missing folders are made), and tells a RunObserver what happens, as a run
// does: a log line per file and folder, a progress step, whether to go on. Each file or
// folder tried is spent in the record at once ("done"), so that an undo stopped, or ended
// in any way, goes on at the next one; a file found back in its place by then (put back by
// the undo that ended) is no failure. What the system refused (no space, an I/O error, a
// permission) stays in the record for a later undo. A run that was killed may have moved
// files it could not record yet: the trash's own records name them (a place inside the
// run's folders, a deletion time within the run), and they are taken into the record.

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
    int left = 0;         // files and folders left in the record for a later undo
    bool stopped = false;        // the observer said not to go on
    QList<UndoFailure> failures; // the first MaxFailures of them
    QString recordFailure;       // why the record could not be spent; empty when it was
};

class TrashUndo
{
public:
    static constexpr int MaxFailures = 100;

    explicit TrashUndo(QString recordPath);
    ~TrashUndo();

    const QString& RecordPath() const { return m_recordPath; }

    // Takes the record and reads it. False, with the reason, when it cannot be read, or
    // when another program holds it (InUse) for longer than a moment.
    bool Load(QString& reason);
    bool InUse() const { return m_inUse; }
    // The files the run moved to the trash and the folders it removed, left to undo.
    int Count() const { return int(m_contents.entries.size()); }
    int Folders() const { return int(m_contents.folders.size()); }
    // Of the files, those found through the trash's own records (a killed run's last).
    int Recovered() const { return m_recovered; }
    const RecordContents& Contents() const { return m_contents; }

    // Puts the files back, in the order they went.
    UndoCounters Run(RunObserver& observer);

private:
    void Recover();

    QString m_recordPath;
    std::unique_ptr<TrashRecord> m_record; // held from Load to the end
    RecordContents m_contents;
    bool m_inUse = false;
    int m_recovered = 0;
};
