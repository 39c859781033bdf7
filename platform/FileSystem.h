#pragma once

#include <QString>

// File-system calls whose form differs between systems.
namespace FileSystem {

// Removes a file (or a link, never its target) for good.
bool DeleteFile(const QString& path);

// Removes an empty folder for good.
bool RemoveFolder(const QString& path);

// Renames within a folder; fails, and replaces nothing, when the new name exists.
bool RenameNoReplace(const QString& from, const QString& to);

// True when the path names a folder, or a link to one.
bool DirectoryExists(const QString& path);

} // namespace FileSystem
