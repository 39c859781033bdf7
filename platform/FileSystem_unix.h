#pragma once

// The forms of the file-system calls that the other Unix layers share.
namespace FileSystem {

// Renames without ever replacing an existing entry, each name relative to a folder's file
// descriptor (or AT_FDCWD); 0, or the errno of the failure.
int RenameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to);

} // namespace FileSystem
