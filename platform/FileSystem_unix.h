#pragma once

// The byte-path forms of the file-system calls, for the other Unix layers.
namespace FileSystem {

// Renames without ever replacing an existing entry; 0, or the errno of the failure.
int RenameNoReplace(const char* from, const char* to);
// The same, each name relative to a folder handle (or AT_FDCWD).
int RenameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to);

// True when the path names a folder, or a link to one.
bool IsFolder(const char* path);

} // namespace FileSystem
