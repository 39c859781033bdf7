#pragma once

#include <QByteArray>
#include <QtGlobal>

// A folder held open by the system's handle. Everything done in it is done relative to
// the handle, and no step follows a link or resolves a path from its start again, so a
// folder renamed, replaced or linked above it cannot redirect what is done in it. Names
// are bytes, exactly as the file system gives them.

// What a folder entry is: its file system and its number there.
struct EntryId {
    quint64 device = 0;
    quint64 inode = 0;
    quint64 inodeHigh = 0; // the upper half of a 128-bit number (ReFS); 0 elsewhere

    bool operator==(const EntryId& other) const
    {
        return device == other.device && inode == other.inode && inodeHigh == other.inodeHigh;
    }
    bool operator!=(const EntryId& other) const { return !(*this == other); }
    bool operator<(const EntryId& other) const
    {
        if (device != other.device)
            return device < other.device;
        return inodeHigh != other.inodeHigh ? inodeHigh < other.inodeHigh : inode < other.inode;
    }
};

class FolderHandle
{
public:
    FolderHandle() = default;
    ~FolderHandle();
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // The folder a path names, links followed (the user names a folder by any path).
    // *error (when given) is the system's error number when it could not be opened though
    // it may be there (no permission, too many open files, a path too long), and 0 when
    // nothing, or no folder, has that name.
    static FolderHandle Open(const QByteArray& path, int* error = nullptr);
    // The folder that holds the entry a path names, and in name that entry's name (empty
    // for "/", ".", ".." and the like, which name no entry of their own); *error as Open's.
    static FolderHandle OpenContaining(const QByteArray& path, QByteArray& name, int* error = nullptr);

    // The subfolder name, never through a link, and only when it is still the folder
    // expected (listed before) and can be entered: anything else there gives a closed
    // handle. *error (when given) is then the system's error number when that folder is
    // there but cannot be opened or entered (a folder that can be listed but not searched),
    // and 0 when it is gone or another entry has its name now.
    FolderHandle OpenChild(const QByteArray& name, const EntryId& expected, int* error = nullptr) const;
    // The subfolder or the link to a folder called name (a chosen folder's own name);
    // *error as Open's.
    FolderHandle OpenNamed(const QByteArray& name, int* error = nullptr) const;
    // The folder above this one, only when it is still the folder expected.
    FolderHandle OpenParent(const EntryId& expected) const;
    // The folder above this one, whichever it is now (to look at, not to work in).
    FolderHandle Parent() const;
    // Another handle of this same folder.
    FolderHandle Reopen() const;
    // The top folder of the mount this folder is on.
    FolderHandle MountTop() const;

    bool IsOpen() const { return m_handle >= 0; }
    void Close();

    EntryId Id() const;
    // The folder's permission bits (07777), or where ModeIsAttributes (Windows) its
    // attributes (read-only, hidden, system, archive, not indexed); 0 when the system
    // cannot tell.
    uint Mode() const;
    static const bool ModeIsAttributes;
    // The mount this folder is on (bind mounts are mounts of their own); where the system
    // cannot tell, its file system.
    quint64 MountId() const;
    // Where the folder is now, links resolved; empty when the system cannot tell.
    QByteArray RealPath() const;
    // True when the folder's file system answers through a server, across a network or in
    // user space (NFS, SMB, FUSE): there each call waits on the server, not on a processor.
    bool IsRemote() const;
    // True when the folder holds no entry, or cannot be read.
    bool IsEmpty() const;

    // What an entry is, without following a link; false when there is none.
    bool EntryInfo(const QByteArray& name, EntryId& id, bool& isFolder) const;
    // True when name is a folder or a link to one.
    bool IsFolder(const QByteArray& name) const;
    // Removes a file (a link as the link) for good; never a folder. 0, or the system's
    // error number.
    int DeleteFile(const QByteArray& name) const;
    // The size of an entry (a link's own), or -1 when there is none.
    qint64 EntrySize(const QByteArray& name) const;
    // Removes an empty subfolder for good.
    bool RemoveFolder(const QByteArray& name) const;
    // Renames an entry within this folder, or into another folder; never replaces what is
    // there. 0, or the system's error number.
    int RenameNoReplace(const QByteArray& from, const QByteArray& to) const;
    int MoveNoReplace(const QByteArray& from, const FolderHandle& target, const QByteArray& to) const;

private:
    // For the other platform layers.
    friend int NativeHandle(const FolderHandle& folder);
    friend FolderHandle AdoptHandle(int fd);

    explicit FolderHandle(qintptr handle)
        : m_handle(handle)
    {
    }

    qintptr m_handle = -1;
};
