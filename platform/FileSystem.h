#pragma once

#include <QByteArray>

// File-system questions asked by path (folders are worked in through FolderHandle).
namespace FileSystem {

// True when the path names a folder, or a link to one.
bool DirectoryExists(const QByteArray& path);

} // namespace FileSystem
