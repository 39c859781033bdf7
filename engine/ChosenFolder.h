#pragma once

#include "platform/FolderHandle.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A folder the user chose (dropped, picked or named on the command line), opened once
// when it arrives. The refusal of "/" and the home folder, the preview, the confirmation
// and the run all work on this one folder, so the folder cleaned is the folder the user
// saw, whatever happens to its path meanwhile. Where more folders are chosen than the
// open-file limit lets the program hold, the ones beyond it are let go once looked at
// (Release) and opened again in their turn (Reopen), taken only when the path still names
// that same folder (device and inode).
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
    int openError = 0;     // why a folder that may be there could not be opened (the system's
                           // error number); 0 when it was opened, or nothing is there
    bool isProtected = false; // decided by the run that uses it
    bool released = false;    // let go after it was looked at (Release)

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

    // Lets go of the folder's handles, keeping what it was.
    void Release();
    // Opens a released folder again by its path: true when the path still names the same
    // folder. Else it stays closed, and *error (when given) is the system's error number
    // when it could not be opened, 0 when the path names another folder or none.
    bool Reopen(int* error = nullptr);

    // How many chosen folders may be held open at once, each by two handles: half of
    // what the open-file limit leaves after the files open now and a reserve for the walk,
    // the trash, the log and the toolkit's threads.
    static int HeldAtOnce();
};
