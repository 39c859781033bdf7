#pragma once

class FolderHandle;
class QByteArray;
class QFile;
class QString;

// Opens a file for reading, but only a regular file (links followed): a FIFO, device or
// socket under any name is refused without ever waiting on it. False as well when the file
// cannot be opened; file is then left closed.
bool OpenRegularFile(const QString& path, QFile& file);

// The same for the entry name of an open folder.
bool OpenRegularFile(const FolderHandle& folder, const QByteArray& name, QFile& file);
