#pragma once

#include "platform/FolderHandle.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// Where the trash put a file: what bringing it back needs.
struct TrashedEntry {
    QByteArray trashFolder; // the trash folder that holds files/ and info/
    QByteArray name;        // the file's name in files/ (its record: info/NAME.trashinfo)
    QByteArray original;    // where it was: the absolute path the trash's record names
};

// What became of a file to be brought back from the trash.
enum class RestoreResult {
    Restored,    // back where it was; its record has left the trash
    NotInTrash,  // the file or its record has left the trash since
    OtherRecord, // the trash's record names another place: nothing is guessed
    PlaceTaken,  // something stands where it goes now: it stays in the trash
    Failed,      // the system refused (the reason says why): it stays in the trash
};

// The user's trash: a file moved there can be brought back by the user (a file manager,
// trash-restore). On Linux this is the freedesktop.org trash: the home trash
// ($XDG_DATA_HOME/Trash) for files on its file system, the trash at the top of their
// mount for files on other file systems. A file that cannot be trashed stays where it
// was; nothing is ever deleted instead.
//
// Moves, and the questions a walk asks (CanTrashFrom, IsTrashFolder), may come from several
// threads at once: a run's workers move their files side by side. Restores come from one
// thread at a time.
class Trash
{
public:
    // Reads where the home trash lives (the environment at construction).
    Trash();
    ~Trash();

    Trash(const Trash&) = delete;
    Trash& operator=(const Trash&) = delete;

    // Moves the entry name of folder (a file, or a link as the link; never a folder) to
    // the trash. path is its full path, for the trash's record. True exactly when it is
    // there, and then *placed (when given) says where; on false the entry is where it was
    // and *failure (when given) says why ("Permission denied", "a folder, not a file").
    // Never throws.
    bool MoveToTrash(const FolderHandle& folder, const QByteArray& name, const QByteArray& path,
                     TrashedEntry* placed = nullptr, QString* failure = nullptr);

    // The same for a file named by its path (the folders on the way are followed).
    bool MoveToTrash(const QString& path, QString* failure = nullptr);

    // Whether files of folder's file system can go to a trash: the home trash on its file
    // system, elsewhere a trash folder at the top of the mount, as they are or as a move
    // would make them. Nothing is made to find out. On false, reason says why.
    bool CanTrashFrom(const FolderHandle& folder, QString& reason);

    // Brings a file back from the trash to where it was, as a trash client does: only when
    // the trash's own record (info/NAME.trashinfo) names entry.original, without replacing
    // anything there, through real folders only (no link followed from "/" down; the
    // missing ones are made, private to their owner), and then the record is removed.
    // reason tells why when the result is not Restored. Never throws.
    RestoreResult Restore(const TrashedEntry& entry, QString& reason);

    // Makes again a folder a trash run removed (a folder never goes to the trash): the
    // folder at the absolute path, with the permission bits mode, reached as a restored
    // file's place is (missing folders above it made as a restore makes them). made says
    // whether it was made; a folder already there is left as it is (Restored, not made).
    // reason tells why when the result is not Restored. Never throws.
    RestoreResult RestoreFolder(const QByteArray& path, uint mode, bool& made, QString& reason);

    // The files in the trash (the home trash, and trashFolders) whose trash record names a
    // place inside one of folders and a deletion time from `from` to until (ms since the
    // epoch; the trash keeps whole seconds): what a run that was killed moved there before
    // it could record it. A trash record there whose file never moved is removed: one that
    // names such a place while its file stands there, or one made while the run went and
    // cut short before it named any. Restores come from the same thread.
    QList<TrashedEntry> FindTrashed(const QList<QByteArray>& trashFolders, const QList<QByteArray>& folders,
                                    qint64 from, qint64 until);

    // True when something stands at the absolute path, reached through real folders only:
    // a file that has left the trash may have been put back already.
    bool IsInPlace(const QByteArray& path);

    // True when the folder id (called name, in a folder at the top of its mount when
    // atMountTop) is a trash folder: the home trash, or a trash at the top of a mount.
    // Those are never to be cleaned: their records are what a restore needs.
    bool IsTrashFolder(const EntryId& id, QByteArrayView name, bool atMountTop) const;

    // Lets tests act in the last moment before a file is moved, after its record is made
    // (an empty function: nothing).
    void SetMoveHook(std::function<void()> hook);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
