#include "platform/FolderHandle.h"
#include "platform/FolderHandle_win.h"

#include "platform/FileSystemFaults.h"
#include "platform/FolderReader.h"

#include <utility>

using namespace FileSystem;

// The shared header's friends, declared for this file's own use.
int NativeHandle(const FolderHandle& folder);
FolderHandle AdoptHandle(int fd);

namespace {

#ifndef ERROR_DIRECTORY_NOT_SUPPORTED
constexpr DWORD ERROR_DIRECTORY_NOT_SUPPORTED = 336; // not in every MinGW's headers
#endif

constexpr ULONG FolderOptions = FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT;

EntryId IdOf(const EntryInfo& info)
{
    return {info.volume, info.fileId};
}

// An opened folder, kept only when it is a real folder (no link) and the one expected.
HANDLE Checked(HANDLE handle, const EntryId* expected)
{
    if (handle == INVALID_HANDLE_VALUE)
        return handle;
    EntryInfo info;
    if (InfoOf(handle, info) && IsRealFolder(info) && (!expected || IdOf(info) == *expected))
        return handle;
    CloseHandle(handle);
    return INVALID_HANDLE_VALUE;
}

// Where the open entry is now: its full native path ("\\?\C:\..."), empty when unknown.
std::wstring FinalPath(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(length + 1);
    }
    if (path.rfind(L"\\\\?\\", 0) != 0)
        path = L"\\\\?\\" + path;
    return path;
}

// The folder above the open entry, by its path now (for looking at, or checked after).
HANDLE OpenAbove(HANDLE handle)
{
    std::wstring path = FinalPath(handle);
    while (!path.empty() && path.back() == L'\\')
        path.pop_back();
    const size_t slash = path.rfind(L'\\');
    // "\\?\C:" has nothing above it; neither has "\\?\UNC\server\share".
    if (slash == std::wstring::npos || slash < 4 || path.size() <= 6 || path.compare(slash - 3, 4, L"UNC\\") == 0)
        return INVALID_HANDLE_VALUE;
    std::wstring above = path.substr(0, slash);
    if (above.size() == 6 && above[5] == L':')
        above += L'\\'; // the root of a drive
    const size_t unc = above.rfind(L"UNC\\", 4);
    if (unc == 4 && std::count(above.begin() + 8, above.end(), L'\\') < 1)
        return INVALID_HANDLE_VALUE; // above a share: the server
    return OpenPath(above, FolderAccess, FILE_DIRECTORY_FILE);
}

} // namespace

HANDLE FolderHandleOf(const FolderHandle& folder)
{
    const int handle = NativeHandle(folder);
    return handle < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(intptr_t(handle));
}

FolderHandle AdoptFolderHandle(HANDLE handle)
{
    return AdoptHandle(handle == INVALID_HANDLE_VALUE || !handle ? -1 : int(intptr_t(handle)));
}

int NativeHandle(const FolderHandle& folder)
{
    return int(folder.m_handle);
}

FolderHandle AdoptHandle(int fd)
{
    return FolderHandle(fd < 0 ? -1 : fd);
}

