#pragma once

#include "platform/FolderHandle.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A folder the user chose (dropped, picked or named on the command line), opened once
// when it arrives. The refusal of "/" and the home folder, the preview, the confirmation
// and the run all work on this one handle, so the folder cleaned is the folder the user
// saw, whatever happens to its path meanwhile.
struct ChosenFolder {
    QByteArray path;     // as given: the log shows it, the trash records it
    QString shown;       // the same as the log shows it
    FolderHandle parent; // where it is removed from when it ends up empty
    QByteArray name;     // its name there
    FolderHandle handle;
    EntryId id;
    quint64 mount = 0;
    EntryId top;           // the top folder of its mount, where the mount's trash folders are
    bool isFolder = false; // the path names a folder, even one that cannot be opened
    bool exists = false;   // the path names something
    bool isProtected = false; // decided by the run that uses it

    // Opens the folder path names now, following a link the user named (a link counts as
    // its folder).
    static ChosenFolder Open(const QByteArray& path);

    // True while the path still names this same folder (device and inode).
    bool StillNamed() const;

    // "/" or the user's home folder itself, however it was named (a link to it included).
    bool IsRefusedTarget() const;

    // The folders above this one, nearest first, as far as its file system goes: a chosen
    // folder inside another one is cleaned as part of the outer one.
    QList<EntryId> Ancestors() const;
};
