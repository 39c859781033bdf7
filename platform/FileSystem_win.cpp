/*
 * Turns the layer's UTF-8 names into the UTF-16 that Windows takes, and works on files and folders
 * through open handles. A path goes through LongPath to OpenPath, which gives a handle; entries
 * below it are opened or made by one name relative to that handle, with CreateRelative doing both.
 * InfoOf, RenameOpenEntry and RemoveOpenEntry then act on the open entry itself, so a name that
 * has since come to mean something else does not mislead them. Native status codes are turned into
 * Win32 error numbers before they are returned.
 */
#include "platform/FileSystem.h"
#include "platform/FileSystem_win.h"

#include "platform/FileSystemFaults.h"
#include "platform/RecycleBin_win.h"

#include <QDir>
#include <QFile>

#include <shellapi.h>

#include <cstring>
#include <vector>

namespace {

// Other programs may still read, write, rename or delete what is held open here.
constexpr ULONG ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The native information classes, by their numbers (MinGW's headers lack the newer ones).
// The native call is used rather than SetFileInformationByHandle, which in some versions of
// Wine takes a rename's name as a path of its own and ignores the root directory.
constexpr auto RenameInformation = FILE_INFORMATION_CLASS(10);
constexpr auto DispositionInformation = FILE_INFORMATION_CLASS(13);
constexpr auto DispositionInformationEx = FILE_INFORMATION_CLASS(64); // Windows 10 1709

// A negative NTSTATUS is a failure and comes back as its Win32 error; 0 means done. The handle
// needs the access its kind of change asks for, DELETE for a rename or a removal.
DWORD SetInformation(HANDLE entry, void* info, ULONG size, FILE_INFORMATION_CLASS kind)
{
    IO_STATUS_BLOCK status{};
    const NTSTATUS result = NtSetInformationFile(entry, &status, info, size, kind);
    return result < 0 ? RtlNtStatusToDosError(result) : 0;
}

} // namespace

namespace FileSystem {

QString ErrorText(int error)
{
    wchar_t* buffer = nullptr;
    // The system allocates the text, hence the pointer's own address passed as the buffer and the
    // LocalFree below. Inserts are ignored because no arguments are given for a message's "%1".
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, DWORD(error), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text = length ? QString::fromWCharArray(buffer, int(length)).trimmed() : QStringLiteral("error %1").arg(error);
    LocalFree(buffer);
    // "Access is denied.\r\n" has lost its line end to trimmed() and loses its full stop here.
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QByteArray EncodeName(const QString& name)
{
    return ByteName(reinterpret_cast<const wchar_t*>(name.utf16()), size_t(name.size()));
}

QString DecodeName(const QByteArray& name)
{
    const std::wstring wide = WideName(name);
    return QString::fromWCharArray(wide.data(), qsizetype(wide.size()));
}

QByteArray DroppedPath(const QUrl& url)
{
    return url.isLocalFile() ? EncodeName(url.toLocalFile()) : QByteArray();
}

bool BackslashSeparates()
{
    return true;
}

QList<QByteArray> CommandLine(int, char**)
{
    // argv is the command line in the ANSI code page: names outside it are lost there.
    // The UTF-16 command line, split as Qt's arguments() splits it, has them all.
    QList<QByteArray> arguments;
    int count = 0;
    // The array and its strings are one block, so a single LocalFree releases them, after the
    // words have been copied.
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.append(ByteName(words[i], wcslen(words[i])));
    LocalFree(words);
    return arguments;
}

// An empty result means no objection: a local fixed drive with NTFS or ReFS. The network test
// comes first, so a remote volume gets that reason whatever its drive type says.
QString RecycleBinProblem(unsigned driveType, const QString& fileSystem, bool remote)
{
    if (remote || driveType == DRIVE_REMOTE)
        return QStringLiteral("a network drive has no Recycle Bin");
    static_assert(DRIVE_FIXED == DriveFixed && DRIVE_REMOVABLE == DriveRemovable && DRIVE_RAMDISK == DriveRamDisk,
                  "the drive types are the system's");
    switch (driveType) {
    case DRIVE_FIXED: break;
    case DRIVE_REMOVABLE: return QStringLiteral("a removable drive (USB stick, memory card) has no Recycle Bin");
    case DRIVE_CDROM: return QStringLiteral("an optical disc has no Recycle Bin");
    case DRIVE_RAMDISK: return QStringLiteral("a RAM disk has no Recycle Bin");
    default: return QStringLiteral("a drive of unknown kind has no Recycle Bin");
    }
    if (fileSystem.compare(QLatin1String("NTFS"), Qt::CaseInsensitive) != 0
        && fileSystem.compare(QLatin1String("ReFS"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("a drive formatted %1 has no Recycle Bin")
            .arg(fileSystem.isEmpty() ? QStringLiteral("in an unknown file system") : fileSystem);
    return QString();
}

const char* LineEnd()
{
    return "\r\n";
}

// Folders are held as kernel handles, which have no per-process limit to raise (only the
// system's memory bounds them); the C runtime's _setmaxstdio limits its FILE streams,
// which this layer never uses.
void RaiseOpenFileLimit()
{
}

int OpenFileLimit()
{
    return 16'777'216; // handles are bounded by memory, not by a count per process
}

int OpenFileCount()
{
    return 0;
}

// Decodes UTF-8 by hand so that a surrogate half encoded in three bytes survives, which a strict
// decoder would replace. Bytes that form no sequence become U+FFFD, and decoding goes on.
std::wstring WideName(const QByteArray& name)
{
    std::wstring wide;
    wide.reserve(size_t(name.size()));
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.constData());
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        // The lead byte's high bits tell how many bytes follow: 110 one, 1110 two, 11110 three. A
        // stray continuation byte, or 0xF8 and above, gives -1.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
        char32_t code = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
        // A sequence cut off by the end of the name is refused before its missing bytes are read.
        // For a single byte the bound is size + 1, which is never reached.
        if (extra < 0 || i + extra >= size + (extra ? 0 : 1)) {
            wide += wchar_t(0xFFFD); // not UTF-8
            // One byte is skipped, not the whole sequence, so that a good character after a bad
            // lead is kept: C3 41 gives U+FFFD and "A".
            ++i;
            continue;
        }
        bool valid = true;
        // Each following byte adds six bits: E3 81 82 starts as 0x3, becomes 0xC1, then 0x3042.
        for (int k = 1; k <= extra; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        if (!valid) {
            wide += wchar_t(0xFFFD);
            ++i;
            continue;
        }
        i += extra + 1;
        // Above U+FFFF a character takes two units: U+1F600 less 0x10000 is 0xF600, which gives
        // D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            wide += wchar_t(0xD800 + (code >> 10));
            wide += wchar_t(0xDC00 + (code & 0x3FF));
        } else {
            wide += wchar_t(code); // a lone surrogate comes back as it went
        }
    }
    return wide;
}

// The reverse of WideName: a surrogate pair becomes one four-byte sequence, and a lone half is
// written in three bytes like other units of its size, so D83D alone gives ED A0 BD and can be
// read back.
QByteArray ByteName(const wchar_t* name, size_t length)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(length));
    for (size_t i = 0; i < length; ++i) {
        char32_t code = char16_t(name[i]);
        // The length is checked before the next unit is read. The ++i below consumes the low half,
        // so it is not encoded a second time.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < length && char16_t(name[i + 1]) >= 0xDC00 && char16_t(name[i + 1]) < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (char16_t(name[++i]) - 0xDC00);
        if (code < 0x80) {
            bytes += char(code);
        } else if (code < 0x800) {
            bytes += char(0xC0 | (code >> 6));
            bytes += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes += char(0xE0 | (code >> 12));
            bytes += char(0x80 | ((code >> 6) & 0x3F));
            bytes += char(0x80 | (code & 0x3F));
        } else {
            bytes += char(0xF0 | (code >> 18));
            bytes += char(0x80 | ((code >> 12) & 0x3F));
            bytes += char(0x80 | ((code >> 6) & 0x3F));
            bytes += char(0x80 | (code & 0x3F));
        }
    }
    return bytes;
}

// Gives the "\\?\" form, which lifts the usual path length limit but is taken literally by the
// system: slashes, "." and ".." must be settled before the prefix goes on. A relative path is
// completed from the current folder. Empty means the path cannot be used.
std::wstring LongPath(const QByteArray& path)
{
    // A NUL would end the path early in the calls below, and another file would be named.
    if (path.isEmpty() || path.contains('\0'))
        return {};
    std::wstring wide = WideName(path);
    for (wchar_t& c : wide) {
        if (c == L'/')
            c = L'\\';
    }
    // Already in the long form: nothing more is resolved in it.
    if (wide.rfind(L"\\\\?\\", 0) == 0)
        return wide;
    // The full path, "." and ".." resolved as the system resolves them for a path.
    const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return {};
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    // The first call counts the closing NUL, the second does not: "C:\a" gives 5, then 4. A length
    // not below needed means the path no longer fitted.
    if (length == 0 || length >= needed)
        return {};
    full.resize(length);
    // Tested before the share form, since "\\.\" begins with two backslashes as well. A name such
    // as NUL can end up here.
    if (full.rfind(L"\\\\.\\", 0) == 0)
        return {}; // a device
    // "\\server\share\x" becomes "\\?\UNC\server\share\x".
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

namespace {

// The one place that opens or makes entries. The native call is what accepts a folder's handle as
// the start of a name. On failure it returns INVALID_HANDLE_VALUE and sets *error; on success
// *error is left as it was. The caller closes the handle.
HANDLE CreateRelative(HANDLE root, const std::wstring& name, ACCESS_MASK access, ULONG disposition, ULONG options,
                      ULONG attributes, DWORD* error, PSECURITY_DESCRIPTOR security = nullptr, bool* made = nullptr)
{
    if (made)
        *made = false;
    // UNICODE_STRING holds its length in bytes in 16 bits: 32767 units (65534 bytes) fit, 32768
    // would wrap to 0. Below a root, a backslash would lead past the one folder meant.
    if (name.size() * sizeof(wchar_t) >= 0xFFFF || name.find(L'\0') != std::wstring::npos
        || (root && name.find(L'\\') != std::wstring::npos)) {
        if (error)
            *error = ERROR_INVALID_NAME;
        return INVALID_HANDLE_VALUE;
    }
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.c_str());
    text.Length = USHORT(name.size() * sizeof(wchar_t));
    text.MaximumLength = text.Length;
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, root, security);
    IO_STATUS_BLOCK status{};
    HANDLE handle = nullptr;
    // SYNCHRONIZE must accompany the synchronous option, or the call is refused.
    const NTSTATUS result = NtCreateFile(&handle, access | SYNCHRONIZE, &object, &status, nullptr, attributes, ShareAll,
                                         disposition, options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT,
                                         nullptr, 0);
    if (result < 0) {
        if (error)
            *error = RtlNtStatusToDosError(result);
        return INVALID_HANDLE_VALUE;
    }
    if (made)
        *made = status.Information == FILE_CREATED;
    return handle;
}

} // namespace

// Fails when the entry does not exist. An empty name with a root opens the root's own file again,
// which RemoveOpenEntry relies on.
HANDLE OpenRelative(HANDLE root, const std::wstring& name, ACCESS_MASK access, ULONG options, DWORD* error)
{
    return CreateRelative(root, name, access, FILE_OPEN, options, 0, error);
}

// Opens the folder or makes it, and *made tells which. The attributes and the security descriptor
// take effect only when it is made. A file of that name is an error, while a link is opened as
// itself, not followed, so the caller can examine it.
HANDLE MakeFolderRelative(HANDLE root, const std::wstring& name, ACCESS_MASK access, ULONG attributes, DWORD* error,
                          PSECURITY_DESCRIPTOR security, bool* made)
{
    // An empty name would open the root itself instead of a folder in it.
    if (name.empty()) {
        if (error)
            *error = ERROR_INVALID_NAME;
        return INVALID_HANDLE_VALUE;
    }
    return CreateRelative(root, name, access, FILE_OPEN_IF, FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, attributes, error,
                          security, made);
}

HANDLE OpenPath(const std::wstring& path, ACCESS_MASK access, ULONG options, DWORD* error)
{
    // Takes LongPath's result as it is: the empty string of a failed conversion ends here as
    // ERROR_INVALID_NAME.
    if (path.rfind(L"\\\\?\\", 0) != 0) {
        if (error)
            *error = ERROR_INVALID_NAME;
        return INVALID_HANDLE_VALUE;
    }
    // The native form of "\\?\": "\??\".
    return OpenRelative(nullptr, L"\\??\\" + path.substr(4), access, options, error);
}

bool InfoOf(HANDLE handle, EntryInfo& info)
{
    BY_HANDLE_FILE_INFORMATION basic;
    if (!GetFileInformationByHandle(handle, &basic))
        return false;
    // The 128-bit id is asked for first, as 64 bits need not tell files apart on ReFS. The
    // volume's serial is longer in this form too, so compare entries whose ids came the same way.
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
        static_assert(sizeof id.FileId.Identifier == 16, "a 128-bit file id");
        quint64 halves[2];
        std::memcpy(halves, id.FileId.Identifier, sizeof halves); // little-endian, low half first
        info.volume = id.VolumeSerialNumber;
        info.fileId = halves[0];
        info.fileIdHigh = halves[1];
    } else {
        // File systems and systems without it (before Windows 8): the 64-bit index.
        info.volume = basic.dwVolumeSerialNumber;
        info.fileId = (quint64(basic.nFileIndexHigh) << 32) | basic.nFileIndexLow;
        info.fileIdHigh = 0;
    }
    info.attributes = basic.dwFileAttributes;
    info.size = qint64((quint64(basic.nFileSizeHigh) << 32) | basic.nFileSizeLow);
    info.reparseTag = 0;
    if (info.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        FILE_ATTRIBUTE_TAG_INFO tag{};
        // Without the tag a reparse point counts as a link: never entered.
        info.reparseTag = GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)
            ? tag.ReparseTag : IO_REPARSE_TAG_SYMLINK;
    }
    return true;
}

