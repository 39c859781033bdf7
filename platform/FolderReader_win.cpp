#include "platform/FolderReader.h"

#include "platform/FileSystemFaults.h"
#include "platform/FolderHandle_win.h"

#include <cstring>
#include <vector>

using namespace FileSystem;

extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PVOID apc, PVOID context, PIO_STATUS_BLOCK status,
                                               PVOID buffer, ULONG length, FILE_INFORMATION_CLASS kind,
                                               BOOLEAN single, PUNICODE_STRING mask, BOOLEAN restart);

namespace {

// Entries come in batches this large (one call of the system per batch).
constexpr size_t BatchBytes = 64 * 1024;

// The kinds of listing, richest first. Each file system answers those it knows: NTFS and
// ReFS all; network redirectors and other file systems may refuse those with file ids,
// and then the plainer kinds are asked (the ids come from the folders themselves).
enum ListKind : int {
    IdExtd = 60,   // FileIdExtdDirectoryInformation: 128-bit ids (Windows 8 and later)
    IdBoth = 37,   // FileIdBothDirectoryInformation: 64-bit ids
    Full = 2,      // FileFullDirectoryInformation: no ids
    Plain = 1,     // FileDirectoryInformation: no ids, no reparse tags
};
constexpr ListKind Kinds[] = {IdExtd, IdBoth, Full, Plain};

// What every kind begins with (the native structures, which MinGW lacks in part).
struct Common {
    ULONG NextEntryOffset;
    ULONG FileIndex;
    LARGE_INTEGER CreationTime;
    LARGE_INTEGER LastAccessTime;
    LARGE_INTEGER LastWriteTime;
    LARGE_INTEGER ChangeTime;
    LARGE_INTEGER EndOfFile;
    LARGE_INTEGER AllocationSize;
    ULONG FileAttributes;
    ULONG FileNameLength;
};
struct PlainInfo : Common {
    WCHAR FileName[1];
};
struct FullInfo : Common {
    ULONG EaSize; // of a reparse point: its tag
    WCHAR FileName[1];
};
struct IdBothInfo : Common {
    ULONG EaSize; // of a reparse point: its tag
    CCHAR ShortNameLength;
    WCHAR ShortName[12];
    LARGE_INTEGER FileId;
    WCHAR FileName[1];
};
struct IdExtdInfo : Common {
    ULONG EaSize;
    ULONG ReparsePointTag;
    BYTE FileId[16];
    WCHAR FileName[1];
};

// One entry of a batch, whatever the kind.
struct Found {
    const Common* common;
    const WCHAR* name;
    DWORD tag;       // of a reparse point, when the kind gives it (else 0)
    bool hasId;      // the kind gives the file's whole id, as the folder itself does (a 64-bit
                     // id of a listing may be cut short of a 128-bit one: ReFS)
    EntryId id;
};

Found Read(const char* at, ListKind kind, quint64 volume)
{
    Found found{reinterpret_cast<const Common*>(at), nullptr, 0, false, {}};
    const bool reparse = found.common->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
    switch (kind) {
    case IdExtd: {
        const auto* info = reinterpret_cast<const IdExtdInfo*>(at);
        found.name = info->FileName;
        found.tag = reparse ? info->ReparsePointTag : 0;
        found.hasId = true;
        quint64 halves[2];
        std::memcpy(halves, info->FileId, sizeof halves);
        found.id = {volume, halves[0], halves[1]};
        break;
    }
    case IdBoth: {
        const auto* info = reinterpret_cast<const IdBothInfo*>(at);
        found.name = info->FileName;
        found.tag = reparse ? info->EaSize : 0;
        found.id = {volume, quint64(info->FileId.QuadPart), 0};
        break;
    }
    case Full: {
        const auto* info = reinterpret_cast<const FullInfo*>(at);
        found.name = info->FileName;
        found.tag = reparse ? info->EaSize : 0;
        break;
    }
    case Plain:
        found.name = reinterpret_cast<const PlainInfo*>(at)->FileName;
        break;
    }
    return found;
}

struct Listing {
    HANDLE handle = INVALID_HANDLE_VALUE;
    quint64 volume = 0;
    std::vector<char> batch = std::vector<char>(BatchBytes);
    size_t at = 0;          // the next entry's offset in the batch
    bool batchRead = false; // the batch holds entries not yet given
    bool restart = true;    // the first call starts from the folder's first entry
    size_t kind = 0;        // in Kinds
    QByteArray name;
};

// A kind of listing this file system does not give (rather than a failure of the listing).
bool Refused(NTSTATUS status)
{
    return status == NTSTATUS(0xC0000003L)     // STATUS_INVALID_INFO_CLASS
        || status == NTSTATUS(0xC000000DL)     // STATUS_INVALID_PARAMETER
        || status == NTSTATUS(0xC0000002L)     // STATUS_NOT_IMPLEMENTED
        || status == NTSTATUS(0xC00000BBL)     // STATUS_NOT_SUPPORTED
        || status == NTSTATUS(0xC0000010L);    // STATUS_INVALID_DEVICE_REQUEST
}

// False at the end of the listing (error 0) or when it failed (error says why).
bool NextBatch(Listing& listing, int& error)
{
    listing.at = 0;
    if (listing.restart) {
        // A test's file system that refuses the richest kinds: it starts further down.
        const int refused = FileSystemFaults::Fail(FileSystemFaults::Call::ListKind);
        listing.kind = size_t(qBound(0, refused, int(std::size(Kinds)) - 1));
    }
    for (;;) {
        IO_STATUS_BLOCK status{};
        NTSTATUS result;
        result = NtQueryDirectoryFile(listing.handle, nullptr, nullptr, nullptr, &status, listing.batch.data(),
                                          ULONG(listing.batch.size()), FILE_INFORMATION_CLASS(Kinds[listing.kind]), FALSE,
                                          nullptr, listing.restart);
        if (result >= 0 && status.Information == 0)
            result = NTSTATUS(0x80000006L); // STATUS_NO_MORE_FILES
        if (result >= 0) {
            listing.restart = false;
            listing.batchRead = true;
            return true;
        }
        listing.batchRead = false;
        // A kind refused at the start: the next plainer one.
        if (listing.restart && Refused(result) && listing.kind + 1 < std::size(Kinds)) {
            ++listing.kind;
            continue;
        }
        const DWORD failure = RtlNtStatusToDosError(result);
        error = failure == ERROR_NO_MORE_FILES || failure == ERROR_FILE_NOT_FOUND ? 0 : int(failure);
        return false;
    }
}

} // namespace

