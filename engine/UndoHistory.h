#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The trash runs that can still be undone: the records in the folder of records
// (engine/TrashRecord), and the single record of older versions. "The last run", which
// Ctrl+Z and marrowgate-cli --undo undo, is the newest run that has ended (or was killed)
// and still has something to put back; a run still going on is never it. Records with
// nothing left are pruned past the newest KeptRecords; one with something left never is.

struct RecordedRun {
    QString path;
    QString id;          // the record's name without "run-" and ".txt" (the older record: its file name)
    qint64 started = 0;  // ms since the epoch; for the older record, when it was last written
    bool ended = false;  // the run ended (else it goes on, or was killed)
    bool inUse = false;  // another program holds it now: its run, or an undo
    QList<QByteArray> chosen;
    int files = 0;       // left to put back
    int folders = 0;     // removed folders left to make again

    bool Undoable() const { return (files > 0 || folders > 0) && !(inUse && !ended); }
};

namespace UndoHistory {

// Records with nothing left that are kept (the newest), beside every one with something left.
constexpr int KeptRecords = 20;

// Every record of folder and the older record, newest first. A record that cannot be read
// is left out; problems (when given) says which and why.
QList<RecordedRun> List(const QString& folder, const QString& olderRecord, QStringList* problems = nullptr);
// Of them, the runs that can be undone, newest first.
QList<RecordedRun> Undoable(const QString& folder, const QString& olderRecord, QStringList* problems = nullptr);
// The last run: the newest that can be undone.
std::optional<RecordedRun> Last(const QString& folder, const QString& olderRecord, QStringList* problems = nullptr);
// The run named by its place in Undoable (1: the last) or by its id.
std::optional<RecordedRun> Find(const QString& folder, const QString& olderRecord, const QString& name);

// When the run of the record after path's began (ms), or 0 when it is the newest: the
// files a killed run left unrecorded in the trash went before then.
qint64 NextStart(const QString& path);

// Removes the records with nothing left beyond the newest KeptRecords (never one another
// program holds).
void Prune(const QString& folder);

} // namespace UndoHistory
