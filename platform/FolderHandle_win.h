#pragma once

#include "platform/FileSystem_win.h"
#include "platform/FolderHandle.h"

// The handle behind a folder handle, for the other Windows layers (INVALID_HANDLE_VALUE
// when closed). A kernel handle has 32 significant bits, so the int the shared header
// passes it as carries it whole.
HANDLE FolderHandleOf(const FolderHandle& folder);

// A folder handle for a handle the caller opened (and gives up).
FolderHandle AdoptFolderHandle(HANDLE handle);

// The access a folder handle is opened with: list it, look at it, work in it.
constexpr ACCESS_MASK FolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
