#pragma once

#include "platform/FolderHandle.h"

#include <QByteArrayView>

// Reads the entries of one open folder in the order the file system keeps them, hidden
// ones included, "." and ".." left out. The listing is open for as long as the object
// lives; the folder handle must outlive it.
class FolderReader
{
public:
    enum class Kind {
        File,       // anything that is not a folder, a link to a file or a dangling link included
        Folder,     // a real folder
        FolderLink, // a link to a folder: never entered
        Unreadable, // an entry whose status could not be read (error says why)
        System,     // a file or folder the system keeps for itself (Windows: hidden and system
                    // at once, as desktop.ini, System Volume Information): never removed or entered
    };

    struct Entry {
        QByteArrayView name; // valid until the next call
        Kind kind = Kind::File;
        EntryId id;          // of a folder: what the listing saw, to check it when it is opened
        int error = 0;       // of an unreadable entry: the system's error number
        bool placeholder = false; // of a file: its contents are not on this disk (a cloud
                                  // file online only): reading it would download it
    };

    explicit FolderReader(const FolderHandle& folder);
    ~FolderReader();

    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // False when the folder could not be read.
    bool IsOpen() const { return m_listing != nullptr; }

    // The next entry; false at the end, or when the listing failed (then Error() says why).
    bool Next(Entry& entry);

    // Why the listing could not be opened or read to its end: the system's error number;
    // 0 while it reads well.
    int Error() const { return m_error; }

private:
    void* m_listing = nullptr;
    int m_error = 0;
};