// Only tags that stand for another name count, such as symbolic links and junctions. Other reparse
// points hold their own content and are treated as ordinary files or folders.
bool IsLink(DWORD attributes, DWORD reparseTag)
{
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(reparseTag);
}

bool IsRealFolder(const EntryInfo& info)
{
    return (info.attributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLink(info.attributes, info.reparseTag);
}

// Moves the open entry into targetFolder under a single name, so separators are refused. Both must
// be on the same volume, as a rename copies nothing.
DWORD RenameOpenEntry(HANDLE entry, HANDLE targetFolder, const std::wstring& name, bool replace)
{
    if (name.empty() || name.find_first_of(L"\\/") != std::wstring::npos || name.find(L'\0') != std::wstring::npos)
        return ERROR_INVALID_NAME;
    // The structure already has room for one character, so the zeroed buffer keeps a NUL after the
    // name. FileNameLength leaves it out: "a.txt" counts 10 bytes.
    const size_t bytes = sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t);
    std::vector<char> buffer(bytes, 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = replace;
    info->RootDirectory = targetFolder;
    info->FileNameLength = DWORD(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), info->FileName);
    const DWORD error = SetInformation(entry, info, ULONG(bytes), RenameInformation);
    // Two codes can mean a taken name; callers need to test for just one.
    return error == ERROR_FILE_EXISTS ? ERROR_ALREADY_EXISTS : error;
}

