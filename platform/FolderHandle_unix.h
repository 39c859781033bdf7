#pragma once

#include "platform/FolderHandle.h"

// The file descriptor behind a folder handle, for the other Unix layers; -1 when closed.
int NativeHandle(const FolderHandle& folder);

// A folder handle for a file descriptor the caller opened (and gives up).
FolderHandle AdoptHandle(int fd);