FolderReader::FolderReader(const FolderHandle& folder)
{
    // Asked first: a test's action may throw, and nothing is open yet to be left behind.
    if ((m_error = FileSystemFaults::Fail(FileSystemFaults::Call::List)) != 0)
        return;
    const HANDLE handle = FolderHandleOf(folder);
    if (handle == INVALID_HANDLE_VALUE) {
        m_error = ERROR_INVALID_HANDLE;
        return;
    }
    // A handle of its own: the listing's position belongs to the handle.
    auto listing = new Listing;
    DWORD error = 0;
    listing->handle = OpenRelative(handle, std::wstring(), FolderAccess, FILE_DIRECTORY_FILE, &error);
    EntryInfo info;
    if (listing->handle != INVALID_HANDLE_VALUE && !InfoOf(listing->handle, info))
        error = GetLastError();
    if (listing->handle == INVALID_HANDLE_VALUE || error != 0) {
        if (listing->handle != INVALID_HANDLE_VALUE)
            CloseHandle(listing->handle);
        delete listing;
        m_error = error ? int(error) : ERROR_INVALID_HANDLE;
        return;
    }
    listing->volume = info.volume;
    m_listing = listing;
}

FolderReader::~FolderReader()
{
    auto* listing = static_cast<Listing*>(m_listing);
    if (listing) {
        CloseHandle(listing->handle);
        delete listing;
    }
}

