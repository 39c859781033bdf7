#include "platform/FolderReader.h"

#include "platform/FileSystemFaults.h"
#include "platform/FolderHandle_win.h"

#include <vector>

using namespace FileSystem;

namespace {

// Entries come in batches this large (one call of the system per batch).
constexpr size_t BatchBytes = 64 * 1024;

struct Listing {
    HANDLE handle = INVALID_HANDLE_VALUE;
    quint64 volume = 0;
    std::vector<char> batch = std::vector<char>(BatchBytes);
    size_t at = 0;          // the next entry's offset in the batch
    bool batchRead = false; // the batch holds entries not yet given
    bool restart = true;    // the first call starts from the folder's first entry
    QByteArray name;
};

// False at the end of the listing (error 0) or when it failed (error says why).
bool NextBatch(Listing& listing, int& error)
{
    const FILE_INFO_BY_HANDLE_CLASS kind = listing.restart ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo;
    listing.restart = false;
    listing.at = 0;
    listing.batchRead = GetFileInformationByHandleEx(listing.handle, kind, listing.batch.data(), DWORD(listing.batch.size()));
    if (!listing.batchRead) {
        const DWORD failure = GetLastError();
        error = failure == ERROR_NO_MORE_FILES ? 0 : int(failure);
    }
    return listing.batchRead;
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
        const auto* found = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(listing->batch.data() + listing->at);
        if (found->NextEntryOffset == 0)
            listing->batchRead = false;
        else
            listing->at += found->NextEntryOffset;

        const size_t length = found->FileNameLength / sizeof(wchar_t);
        const wchar_t* raw = found->FileName;
        if ((length == 1 && raw[0] == L'.') || (length == 2 && raw[0] == L'.' && raw[1] == L'.'))
            continue;
        const std::wstring wide(raw, length);
        listing->name = ByteName(raw, length);
        entry.name = QByteArrayView(listing->name);
        // Of a reparse point, the listing gives its tag in place of the extended attributes'
        // size; where it gives none, the entry is asked. That, and a folder's identity,
        // stand for the status read the other systems make: the faults a test injects there
        // come here.
        const bool isReparse = found->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
        DWORD tag = isReparse ? found->EaSize : 0;
        const bool isFolder = found->FileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        if (isFolder || (isReparse && tag == 0)) {
            if (const int error = FileSystemFaults::Fail(FileSystemFaults::Call::Status)) {
                entry.kind = Kind::Unreadable;
                entry.error = error;
                return true;
            }
        }
        if (isReparse && tag == 0) {
            DWORD failure = 0;
            const HANDLE link = OpenRelative(listing->handle, wide, FILE_READ_ATTRIBUTES, FILE_OPEN_REPARSE_POINT, &failure);
            EntryInfo info;
            if (link == INVALID_HANDLE_VALUE && (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND))
                continue; // gone since it was listed
            if (link == INVALID_HANDLE_VALUE) {
                entry.kind = Kind::Unreadable;
                entry.error = int(failure);
                return true;
            }
            tag = InfoOf(link, info) ? info.reparseTag : IO_REPARSE_TAG_SYMLINK;
            CloseHandle(link);
        }
        if (IsLink(found->FileAttributes, tag)) {
            // A link to a folder, or to anything else (a file, nothing).
            const HANDLE target = OpenRelative(listing->handle, wide, FILE_READ_ATTRIBUTES, FILE_DIRECTORY_FILE);
            entry.kind = target == INVALID_HANDLE_VALUE ? Kind::File : Kind::FolderLink;
            if (target != INVALID_HANDLE_VALUE)
                CloseHandle(target);
        } else if (!isFolder) {
            entry.kind = Kind::File;
        } else {
            entry.kind = Kind::Folder;
            entry.id = {listing->volume, quint64(found->FileId.QuadPart)};
        }
        return true;
    }
}
