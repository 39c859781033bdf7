#pragma once

// What the Windows layers share: the system's headers, and names and handles as the
// native calls take them. Names are bytes above this layer: the UTF-16 names of the file
// system in WTF-8 (UTF-8 that also carries a lone surrogate, so that every name the
// system can hold comes back unchanged).

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winternl.h>
// The header names a macro after FolderHandle::DeleteFile's call.
#undef DeleteFile

#include <QByteArray>
#include <QString>

#include <string>

namespace FileSystem {

std::wstring WideName(const QByteArray& name);
QByteArray ByteName(const wchar_t* name, size_t length);

// A path of the user's (either slash, relative or absolute) as the native calls take it
// with no length limit ("\\?\C:\...", "\\?\UNC\server\share\..."); empty when it cannot be.
std::wstring LongPath(const QByteArray& path);

// Opens name relative to the folder root (NtCreateFile with a root directory); no
// reparse point is followed where options hold FILE_OPEN_REPARSE_POINT. An empty name
// opens root itself anew. INVALID_HANDLE_VALUE on failure, with *error the system's error
// number.
HANDLE OpenRelative(HANDLE root, const std::wstring& name, ACCESS_MASK access, ULONG options, DWORD* error = nullptr);

// Makes the subfolder name of root, or opens it when it is there (never through a link);
// attributes for a new one (FILE_ATTRIBUTE_HIDDEN...).
HANDLE MakeFolderRelative(HANDLE root, const std::wstring& name, ACCESS_MASK access, ULONG attributes, DWORD* error = nullptr);

// The same for a full native path (LongPath).
HANDLE OpenPath(const std::wstring& path, ACCESS_MASK access, ULONG options, DWORD* error = nullptr);

// What an open entry is.
struct EntryInfo {
    quint64 volume = 0;
    quint64 fileId = 0;
    DWORD attributes = 0;
    DWORD reparseTag = 0;
    qint64 size = 0;
};
bool InfoOf(HANDLE handle, EntryInfo& info);

// A reparse point that stands for another entry (symbolic link, junction, mount point):
// never followed or entered.
bool IsLink(DWORD attributes, DWORD reparseTag);
bool IsRealFolder(const EntryInfo& info);

// Renames the open entry (opened with DELETE) to name in the folder target, replacing an
// entry there only when asked. 0, or the system's error number.
DWORD RenameOpenEntry(HANDLE entry, HANDLE targetFolder, const std::wstring& name, bool replace = false);

// Marks the open entry (opened with DELETE) for removal, as POSIX does where the system
// can (the name goes at once, even while another handle keeps the file open).
DWORD RemoveOpenEntry(HANDLE entry);

} // namespace FileSystem