namespace {

HANDLE Raw(qintptr handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

FolderHandle Adopt(HANDLE handle)
{
    return AdoptFolderHandle(handle);
}

// An open's result, with the error worth telling in *error: none when nothing, or no
// folder, has the name.
FolderHandle Opened(HANDLE handle, DWORD failure, int* error)
{
    if (error)
        *error = handle != INVALID_HANDLE_VALUE || failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND
                || failure == ERROR_DIRECTORY || failure == ERROR_INVALID_NAME
            ? 0
            : int(failure);
    return Adopt(handle);
}

} // namespace

void FolderHandle::Close()
{
    if (m_handle >= 0)
        CloseHandle(Raw(m_handle));
    m_handle = -1;
}

FolderHandle FolderHandle::Open(const QByteArray& path, int* error)
{
    if (error)
        *error = 0;
    const std::wstring native = LongPath(path);
    if (native.empty())
        return FolderHandle();
    // The user names a folder by any path: a link on the way, or the folder's own name
    // as a link, is followed, as a path is.
    DWORD failure = 0;
    const HANDLE handle = OpenPath(native, FolderAccess, FILE_DIRECTORY_FILE, &failure);
    return Opened(handle, failure, error);
}

FolderHandle FolderHandle::OpenContaining(const QByteArray& path, QByteArray& name, int* error)
{
    if (error)
        *error = 0;
    QByteArray trimmed = path;
    trimmed.replace('\\', '/');
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    name = trimmed.mid(slash + 1);
    // "C:" or "C:/" name a drive, and "C:name" a name in the drive's working folder.
    if (slash < 0 && name.size() >= 2 && name[1] == ':') {
        const QByteArray drive = name.left(2);
        name = name.mid(2);
        if (name.isEmpty() || name == "." || name == "..") {
            name.clear();
            return FolderHandle();
        }
        return Open(drive, error);
    }
    if (name.isEmpty() || name == "." || name == ".." || (slash == 2 && trimmed[1] == ':' && name.isEmpty())) {
        name.clear();
        return FolderHandle();
    }
    QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : trimmed.left(slash);
    if (folder.size() == 2 && folder[1] == ':')
        folder += '/'; // the root of the drive, not its working folder
    if (folder == "/" && trimmed.startsWith("//"))
        return FolderHandle(); // "//server": no entry of a folder
    return Open(folder, error);
}

FolderHandle FolderHandle::OpenChild(const QByteArray& name, const EntryId& expected, int* error) const
{
    if (error)
        *error = 0;
    if (!IsOpen() || name.isEmpty() || name.contains('\0'))
        return FolderHandle();
    DWORD failure = DWORD(FileSystemFaults::Fail(FileSystemFaults::Call::OpenFolder));
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (failure == 0) {
        // FolderAccess asks for the right to enter it (traverse): a folder that can be
        // listed but not entered is refused here.
        handle = OpenRelative(Raw(m_handle), WideName(name), FolderAccess, FolderOptions, &failure);
        // Gone, or a file now: no folder of that name to open, which is no error.
        if (handle == INVALID_HANDLE_VALUE
            && (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND || failure == ERROR_DIRECTORY))
            failure = 0;
    }
    if (handle != INVALID_HANDLE_VALUE) {
        // A link, or another folder now: not the one listed, which is no error either.
        handle = Checked(handle, &expected);
        failure = 0;
    }
    if (error)
        *error = int(failure);
    return Adopt(handle);
}

FolderHandle FolderHandle::OpenNamed(const QByteArray& name, int* error) const
{
    if (error)
        *error = 0;
    if (!IsOpen() || name.isEmpty() || name.contains('\0') || name == "." || name == "..")
        return FolderHandle();
    DWORD failure = 0;
    const HANDLE handle = OpenRelative(Raw(m_handle), WideName(name), FolderAccess, FILE_DIRECTORY_FILE, &failure);
    return Opened(handle, failure, error);
}

FolderHandle FolderHandle::OpenParent(const EntryId& expected) const
{
    if (!IsOpen())
        return FolderHandle();
    return Adopt(Checked(OpenAbove(Raw(m_handle)), &expected));
}

FolderHandle FolderHandle::Parent() const
{
    return Adopt(IsOpen() ? OpenAbove(Raw(m_handle)) : INVALID_HANDLE_VALUE);
}

FolderHandle FolderHandle::Reopen() const
{
    return Adopt(IsOpen() ? OpenRelative(Raw(m_handle), std::wstring(), FolderAccess, FILE_DIRECTORY_FILE) : INVALID_HANDLE_VALUE);
}

bool FolderHandle::IsRemote() const
{
    // Only what a network redirector serves has a remote protocol to tell.
    FILE_REMOTE_PROTOCOL_INFO info{};
    return IsOpen() && GetFileInformationByHandleEx(Raw(m_handle), FileRemoteProtocolInfo, &info, sizeof info);
}

FolderHandle FolderHandle::MountTop() const
{
    if (!IsOpen())
        return FolderHandle();
    const quint64 volume = MountId();
    FolderHandle top = Reopen();
    while (top.IsOpen()) {
        FolderHandle up = top.Parent();
        if (!up.IsOpen() || up.MountId() != volume || up.Id() == top.Id())
            break; // another volume above (a folder mounted in a folder), or the root
        top = std::move(up);
    }
    return top;
}

EntryId FolderHandle::Id() const
{
    FileSystem::EntryInfo info;
    if (!IsOpen() || !InfoOf(Raw(m_handle), info))
        return {};
    return IdOf(info);
}

// Windows keeps no permission bits: a folder's security comes from its ACL, which a folder
// made again inherits from the folder it is made in. What the undo gives a folder it makes
// again is its attributes (Trash::RestoreFolder).
const bool FolderHandle::ModeIsAttributes = true;

uint FolderHandle::Mode() const
{
    FileSystem::EntryInfo info;
    if (!IsOpen() || !InfoOf(Raw(m_handle), info))
        return 0;
    return uint(info.attributes
                & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
                   | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
}

quint64 FolderHandle::MountId() const
{
    FileSystem::EntryInfo info;
    return IsOpen() && InfoOf(Raw(m_handle), info) ? info.volume : 0;
}

QByteArray FolderHandle::RealPath() const
{
    if (!IsOpen())
        return QByteArray();
    std::wstring path = FinalPath(Raw(m_handle));
    if (path.empty())
        return QByteArray();
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0)
        path = L"\\\\" + path.substr(8);
    else if (path.rfind(L"\\\\?\\", 0) == 0)
        path = path.substr(4);
    for (wchar_t& c : path) {
        if (c == L'\\')
            c = L'/';
    }
    return ByteName(path.data(), path.size());
}

bool FolderHandle::IsEmpty() const
{
    FolderReader reader(*this);
    FolderReader::Entry entry;
    return !reader.IsOpen() || !reader.Next(entry);
}

bool FolderHandle::EntryInfo(const QByteArray& name, EntryId& id, bool& isFolder) const
{
    if (!IsOpen() || name.isEmpty() || name.contains('\0'))
        return false;
    const HANDLE entry = OpenRelative(Raw(m_handle), WideName(name), FILE_READ_ATTRIBUTES, FILE_OPEN_REPARSE_POINT);
    if (entry == INVALID_HANDLE_VALUE)
        return false;
    FileSystem::EntryInfo info;
    const bool known = InfoOf(entry, info);
    CloseHandle(entry);
    if (!known)
        return false;
    id = IdOf(info);
    isFolder = IsRealFolder(info);
    return true;
}

bool FolderHandle::IsFolder(const QByteArray& name) const
{
    if (!IsOpen() || name.isEmpty() || name.contains('\0'))
        return false;
    const HANDLE entry = OpenRelative(Raw(m_handle), WideName(name), FILE_READ_ATTRIBUTES, FILE_DIRECTORY_FILE);
    if (entry == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(entry);
    return true;
}

int FolderHandle::DeleteFile(const QByteArray& name) const
{
    if (!IsOpen())
        return ERROR_INVALID_HANDLE;
    if (name.isEmpty() || name.contains('\0'))
        return ERROR_INVALID_NAME;
    DWORD error = 0;
    const HANDLE entry = OpenRelative(Raw(m_handle), WideName(name), DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN_REPARSE_POINT, &error);
    if (entry == INVALID_HANDLE_VALUE)
        return int(error);
    FileSystem::EntryInfo info;
    if (!InfoOf(entry, info))
        error = GetLastError();
    else if (IsRealFolder(info))
        error = ERROR_DIRECTORY_NOT_SUPPORTED; // a folder is never removed here
    else
        error = RemoveOpenEntry(entry);
    CloseHandle(entry);
    return int(error);
}

qint64 FolderHandle::EntrySize(const QByteArray& name) const
{
    if (!IsOpen() || name.isEmpty() || name.contains('\0'))
        return -1;
    const HANDLE entry = OpenRelative(Raw(m_handle), WideName(name), FILE_READ_ATTRIBUTES, FILE_OPEN_REPARSE_POINT);
    if (entry == INVALID_HANDLE_VALUE)
        return -1;
    FileSystem::EntryInfo info;
    const bool known = InfoOf(entry, info);
    CloseHandle(entry);
    return known ? info.size : -1;
}

bool FolderHandle::RemoveFolder(const QByteArray& name) const
{
    if (!IsOpen() || name.isEmpty() || name.contains('\0'))
        return false;
    const HANDLE entry = OpenRelative(Raw(m_handle), WideName(name), DELETE | FILE_READ_ATTRIBUTES,
                                      FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT);
    if (entry == INVALID_HANDLE_VALUE)
        return false;
    FileSystem::EntryInfo info;
    // A link to a folder is no folder: it stays, as rmdir leaves a symbolic link.
    const bool removed = InfoOf(entry, info) && IsRealFolder(info) && RemoveOpenEntry(entry) == 0;
    CloseHandle(entry);
    return removed;
}

int FolderHandle::MoveNoReplace(const QByteArray& from, const FolderHandle& target, const QByteArray& to) const
{
    if (!IsOpen() || !target.IsOpen())
        return ERROR_INVALID_HANDLE;
    if (from.isEmpty() || to.isEmpty() || from.contains('\0') || to.contains('\0'))
        return ERROR_INVALID_NAME;
    DWORD error = 0;
    const HANDLE entry = OpenRelative(Raw(m_handle), WideName(from), DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN_REPARSE_POINT, &error);
    if (entry == INVALID_HANDLE_VALUE)
        return int(error);
    error = RenameOpenEntry(entry, Raw(target.m_handle), WideName(to));
    CloseHandle(entry);
    return int(error);
}
