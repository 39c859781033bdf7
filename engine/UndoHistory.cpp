/*
 * Finds the records of trash runs in a folder, reads each into a RecordedRun, and answers which
 * runs can be undone, which came last and which one a name means. Undoable filters List, and Last
 * and Find build on these two, so they share one order: newest first by the start in the file
 * name, the older record at the end. Nothing is kept between calls, so each reads the folder
 * afresh. Only Prune deletes, and it locks a record before it decides.
 */
#include "engine/UndoHistory.h"

#include "engine/TrashRecord.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The records' names in folder, newest first (their names begin with their start).
QStringList RecordNames(const QString& folder)
{
    QStringList names;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("run-*.txt")}, QDir::Files | QDir::Hidden)) {
        if (TrashRecord::StartedOf(name) > 0)
            names.append(name);
    }
    // Equal starts fall back to the names, so the order, and with it the numbers Find takes, does
    // not depend on how the folder was listed.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const qint64 left = TrashRecord::StartedOf(a);
        const qint64 right = TrashRecord::StartedOf(b);
        return left != right ? left > right : a > b;
    });
    return names;
}

// Whether another program holds the record now.
bool HeldElsewhere(const QString& path)
{
    // A record that cannot be opened, or whose lock fails in another way, counts as not held.
    RegularFile file;
    QString reason;
    return file.Open(path, RegularFile::Links::Refuse, RegularFile::Mode::Read, reason) && file.Exists()
        && file.Lock(false, reason) == RegularFile::LockResult::HeldElsewhere;
}

std::optional<RecordedRun> Look(const QString& path, const QString& id, QStringList* problems)
{
    RecordContents contents;
    QString reason;
    if (!TrashRecord::Read(path, contents, reason)) {
        if (problems)
            problems->append(path + QStringLiteral(": ") + reason);
        return std::nullopt;
    }
    RecordedRun run;
    run.path = path;
    run.id = id;
    run.started = contents.started;
    run.ended = contents.ended > 0;
    run.chosen = contents.chosen;
    run.files = int(contents.entries.size());
    run.folders = int(contents.folders.size());
    run.inUse = HeldElsewhere(path);
    return run;
}

} // namespace

namespace UndoHistory {

QList<RecordedRun> List(const QString& folder, const QString& olderRecord, QStringList* problems)
{
    QList<RecordedRun> runs;
    for (const QString& name : RecordNames(folder)) {
        // The id is what stands between "run-" and ".txt": "run-1700.txt" gives "1700".
        if (std::optional<RecordedRun> run = Look(QDir(folder).filePath(name), name.mid(4).chopped(4), problems)) {
            if (run->started == 0)
                run->started = TrashRecord::StartedOf(name);
            runs.append(*run);
        }
    }
    if (!olderRecord.isEmpty() && QFileInfo::exists(olderRecord)) {
        if (std::optional<RecordedRun> run = Look(olderRecord, QFileInfo(olderRecord).fileName(), problems)) {
            run->started = QFileInfo(olderRecord).lastModified().toMSecsSinceEpoch();
            // With ended set, Undoable() lets this record through even while another program holds
            // it.
            run->ended = true; // no run of this version writes it
            runs.append(*run); // older than every record of the folder
        }
    }
    return runs;
}

QList<RecordedRun> Undoable(const QString& folder, const QString& olderRecord, QStringList* problems)
{
    QList<RecordedRun> runs = List(folder, olderRecord, problems);
    runs.removeIf([](const RecordedRun& run) { return !run.Undoable(); });
    return runs;
}

std::optional<RecordedRun> Last(const QString& folder, const QString& olderRecord, QStringList* problems)
{
    const QList<RecordedRun> runs = Undoable(folder, olderRecord, problems);
    if (runs.isEmpty())
        return std::nullopt;
    return runs.first();
}

std::optional<RecordedRun> Find(const QString& folder, const QString& olderRecord, const QString& name)
{
    bool isNumber = false;
    const int number = name.toInt(&isNumber);
    // A number of up to five characters is a place in Undoable: "2" gives runs.at(1), and one past
    // the end finds nothing. A longer number is looked up as an id below.
    if (isNumber && number >= 1 && name.size() < 6) {
        const QList<RecordedRun> runs = Undoable(folder, olderRecord);
        if (number <= runs.size())
            return runs.at(number - 1);
        return std::nullopt;
    }
    // This searches List, not Undoable, so the run found may have nothing left or still be going
    // on: the caller has to check.
    for (const RecordedRun& run : List(folder, olderRecord)) {
        if (run.id == name || QStringLiteral("run-") + run.id == name || QFileInfo(run.path).fileName() == name)
            return run;
    }
    return std::nullopt;
}

qint64 NextStart(const QString& path)
{
    const QFileInfo info(path);
    const qint64 started = TrashRecord::StartedOf(info.fileName());
    if (started == 0)
        return 0;
    qint64 next = 0;
    // The smallest start above this one wins: among 300, 200 and 100, the record of 100 gets 300
    // first, then 200.
    for (const QString& name : RecordNames(info.absolutePath())) {
        const qint64 other = TrashRecord::StartedOf(name);
        if (other > started && (next == 0 || other < next))
            next = other;
    }
    return next;
}

void Prune(const QString& folder)
{
    const QStringList names = RecordNames(folder);
    // Names come newest first, so index 20 is the 21st newest; records with something left count
    // towards the 20 too.
    for (qsizetype i = KeptRecords; i < names.size(); ++i) {
        const QString path = QDir(folder).filePath(names.at(i));
        RegularFile file;
        QString reason;
        if (!file.Open(path, RegularFile::Links::Refuse, RegularFile::Mode::Append, reason) || !file.Exists()
            || file.Lock(false, reason) != RegularFile::LockResult::Locked)
            continue;
        // Read again now that it is held: an undo may have ended just now, or a run.
        RecordContents contents;
        // A record without an end stays even with nothing left: a killed run may have moved files
        // that are not recorded yet.
        if (TrashRecord::Read(path, contents, reason) && contents.Left() == 0 && contents.ended > 0)
            file.Remove(reason);
    }
}

} // namespace UndoHistory
