#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class FolderHandle;
class QFile;

// Opens a file for reading, but only a regular file (links followed): a FIFO, device or
// socket under any name is refused without ever waiting on it. False as well when the file
// cannot be opened; file is then left closed.
bool OpenRegularFile(const QString& path, QFile& file);

// The same for the entry name of an open folder.
bool OpenRegularFile(const FolderHandle& folder, const QByteArray& name, QFile& file);

// The program's own files (settings.ini, mrgt_log.txt), for the other Unix layers. A file is
// found by its name inside its folder, and the folder stays open: nothing is looked up again
// from the start of the path. Only a regular file is ever opened: its type is looked at
// before the open, the open never blocks, and the type is checked again on the open handle,
// so a FIFO is never waited on and a device is never read.
//
// A write never changes a file's owner or mode and never leaves it half written where the
// system allows: the new contents go to a new file beside it that is renamed over it. When
// that cannot be done (a folder the user may not write to, a file of another owner) the file
// is rewritten where it lies, with room reserved first and the old bytes put back if the
// write fails.
class RegularFile
{
public:
    enum class Links {
        Follow, // a link in place of the file is followed to the file it names
        Refuse, // a link in place of the file is refused: nothing is read, written or made through it
    };

    RegularFile();
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    enum class Mode {
        Read,
        ReadWrite, // for Replace
        Append,    // for Append
    };

    // Opens the folder of path and, when the name is there, the file. True when the name is free (Exists() is false) or names
    // a regular file, now open. False with a reason when the folder cannot be opened, the name
    // is a link that may not be followed, or names something that is not a regular file, the
    // file is read-only (no write permission for anyone: not even root writes it) and mode
    // asks for writing, or the open fails.
    bool Open(const QString& path, Links links, Mode mode, QString& reason);

    bool Exists() const;
    qint64 Size() const;

    // Up to count bytes from offset (fewer at the end of the file).
    bool ReadAt(qint64 offset, qint64 count, QByteArray& bytes, QString& reason) const;
    // The whole file, as long as it was when opened.
    bool ReadAll(QByteArray& bytes, QString& reason) const;

    // Adds bytes at the end (the file opened with Mode::Append). On a failure the file is
    // cut back to the size it had, so no part of bytes stays behind. With sync the bytes are
    // on the disk when it returns; without, they are the system's (they outlive the
    // program, killed or not) and reach the disk with the next Sync.
    bool Append(const QByteArray& bytes, QString& reason, bool sync = true);
    // Waits until what was written is on the disk.
    bool Sync(QString& reason);

    // The lock that lets one program at a time write a file of the program's own (flock on
    // Linux, LockFileEx on a byte past any data on Windows, so that readers are never
    // kept out). Held until the file is closed; a program that ends in any way lets it go.
    enum class LockResult { Locked, HeldElsewhere, Failed };
    // wait: wait for another program to let it go; else HeldElsewhere at once.
    LockResult Lock(bool wait, QString& reason);

    // Removes the open file's name from its folder (the file is closed).
    bool Remove(QString& reason);

    // Replaces the whole contents of the open file (opened with Mode::ReadWrite), keeping its owner and
    // mode. On a failure the file keeps its old contents. current: what it holds now, when the
    // caller has read it already (a rewrite in place needs it).
    bool Replace(const QByteArray& bytes, QString& reason, const QByteArray* current = nullptr);

    // Makes the missing file with bytes: a new file beside it, renamed into place only while the
    // name is still free. Never at the target of a link. Made by root in a folder of another
    // owner, it belongs to that folder's owner, so that the owner's own runs can write it.
    bool Create(const QByteArray& bytes, QString& reason);

    // The system's text for one of its error numbers ("Permission denied").
    static QString ErrorText(int error);

private:
    struct State;
    bool ReplaceInPlace(const QByteArray& bytes, QString& reason, const QByteArray* current);
    int CreateTemporary(unsigned mode, QByteArray& name) const;
    void Close();

    std::unique_ptr<State> m_state;
};
