#pragma once

#include <QString>

// Reads the entries of one folder in the order the file system keeps them, hidden ones
// included, "." and ".." left out. Open for as long as the object lives.
class FolderReader
{
public:
    enum class Kind {
        File,       // anything that is not a folder, a link to a file or a dangling link included
        Folder,     // a real folder
        FolderLink, // a link to a folder: never entered
    };

    explicit FolderReader(const QString& folder);
    ~FolderReader();

    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // False when the folder could not be opened (vanished, access refused, not a folder).
    bool isOpen() const { return m_handle != nullptr; }

    // The next entry; false at the end (or on a read error).
    bool next(QString& name, Kind& kind);

private:
    void* m_handle = nullptr;
};