bool FolderReader::Next(Entry& entry)
{
    auto* listing = static_cast<Listing*>(m_listing);
    if (!listing || m_error)
        return false;
    for (;;) {
        if (!listing->batchRead && !NextBatch(*listing, m_error))
            return false;
        const ListKind kind = Kinds[listing->kind];
        const Found found = Read(listing->batch.data() + listing->at, kind, listing->volume);
        if (found.common->NextEntryOffset == 0)
            listing->batchRead = false;
        else
            listing->at += found.common->NextEntryOffset;

        const size_t length = found.common->FileNameLength / sizeof(wchar_t);
        const wchar_t* raw = found.name;
        if ((length == 1 && raw[0] == L'.') || (length == 2 && raw[0] == L'.' && raw[1] == L'.'))
            continue;
        const std::wstring wide(raw, length);
        listing->name = ByteName(raw, length);
        entry.name = QByteArrayView(listing->name);
        entry.error = 0;
        const DWORD attributes = found.common->FileAttributes
            | DWORD(FileSystemFaults::Fail(FileSystemFaults::Call::EntryAttributes));
        entry.placeholder = (attributes & PlaceholderAttributes) != 0;
        // Windows' own entries stay whatever they are, and nothing more is asked of them.
        if (IsSystemEntry(attributes)) {
            entry.kind = Kind::System;
            return true;
        }
        // Of a reparse point, the listing gives its tag (in place of the extended
        // attributes' size in the older kinds); where it gives none, the entry is asked.
        // That, and a folder's identity, stand for the status read the other systems
        // make: the faults a test injects there come here.
        const bool isReparse = attributes & FILE_ATTRIBUTE_REPARSE_POINT;
        DWORD tag = found.tag;
        const bool isFolder = attributes & FILE_ATTRIBUTE_DIRECTORY;
        if (isFolder || (isReparse && tag == 0)) {
            if (const int error = FileSystemFaults::Fail(FileSystemFaults::Call::Status)) {
                entry.kind = Kind::Unreadable;
                entry.error = error;
                return true;
            }
        }
        // A folder's id, where the listing gives none that matches the folder's own, and a
        // reparse point's tag, where the listing gives none: from the entry itself.
        EntryId id = found.id;
        if ((isReparse && tag == 0) || (isFolder && !found.hasId)) {
            DWORD failure = 0;
            const HANDLE opened = OpenRelative(listing->handle, wide, FILE_READ_ATTRIBUTES, FILE_OPEN_REPARSE_POINT, &failure);
            EntryInfo info;
            if (opened == INVALID_HANDLE_VALUE && (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND))
                continue; // gone since it was listed
            if (opened == INVALID_HANDLE_VALUE) {
                entry.kind = Kind::Unreadable;
                entry.error = int(failure);
                return true;
            }
            const bool known = InfoOf(opened, info);
            CloseHandle(opened);
            if (isReparse && tag == 0)
                tag = known ? info.reparseTag : IO_REPARSE_TAG_SYMLINK;
            if (isFolder) {
                if (!known) {
                    entry.kind = Kind::Unreadable;
                    entry.error = int(ERROR_INVALID_DATA);
                    return true;
                }
                id = {info.volume, info.fileId, info.fileIdHigh};
            }
        }
        if (IsLink(attributes, tag)) {
            // A link to a folder, or to anything else (a file, nothing).
            const HANDLE target = OpenRelative(listing->handle, wide, FILE_READ_ATTRIBUTES, FILE_DIRECTORY_FILE);
            entry.kind = target == INVALID_HANDLE_VALUE ? Kind::File : Kind::FolderLink;
            if (target != INVALID_HANDLE_VALUE)
                CloseHandle(target);
        } else if (!isFolder) {
            entry.kind = Kind::File;
        } else {
            entry.kind = Kind::Folder;
            entry.id = id;
        }
        return true;
    }
}