// Tries up to three ways: the POSIX removal, the classic one, and the classic one again with the
// read-only attribute cleared. Returns 0, or the error of the last removal tried. The entry must
// have been opened with DELETE access.
DWORD RemoveOpenEntry(HANDLE entry)
{
    ULONG posix = FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS
        | FILE_DISPOSITION_FLAG_IGNORE_READONLY_ATTRIBUTE;
    DWORD error = DWORD(FileSystemFaults::Fail(FileSystemFaults::Call::Dispose));
    if (error == 0)
        error = SetInformation(entry, &posix, sizeof posix, DispositionInformationEx);
    if (error == 0)
        return 0;
    // Whatever the newer form's error (systems before Windows 10 1809 know no flag for
    // read-only files, FAT and many other file systems not the form at all), the classic
    // removal is tried: the name then goes when the last handle of the file closes.
    BOOLEAN classic = TRUE;
    error = SetInformation(entry, &classic, sizeof classic, DispositionInformation);
    // Success leaves here too, its error being 0. Only a refusal can come from the read-only
    // attribute.
    if (error != ERROR_ACCESS_DENIED)
        return error;
    // A read-only file: the attribute is cleared through a handle of that same file (opened
    // relative to the entry, never by its name) and put back when the removal fails still.
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(entry, FileBasicInfo, &basic, sizeof basic)
        || !(basic.FileAttributes & FILE_ATTRIBUTE_READONLY))
        return error;
    const HANDLE writable = OpenRelative(entry, std::wstring(), FILE_WRITE_ATTRIBUTES, FILE_OPEN_REPARSE_POINT);
    if (writable == INVALID_HANDLE_VALUE)
        return error;
    const DWORD readOnly = basic.FileAttributes;
    FILE_BASIC_INFO cleared{};
    // Zero attributes would mean "leave unchanged", so a file that was read-only and nothing else
    // gets NORMAL: 0x21 becomes 0x20, but 0x01 becomes 0x80. The times left at zero stay unchanged
    // by the same rule.
    cleared.FileAttributes = (readOnly & ~FILE_ATTRIBUTE_READONLY) ? (readOnly & ~FILE_ATTRIBUTE_READONLY) : FILE_ATTRIBUTE_NORMAL;
    if (SetFileInformationByHandle(writable, FileBasicInfo, &cleared, sizeof cleared)) {
        error = SetInformation(entry, &classic, sizeof classic, DispositionInformation);
        // The result of putting the attribute back is not kept, so the caller learns why the
        // removal failed.
        if (error != 0) {
            FILE_BASIC_INFO again{};
            again.FileAttributes = readOnly;
            SetFileInformationByHandle(writable, FileBasicInfo, &again, sizeof again);
        }
    }
    // Closed after a successful removal as well: the classic form keeps the name until the file's
    // last handle is gone.
    CloseHandle(writable);
    return error;
}

} // namespace FileSystem
