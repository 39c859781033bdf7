#pragma once

#include "platform/Trash.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <memory>

class RegularFile;

// A folder a trash run removed (folders never go to the trash: an empty one is removed
// for good), to be made again by the undo.
struct RemovedFolder {
    QByteArray path; // absolute, where it really was
    uint mode = 0;   // its permission bits
};

// The record of the last trash run: which trash entries it made, so that an undo can put
// the files back, after a restart too. A text file beside the log: a first line that names
// the record, then one line per entry, its trash folder, its name in the trash and its
// original path, each percent-encoded (any bytes fit on one line) and parted by a blank;
// and a line per folder the run removed: "folder", its mode in octal and its path.
// A run starts the record afresh before its first removal, so that no record is left of an
// older run once a newer one has removed anything; then it is written as the files go:
// gathered, and appended once a second and at the end. Only a regular file is written,
// never through a link (platform/RegularFile).
class TrashRecord
{
public:
    explicit TrashRecord(QString path);
    ~TrashRecord();

    TrashRecord(const TrashRecord&) = delete;
    TrashRecord& operator=(const TrashRecord&) = delete;

    const QString& Path() const { return m_path; }

    // Empties the record: the entries of the run before are gone. False, with the reason,
    // when it could not be written.
    bool Start(QString& reason);
    // One more entry, written by the next Flush, which comes by itself once a second has
    // passed since the last. False, with the reason, when that Flush failed.
    bool Add(const TrashedEntry& entry, QString& reason);
    // One more removed folder, as Add.
    bool AddFolder(const RemovedFolder& folder, QString& reason);
    // Appends the gathered entries. On a failure they stay gathered for the next Flush.
    bool Flush(QString& reason);

    // The entries of the record at path; none when there is no record. False, with the
    // reason, when it cannot be read.
    static bool Read(const QString& path, QList<TrashedEntry>& entries, QString& reason);
    // The same with the removed folders, in the order they went.
    static bool Read(const QString& path, QList<TrashedEntry>& entries, QList<RemovedFolder>& folders,
                     QString& reason);
    // Replaces the record at path with these entries (none: nothing is left to undo).
    static bool Write(const QString& path, const QList<TrashedEntry>& entries, QString& reason);
    static bool Write(const QString& path, const QList<TrashedEntry>& entries, const QList<RemovedFolder>& folders,
                      QString& reason);
    // Empties the record at path, if there is one.
    static bool Clear(const QString& path, QString& reason);

private:
    QString m_path;
    std::unique_ptr<RegularFile> m_file; // open for appending once started
    QByteArray m_gathered;
    QElapsedTimer m_sinceFlush;
};
