/*
 * Reads, appends, locks, replaces, creates and removes one disk file through handles opened
 * relative to its folder. Open splits the path, keeps the folder and name, checks what the name
 * is, and opens the file if there is one; the other methods work on that state, so Open comes
 * first. A missing file still counts as a successful Open: Exists is then false and Create can
 * fill the name. Replace and Create both write a temporary file beside the target and rename it
 * into place, and Replace rewrites the old file where it lies when that is denied. The free
 * functions share the same checks but hand a read-only handle to a QFile instead.
 */
#include "platform/RegularFile.h"

#include "platform/FileSystem.h"
#include "platform/FolderHandle_win.h"

#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <io.h>

// The Windows side: the folder is opened once and every file in it by a handle relative to
// it (NtCreateFile with a root directory). A regular file is a disk file that is no folder;
// whatever else a name leads to (a pipe, a console, a device) is refused without a read.
// Windows keeps no owner or mode bits to carry over: a replacement takes the old file's
// attributes, and the file's security is inherited from the folder as any new file's is.

using namespace FileSystem;

namespace {

// Spent only on names that are already taken; any other failure ends the search at once.
constexpr int TemporaryAttempts = 100;
// Makes the open itself fail on a folder. The first look in Open leaves it out, so that a folder
// can be recognised there.
constexpr ULONG FileOptions = FILE_NON_DIRECTORY_FILE;

QString NotRegular()
{
    return QStringLiteral("not a regular file");
}

// The handle type is asked first, so a pipe or console is turned down before its entry information
// is queried. If that information can't be had, the file counts as not regular.
bool IsRegular(HANDLE file)
{
    EntryInfo info;
    return GetFileType(file) == FILE_TYPE_DISK && InfoOf(file, info) && !(info.attributes & FILE_ATTRIBUTE_DIRECTORY)
        && !IsLink(info.attributes, info.reparseTag);
}

bool WriteAll(HANDLE file, const char* data, qint64 size, qint64 offset)
{
    while (size > 0) {
        // The position goes with each call, split into two 32-bit halves: offset 5368709120 (5
        // GiB) becomes OffsetHigh 1 and Offset 1073741824.
        OVERLAPPED at{};
        at.Offset = DWORD(quint64(offset) & 0xFFFFFFFF);
        at.OffsetHigh = DWORD(quint64(offset) >> 32);
        DWORD written = 0;
        // WriteFile takes a 32-bit count, so at most 1 GiB goes out per call; 2.5 GiB takes at
        // least three rounds.
        const DWORD chunk = DWORD(qMin<qint64>(size, 1 << 30));
        if (!WriteFile(file, data, chunk, &written, &at))
            return false;
        // A success that wrote nothing would loop forever. An error code is set because callers
        // take the reason from GetLastError.
        if (written == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        data += written;
        size -= written;
        offset += written;
    }
    return true;
}

// Cuts or extends the file without regard to any file position. On failure the cause is left in
// GetLastError.
bool SetSize(HANDLE file, qint64 size)
{
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = size;
    return SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end);
}

// Gives -1 on failure, which no real size equals, so a comparison with an expected size fails too.
qint64 SizeOf(HANDLE file)
{
    LARGE_INTEGER size{};
    return GetFileSizeEx(file, &size) ? size.QuadPart : -1;
}

// A file whose information can't be read counts as a placeholder, so doubt leads to a refusal and
// not to a download.
bool IsPlaceholder(HANDLE file)
{
    EntryInfo info;
    return !InfoOf(file, info) || (info.attributes & PlaceholderAttributes);
}

// Opens a regular file for reading; a link in its place is followed. A cloud file whose
// contents are not on the disk is refused before anything is read (a read downloads it):
// looked at first as the entry itself, which no cloud provider acts on, and once more
// where a link led.
HANDLE OpenForReading(HANDLE folder, const std::wstring& name)
{
    const HANDLE look = OpenRelative(folder, name, FILE_READ_ATTRIBUTES, FileOptions | FILE_OPEN_REPARSE_POINT);
    if (look == INVALID_HANDLE_VALUE)
        return look;
    const bool placeholder = IsPlaceholder(look);
    CloseHandle(look);
    if (placeholder)
        return INVALID_HANDLE_VALUE;
    // Without FILE_OPEN_REPARSE_POINT a link is followed here, so this handle may be on another
    // file than the look was. That is why both checks run again on it.
    const HANDLE file = OpenRelative(folder, name, GENERIC_READ, FileOptions);
    if (file == INVALID_HANDLE_VALUE || (IsRegular(file) && !IsPlaceholder(file)))
        return file;
    CloseHandle(file);
    return INVALID_HANDLE_VALUE;
}

// Ownership passes from the handle to the descriptor and then to the QFile. Each failure closes
// only the outermost owner, since closing that one closes what it wraps; the caller never closes
// the handle itself.
bool TakeOver(HANDLE handle, QFile& file)
{
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const int fd = _open_osfhandle(intptr_t(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return false;
    }
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    if (file.isOpen())
        file.close();
    else
        _close(fd);
    return false;
}

} // namespace

bool OpenRegularFile(const QString& path, QFile& file)
{
    QByteArray name;
    const FolderHandle folder = FolderHandle::OpenContaining(FileSystem::EncodeName(path), name);
    return !name.isEmpty() && OpenRegularFile(folder, name, file);
}

bool OpenRegularFile(const FolderHandle& folder, const QByteArray& name, QFile& file)
{
    const HANDLE root = FolderHandleOf(folder);
    // The overload that takes a path ends here as well, so these checks hold for both.
    if (root == INVALID_HANDLE_VALUE || name.isEmpty() || name.contains('\0'))
        return false;
    return TakeOver(OpenForReading(root, WideName(name)), file);
}

// What Open found. A folder that is open while file is invalid means the name was free or a link
// led nowhere.
struct RegularFile::State {
    FolderHandle folder;
    HANDLE file = INVALID_HANDLE_VALUE;
    std::wstring name;
    // Size and attributes are taken once, in Open; Append and the replacing methods don't update
    // them.
    qint64 size = 0;
    DWORD attributes = 0;
    bool append = false;
    // Set only when the name is a link whose target is missing, not for each link that was
    // followed.
    bool throughLink = false;
};

RegularFile::RegularFile()
    : m_state(std::make_unique<State>())
{
}

RegularFile::~RegularFile()
{
    Close();
}

bool RegularFile::Exists() const
{
    return m_state->file != INVALID_HANDLE_VALUE;
}

qint64 RegularFile::Size() const
{
    return m_state->size;
}

// May be called repeatedly, and puts all fields back to their defaults so that the object can be
// opened again.
void RegularFile::Close()
{
    if (m_state->file != INVALID_HANDLE_VALUE)
        CloseHandle(m_state->file);
    m_state->file = INVALID_HANDLE_VALUE;
    m_state->folder.Close();
    m_state->name.clear();
    m_state->size = 0;
    m_state->attributes = 0;
    m_state->append = false;
    m_state->throughLink = false;
}

// True means the name could be settled, not that a file exists: ask Exists afterwards. On false,
// reason holds the cause.
bool RegularFile::Open(const QString& path, Links links, Mode mode, QString& reason)
{
    Close();
    QByteArray name;
    m_state->folder = FolderHandle::OpenContaining(FileSystem::EncodeName(path), name);
    if (name.isEmpty()) {
        reason = name.isEmpty() && !path.isEmpty() ? NotRegular() : ErrorText(ERROR_FILE_NOT_FOUND);
        return false;
    }
    if (!m_state->folder.IsOpen()) {
        reason = ErrorText(ERROR_PATH_NOT_FOUND);
        return false;
    }
    const HANDLE folder = FolderHandleOf(m_state->folder);
    m_state->name = WideName(name);
    m_state->append = mode == Mode::Append;

    // What the name is, the entry itself (a link as the link).
    DWORD error = 0;
    // Folders are let through on purpose, so they get their own reason below instead of a system
    // error.
    HANDLE look = OpenRelative(folder, m_state->name, FILE_READ_ATTRIBUTES, FILE_OPEN_REPARSE_POINT, &error);
    if (look == INVALID_HANDLE_VALUE) {
        if (error == ERROR_FILE_NOT_FOUND)
            return true; // free
        reason = ErrorText(int(error));
        return false;
    }
    EntryInfo info;
    const bool known = InfoOf(look, info);
    CloseHandle(look);
    if (!known) {
        reason = ErrorText(int(GetLastError()));
        return false;
    }
    bool throughLink = false;
    if (IsLink(info.attributes, info.reparseTag)) {
        if (links == Links::Refuse) {
            reason = QStringLiteral("symbolic link");
            return false;
        }
        throughLink = true;
    }
    // A link to a folder can carry the folder attribute itself. It is left to the open below,
    // where FileOptions refuses a folder.
    if (!throughLink && (info.attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        reason = NotRegular();
        return false;
    }
    const bool writing = mode != Mode::Read;
    if (writing && (info.attributes & FILE_ATTRIBUTE_READONLY)) {
        reason = QStringLiteral("read-only file");
        return false;
    }
    const ACCESS_MASK access = GENERIC_READ | (writing ? GENERIC_WRITE : 0);
    // When the look found no link, the entry is again opened as itself: a link put there in the
    // meantime is then not followed, and IsRegular refuses it.
    m_state->file = OpenRelative(folder, m_state->name, access, FileOptions | (throughLink ? 0 : FILE_OPEN_REPARSE_POINT), &error);
    if (m_state->file == INVALID_HANDLE_VALUE) {
        if (throughLink && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
            m_state->throughLink = true; // a link to a missing file: missing, and never made through the link
            return true;
        }
        reason = ErrorText(int(error));
        return false;
    }
    if (!IsRegular(m_state->file)) {
        CloseHandle(m_state->file);
        m_state->file = INVALID_HANDLE_VALUE;
        reason = NotRegular();
        return false;
    }
    // Taken from the open handle and not from the look, so behind a link these are the target's
    // values.
    EntryInfo opened;
    InfoOf(m_state->file, opened);
    m_state->size = opened.size;
    m_state->attributes = opened.attributes;
    return true;
}

// Reaching the end early is a success with fewer bytes: in a 10-byte file, offset 6 and count 8
// give 4 bytes. On failure bytes is left empty.
bool RegularFile::ReadAt(qint64 offset, qint64 count, QByteArray& bytes, QString& reason) const
{
    bytes.resize(count);
    qint64 done = 0;
    while (done < count) {
        OVERLAPPED at{};
        at.Offset = DWORD(quint64(offset + done) & 0xFFFFFFFF);
        at.OffsetHigh = DWORD(quint64(offset + done) >> 32);
        DWORD read = 0;
        if (!ReadFile(m_state->file, bytes.data() + done, DWORD(qMin<qint64>(count - done, 1 << 30)), &read, &at)) {
            const DWORD error = GetLastError();
            // A read at an explicit offset reports the end of the file as this error, not as a
            // success with zero bytes.
            if (error == ERROR_HANDLE_EOF)
                break;
            reason = ErrorText(int(error));
            bytes.clear();
            return false;
        }
        if (read == 0)
            break;
        done += read;
    }
    bytes.truncate(done);
    return true;
}

// Reads no further than the size seen by Open, so bytes appended since then are not included.
bool RegularFile::ReadAll(QByteArray& bytes, QString& reason) const
{
    return ReadAt(0, Size(), bytes, reason);
}

bool RegularFile::Append(const QByteArray& bytes, QString& reason, bool sync)
{
    // The end is asked afresh, as the stored size may be out of date. It is both the place to
    // write and the size to go back to on failure.
    const qint64 size = SizeOf(m_state->file);
    if (size < 0) {
        reason = ErrorText(int(GetLastError()));
        return false;
    }
    if (!WriteAll(m_state->file, bytes.constData(), bytes.size(), size) || (sync && !FlushFileBuffers(m_state->file))) {
        // Kept before SetSize, which may overwrite the last error.
        const DWORD error = GetLastError();
        SetSize(m_state->file, size); // no part of bytes stays behind
        reason = ErrorText(int(error));
        return false;
    }
    return true;
}

bool RegularFile::Sync(QString& reason)
{
    if (FlushFileBuffers(m_state->file))
        return true;
    reason = ErrorText(int(GetLastError()));
    return false;
}

RegularFile::LockResult RegularFile::Lock(bool wait, QString& reason)
{
    // One byte far past any data: a lock on Windows keeps other programs from the bytes it
    // covers, and readers must still read the file.
    OVERLAPPED place{};
    place.Offset = 0xFFFFFFFFu;
    place.OffsetHigh = 0x7FFFFFFFu;
    // The two halves make offset 2^63 - 1, and the lock covers that single byte. It belongs to
    // this handle, so Close gives it up.
    if (LockFileEx(m_state->file, LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY), 0, 1, 0, &place))
        return LockResult::Locked;
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
        return LockResult::HeldElsewhere;
    reason = ErrorText(int(error));
    return LockResult::Failed;
}

bool RegularFile::Remove(QString& reason)
{
    // Name and folder are taken out first because Close clears them. Close must come before the
    // deletion so that our own handle doesn't stand in its way; the object ends up closed even if
    // the deletion fails.
    const QByteArray name = ByteName(m_state->name.data(), m_state->name.size());
    const FolderHandle folder = std::move(m_state->folder);
    Close();
    const int error = folder.DeleteFile(name);
    if (error)
        reason = ErrorText(error);
    return error == 0;
}

// After a success by renaming, m_state->file is still on the old file; the new contents are
// reached only by another Open. If current is given, it must hold the file's present bytes, as the
// rewrite in place compares with it and restores from it.
bool RegularFile::Replace(const QByteArray& bytes, QString& reason, const QByteArray* current)
{
    QByteArray temporary;
    const int made = CreateTemporary(0, temporary);
    if (made < 0) {
        if (GetLastError() == ERROR_ACCESS_DENIED) // a folder that takes no new file
            return ReplaceInPlace(bytes, reason, current);
        reason = ErrorText(int(GetLastError()));
        return false;
    }
    const HANDLE file = reinterpret_cast<HANDLE>(intptr_t(made));
    DWORD error = 0;
    // Flushed before the rename, so the name doesn't come to stand for contents that are still
    // only in memory.
    if (!WriteAll(file, bytes.constData(), bytes.size(), 0) || !FlushFileBuffers(file))
        error = GetLastError();
    FILE_BASIC_INFO basic{};
    // Only these three bits carry over: 0x822 becomes 0x22, hidden and archive. The times stay
    // zero, which leaves them unchanged, and a failure here doesn't stop the replacement.
    basic.FileAttributes = m_state->attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    if (!error && basic.FileAttributes)
        SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
    if (!error) {
        // Renamed over the file through the temporary file's handle, relative to the folder.
        error = RenameOpenEntry(file, FolderHandleOf(m_state->folder), m_state->name, true);
    }
    if (error) {
        // The temporary file is removed through its handle, so this must precede CloseHandle, and
        // both precede the rewrite in place.
        RemoveOpenEntry(file);
        CloseHandle(file);
        if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
            return ReplaceInPlace(bytes, reason, current); // the old file is held open by another
        reason = ErrorText(int(error));
        return false;
    }
    CloseHandle(file);
    return true;
}

// Writes only from the first difference on. With "abcdef" replaced by "abXY", same is 2, "XY" goes
// to offset 2 and the file is cut to 4 bytes; should that fail, "cdef" goes back to offset 2 and
// the size to 6.
bool RegularFile::ReplaceInPlace(const QByteArray& bytes, QString& reason, const QByteArray* given)
{
    QByteArray read;
    if (!given && !ReadAll(read, reason))
        return false;
    const QByteArray& current = given ? *given : read;
    if (SizeOf(m_state->file) != current.size()) {
        reason = QStringLiteral("the file changed while it was being saved");
        return false;
    }
    const qsizetype common = qMin(current.size(), bytes.size());
    qsizetype same = 0;
    while (same < common && current[same] == bytes[same])
        ++same;
    if (bytes.size() > current.size() && !SetSize(m_state->file, bytes.size())) {
        // Room first: a full disk refuses here, before anything changed.
        const DWORD error = GetLastError();
        SetSize(m_state->file, current.size());
        reason = ErrorText(int(error));
        return false;
    }
    DWORD error = 0;
    // The first step that fails skips the rest, so GetLastError still belongs to it. The cut comes
    // after the write, so a failed write leaves the old length.
    if (!WriteAll(m_state->file, bytes.constData() + same, bytes.size() - same, same)
        || (bytes.size() < current.size() && !SetSize(m_state->file, bytes.size())) || !FlushFileBuffers(m_state->file))
        error = GetLastError();
    if (error) {
        // Puts the old tail and length back as far as possible; the reason reported is that of the
        // first failure.
        WriteAll(m_state->file, current.constData() + same, current.size() - same, same);
        SetSize(m_state->file, current.size());
        reason = ErrorText(int(error));
        return false;
    }
    return true;
}

// Meant for a name that Open found free. The object doesn't take over the new file: Exists stays
// false until another Open.
bool RegularFile::Create(const QByteArray& bytes, QString& reason)
{
    if (m_state->throughLink) {
        reason = QStringLiteral("symbolic link to a missing file");
        return false;
    }
    QByteArray temporary;
    const int made = CreateTemporary(0, temporary);
    if (made < 0) {
        reason = ErrorText(int(GetLastError()));
        return false;
    }
    const HANDLE file = reinterpret_cast<HANDLE>(intptr_t(made));
    DWORD error = 0;
    if (!WriteAll(file, bytes.constData(), bytes.size(), 0) || !FlushFileBuffers(file))
        error = GetLastError();
    // Called without the true that Replace passes, since a file that took the name after Open is
    // not to be overwritten.
    if (!error)
        error = RenameOpenEntry(file, FolderHandleOf(m_state->folder), m_state->name);
    if (error) {
        RemoveOpenEntry(file);
        CloseHandle(file);
        reason = ErrorText(int(error));
        return false;
    }
    CloseHandle(file);
    return true;
}

// A new file named after the file and a random suffix, made only where the name is free;
// its handle (with the access to write, rename and remove it) as an int.
int RegularFile::CreateTemporary(unsigned, QByteArray& name) const
{
    // One case is enough, as names are matched without regard to case. The size less one leaves
    // out the closing zero, so the index runs from 0 to 35.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const HANDLE folder = FolderHandleOf(m_state->folder);
    for (int attempt = 0; attempt < TemporaryAttempts; ++attempt) {
        std::wstring wide = m_state->name + L'.';
        for (int i = 0; i < 6; ++i)
            wide += wchar_t(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
        // Both lengths count bytes, not characters: "a.txt" with a dot and six letters is 12
        // characters, so 24.
        UNICODE_STRING text{USHORT(wide.size() * sizeof(wchar_t)), USHORT(wide.size() * sizeof(wchar_t)), wide.data()};
        OBJECT_ATTRIBUTES attributes;
        InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
        IO_STATUS_BLOCK status{};
        HANDLE file = nullptr;
        // FILE_CREATE fails if the name exists, which makes the check and the creation one step.
        // DELETE access is what later allows renaming or removing through this handle, and others
        // may read or delete the file but not write to it.
        const NTSTATUS result = NtCreateFile(&file, GENERIC_READ | GENERIC_WRITE | DELETE | SYNCHRONIZE, &attributes, &status,
                                             nullptr, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_CREATE,
                                             FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
        if (result >= 0) {
            name = ByteName(wide.data(), wide.size());
            // Windows handles carry only 32 significant bits, so the callers' cast back through
            // intptr_t restores the same handle.
            return int(intptr_t(file));
        }
        const DWORD error = RtlNtStatusToDosError(result);
        // Only a taken name is worth another suffix. Other errors go to the last error, where
        // Replace looks for ERROR_ACCESS_DENIED to choose the rewrite in place.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            SetLastError(error);
            return -1;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return -1;
}

QString RegularFile::ErrorText(int error)
{
    return FileSystem::ErrorText(error);
}
