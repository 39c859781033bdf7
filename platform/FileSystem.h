#pragma once

#include <QByteArray>
#include <QString>

// File-system questions asked by path (folders are worked in through FolderHandle).
namespace FileSystem {

// True when the path names a folder, or a link to one.
bool DirectoryExists(const QByteArray& path);

// The system's text for one of its error numbers ("Permission denied").
QString ErrorText(int error);

} // namespace FileSystem
