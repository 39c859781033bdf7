#pragma once

#include "platform/Trash.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class RegularFile;

// A folder a trash run removed (folders never go to the trash: an empty one is removed
// for good), to be made again by the undo.
struct RemovedFolder {
    QByteArray path;         // absolute, where it really was ("/a/b", "C:/a/b", "//server/share/a")
    uint mode = 0;           // its permission bits; with attributes, its Windows attributes
    bool attributes = false; // mode holds the folder's Windows attributes
};

// What a record says, as read: the run, and what is left to undo.
struct RecordContents {
    qint64 started = 0; // when the run began, ms since the epoch; 0 in a record of an older version
    qint64 ended = 0;   // when it ended; 0 while it goes on, or when it was killed
    QList<QByteArray> chosen; // the folders the run cleaned, where they really were
    // What is left to undo, each with its item: its place among the record's entries and
    // folders (from 1), which a "done" line names once the undo has spent it.
    QList<TrashedEntry> entries;
    QList<int> entryItems;
    QList<RemovedFolder> folders; // in the order they went: deepest first
    QList<int> folderItems;
    int items = 0;                // entries and folders the record ever held
    QSet<QByteArray> recorded;    // every entry it ever held: trash folder, '/', name in the trash

    int Left() const { return int(entries.size() + folders.size()); }
};

// The record of one trash run: which trash entries it made and which folders it removed,
// so that an undo can put them back, after a restart too. Each run writes a file of its
// own in the folder of records beside the log, named by its start and its process
// ("run-20261215-053012-123-4567.txt"), and holds the file's lock (platform/RegularFile)
// for as long as it writes; an undo holds the same lock while it spends the record, so two
// programs never write one record. A text file: a first line that names the record, then
//   started MS             when the run began (ms since the epoch)
//   chosen PATH            a folder the run cleaned
//   TRASH NAME ORIGINAL    an entry: its trash folder, its name in the trash, where it was
//   folder MODE PATH       a folder it removed: its mode in octal, or "a" and its Windows
//                          attributes in hex
//   done ITEM              the undo spent the ITEM-th entry or folder
//   end MS                 the run ended
// every path and name percent-encoded (any bytes fit on one line) and parted by a blank.
// Lines are only ever appended, each as soon as its file has moved: a run or an undo
// killed at any moment leaves all it did but the line at hand. A line the end cut short
// (no line break) says nothing. The single record of older versions (mrgt_undo.txt: the
// heading, entries and folder lines) reads the same way.
class TrashRecord
{
public:
    ~TrashRecord();

    TrashRecord(const TrashRecord&) = delete;
    TrashRecord& operator=(const TrashRecord&) = delete;

    // A new record in folder (made, private to the user, when missing) for a run that began
    // at started (ms since the epoch) and cleans the folders chosen, locked until it goes.
    // nullptr, with the reason, when it cannot be made.
    static std::unique_ptr<TrashRecord> Create(const QString& folder, qint64 started, const QList<QByteArray>& chosen,
                                               QString& reason);
    // The record at path, locked for an undo that spends it, and what it holds. Another
    // program that holds it is waited for a moment; after that nullptr with busy set.
    // nullptr with the reason as well when it cannot be opened or read.
    static std::unique_ptr<TrashRecord> OpenToSpend(const QString& path, RecordContents& contents, bool& busy,
                                                    QString& reason);

    const QString& Path() const { return m_path; }

    // A line each, written at once; on the disk within SyncPeriodMs or SyncItems lines.
    // False, with the reason, when it could not be written.
    bool AddChosen(const QByteArray& folder, QString& reason);
    bool Add(const TrashedEntry& entry, QString& reason);
    bool AddFolder(const RemovedFolder& folder, QString& reason);
    bool Spend(int item, QString& reason);
    // The run has ended: the last line, and everything on the disk.
    bool Finish(QString& reason);
    bool Sync(QString& reason);

    // The record at path as it is now, read without its lock; an empty one when there is
    // none. False, with the reason, when it cannot be read.
    static bool Read(const QString& path, RecordContents& contents, QString& reason);
    // What it has left to undo.
    static bool Read(const QString& path, QList<TrashedEntry>& entries, QString& reason);
    static bool Read(const QString& path, QList<TrashedEntry>& entries, QList<RemovedFolder>& folders,
                     QString& reason);
    static bool Parse(const QByteArray& bytes, RecordContents& contents, QString& reason);
    // A whole record, as an older version wrote it: these folders and entries.
    static bool Write(const QString& path, const QList<TrashedEntry>& entries, QString& reason);
    static bool Write(const QString& path, const QList<TrashedEntry>& entries, const QList<RemovedFolder>& folders,
                      QString& reason);

    // The name of a record made now, and when the run of a record's name began (0: not a
    // record's name).
    static QString FileName(qint64 started, qint64 process);
    static qint64 StartedOf(const QString& fileName);

    static constexpr qint64 SyncPeriodMs = 100;
    static constexpr int SyncItems = 256;

private:
    TrashRecord(QString path, std::unique_ptr<RegularFile> file, int items);
    bool Append(const QByteArray& line, QString& reason);

    QString m_path;
    std::unique_ptr<RegularFile> m_file; // open for appending, locked
    int m_items = 0;
    int m_unsynced = 0;
    QElapsedTimer m_sinceSync;
};
