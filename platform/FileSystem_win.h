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

// Attributes that mark a cloud file whose contents are not on this disk (OneDrive's
// online-only files, files moved to offline storage): reading one downloads it.
constexpr DWORD PlaceholderAttributes = FILE_ATTRIBUTE_OFFLINE | 0x00040000 /* RECALL_ON_OPEN */
    | 0x00400000 /* RECALL_ON_DATA_ACCESS */;

// Windows' own files: hidden and system at once (desktop.ini, $RECYCLE.BIN, System
// Volume Information). Explorer does not show them; a cleanup never removes them.
inline bool IsSystemEntry(DWORD attributes)
{
    return (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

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
// security, when given, is the access list of a folder made here (one already there keeps
// its own); *made says whether it was made.
HANDLE MakeFolderRelative(HANDLE root, const std::wstring& name, ACCESS_MASK access, ULONG attributes, DWORD* error = nullptr,
                          PSECURITY_DESCRIPTOR security = nullptr, bool* made = nullptr);

// The same for a full native path (LongPath).
HANDLE OpenPath(const std::wstring& path, ACCESS_MASK access, ULONG options, DWORD* error = nullptr);

// What an open entry is. Its identity is the volume's 64-bit serial and the file's
// 128-bit id (FILE_ID_INFO: ReFS ids do not fit 64 bits); where the file system does not
// give that, the 32-bit serial and 64-bit index.
struct EntryInfo {
    quint64 volume = 0;
    quint64 fileId = 0;
    quint64 fileIdHigh = 0;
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
// can (the name goes at once, even while another handle keeps the file open). A read-only
// file goes too, as it does on Linux: where the system cannot ignore the attribute, it is
// cleared on the open entry first (and put back when the removal fails anyway).
DWORD RemoveOpenEntry(HANDLE entry);

} // namespace FileSystem
