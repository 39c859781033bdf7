#include "platform/Trash.h"

#include "platform/FileSystem.h"
#include "platform/FileSystemFaults.h"
#include "platform/FolderHandle_win.h"
#include "platform/RecycleBin_win.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>

#include <sddl.h>
#include <shlobj.h>

#include <map>
#include <mutex>
#include <vector>

// The Recycle Bin of Windows Vista and later, as Explorer keeps it: each volume has
// X:\$Recycle.Bin\<user's SID>\, and a file recycled there is the pair $R<id><ext> (the file,
// moved) and $I<id><ext> (its record: format 2, below). Explorer lists and restores what
// such a pair holds. The shell's own call (SHFileOperation, IFileOperation) takes a path and
// resolves it again, deletes for good where a volume has no bin, and does not say where a
// file went, so an undo could not find it; here the record is made first (its name, made
// only where free, reserves the id), and then the file is renamed into the bin through a
// handle opened relative to its folder's handle, never replacing anything. A rename cannot
// cross volumes, so a file is never copied; whatever fails, the record goes and the file
// stays where it was.
//
// A restore reads the record, and only when it names the place expected renames the file
// back, without replacing, to the place's folder, reached from the volume's root one real
// folder at a time (no link followed, missing folders made); then the record goes.

using namespace FileSystem;

namespace {

constexpr quint64 RecordVersion = 2;
constexpr int IdLength = 6;
constexpr int IdAttempts = 32;
constexpr qint64 MaxRecord = 64 * 1024;

// A volume's bin, ready for use.
struct Bin {
    FolderHandle folder;
    QByteArray path; // where it is, "/" separated
};

QString UserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return QString();
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> buffer(size);
    QString sid;
    wchar_t* text = nullptr;
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)
        && ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        sid = QString::fromWCharArray(text);
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

// A subfolder made or opened, only when it is a real folder. security: the access list
// (SDDL) of a folder made here; *made: whether it was.
FolderHandle MakeFolder(const FolderHandle& parent, const std::wstring& name, ULONG attributes, const QString& security = QString(),
                        bool* made = nullptr)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!security.isEmpty()
        && !ConvertStringSecurityDescriptorToSecurityDescriptorW(reinterpret_cast<const wchar_t*>(security.utf16()),
                                                                 SDDL_REVISION_1, &descriptor, nullptr))
        return FolderHandle(); // never a bin open to whatever the folder above passes on
    const HANDLE handle = MakeFolderRelative(FolderHandleOf(parent), name, FolderAccess, attributes, nullptr, descriptor, made);
    LocalFree(descriptor);
    if (handle == INVALID_HANDLE_VALUE)
        return FolderHandle();
    EntryInfo info;
    if (!InfoOf(handle, info) || !IsRealFolder(info)) {
        CloseHandle(handle);
        return FolderHandle();
    }
    return AdoptFolderHandle(handle);
}

// The access lists Windows gives the bins it makes. $Recycle.Bin: SYSTEM and the
// administrators in full, everyone else may look in and make a folder of their own there,
// nothing of it passed on. A user's bin, $Recycle.Bin\<SID>: that user, SYSTEM and the
// administrators, nobody else, whatever the volume's top passes on (on a disk shared by
// several users, the others never see what one recycled).
const QString RecycleSecurity = QStringLiteral("D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;;0x1200ad;;;WD)");

QString UserBinSecurity(const QString& sid)
{
    return QStringLiteral("O:%1D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;%1)").arg(sid);
}

// What Explorer finds in a user's bin to show it as the Recycle Bin: UTF-16 with its mark,
// hidden and system, as Windows writes it.
bool WriteBinDesktopIni(const FolderHandle& bin)
{
    const QString text = QStringLiteral("\r\n[.ShellClassInfo]\r\nCLSID={645FF040-5081-101B-9F08-00AA002F954E}\r\n"
                                        "LocalizedResourceName=@%SystemRoot%\\system32\\shell32.dll,-8964\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    UNICODE_STRING name{USHORT(22), USHORT(22), const_cast<wchar_t*>(L"desktop.ini")};
    OBJECT_ATTRIBUTES object;
    InitializeObjectAttributes(&object, &name, OBJ_CASE_INSENSITIVE, FolderHandleOf(bin), nullptr);
    IO_STATUS_BLOCK status{};
    HANDLE file = nullptr;
    if (NtCreateFile(&file, GENERIC_WRITE | SYNCHRONIZE, &object, &status, nullptr,
                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, 0, FILE_CREATE,
                     FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0) < 0)
        return false;
    DWORD written = 0;
    const bool done = WriteFile(file, bytes.constData(), DWORD(bytes.size()), &written, nullptr) && written == DWORD(bytes.size());
    CloseHandle(file);
    return done;
}

// The drive type of the volume an open entry is on: GetDriveTypeW of the folder the
// volume is mounted at (a drive's root, a folder a volume is mounted in, a share), found
// from where the entry is now; else of the volume's GUID root.
UINT DriveTypeOf(HANDLE entry)
{
    for (const DWORD form : {DWORD(VOLUME_NAME_DOS), DWORD(VOLUME_NAME_GUID)}) {
        std::wstring path(MAX_PATH, L'\0');
        DWORD length = GetFinalPathNameByHandleW(entry, path.data(), DWORD(path.size()), form);
        if (length >= path.size()) {
            path.resize(length + 1);
            length = GetFinalPathNameByHandleW(entry, path.data(), DWORD(path.size()), form);
        }
        if (length == 0 || length >= path.size())
            continue;
        path.resize(length);
        std::wstring mountedAt(path.size() + 2, L'\0');
        if (!GetVolumePathNameW(path.c_str(), mountedAt.data(), DWORD(mountedAt.size())))
            continue;
        mountedAt.resize(wcslen(mountedAt.c_str()));
        const UINT type = GetDriveTypeW(mountedAt.c_str());
        if (type != DRIVE_UNKNOWN && type != DRIVE_NO_ROOT_DIR)
            return type;
    }
    return DRIVE_UNKNOWN;
}

// Why Windows keeps no Recycle Bin on the volume of an open folder; empty when it keeps
// one. Asked of the volume itself, not of a path.
QString VolumeProblem(HANDLE folder)
{
    FILE_REMOTE_PROTOCOL_INFO remote{};
    const bool isRemote = GetFileInformationByHandleEx(folder, FileRemoteProtocolInfo, &remote, sizeof remote);
    wchar_t fileSystem[MAX_PATH + 1] = {};
    if (!GetVolumeInformationByHandleW(folder, nullptr, 0, nullptr, nullptr, nullptr, fileSystem, MAX_PATH + 1))
        fileSystem[0] = 0;
    return RecycleBinProblem(DriveTypeOf(folder), QString::fromWCharArray(fileSystem), isRemote);
}

bool IsBinName(QByteArrayView name)
{
    const QString text = QString::fromUtf8(name);
    return text.compare(QLatin1String("$Recycle.Bin"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("RECYCLER"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("RECYCLED"), Qt::CaseInsensitive) == 0;
}

// Windows' own form of a path: backslashes.
std::wstring WindowsPath(const QByteArray& path)
{
    std::wstring wide = WideName(path);
    for (wchar_t& c : wide) {
        if (c == L'/')
            c = L'\\';
    }
    return wide;
}

QByteArray SlashPath(const std::wstring& path)
{
    QByteArray bytes = ByteName(path.data(), path.size());
    bytes.replace('\\', '/');
    return bytes;
}

// The record: version 2, the file's size, when it was recycled (FILETIME), the length of
// the path in characters with its NUL, and the path.
QByteArray Record(const std::wstring& original, qint64 size)
{
    QByteArray bytes;
    const auto put = [&bytes](quint64 value, int count) {
        for (int i = 0; i < count; ++i)
            bytes += char((value >> (8 * i)) & 0xFF);
    };
    FILETIME now;
    GetSystemTimePreciseAsFileTime(&now);
    put(RecordVersion, 8);
    put(quint64(size), 8);
    put((quint64(now.dwHighDateTime) << 32) | now.dwLowDateTime, 8);
    put(quint64(original.size() + 1), 4);
    for (wchar_t c : original)
        put(quint16(c), 2);
    put(0, 2);
    return bytes;
}

// The path a record names; false when it is no record of version 1 or 2.
bool RecordedPath(const QByteArray& bytes, std::wstring& path)
{
    const auto number = [&bytes](qsizetype at, int count) {
        quint64 value = 0;
        for (int i = count - 1; i >= 0; --i)
            value = (value << 8) | quint8(bytes[at + i]);
        return value;
    };
    if (bytes.size() < 24)
        return false;
    const quint64 version = number(0, 8);
    qsizetype at = 24;
    qsizetype chars = 260; // version 1: a fixed field of MAX_PATH characters
    if (version == 2) {
        if (bytes.size() < 28)
            return false;
        chars = qsizetype(number(24, 4));
        at = 28;
    } else if (version != 1) {
        return false;
    }
    if (chars <= 0 || bytes.size() < at + chars * 2)
        return false;
    path.clear();
    for (qsizetype i = 0; i < chars; ++i) {
        const wchar_t c = wchar_t(number(at + i * 2, 2));
        if (c == 0)
            break;
        path += c;
    }
    return !path.empty();
}

bool WriteAll(HANDLE file, const QByteArray& bytes)
{
    DWORD written = 0;
    return WriteFile(file, bytes.constData(), DWORD(bytes.size()), &written, nullptr) && written == DWORD(bytes.size())
        && FlushFileBuffers(file);
}

void RemoveEntry(const FolderHandle& folder, const std::wstring& name)
{
    const HANDLE entry = OpenRelative(FolderHandleOf(folder), name, DELETE, FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT);
    if (entry == INVALID_HANDLE_VALUE)
        return;
    RemoveOpenEntry(entry);
    CloseHandle(entry);
}

// The extension Explorer keeps on both names of the pair: ".jpg" of "photo.jpg".
std::wstring Extension(const std::wstring& name)
{
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos || dot == 0 || name.size() - dot > 32)
        return {};
    return name.substr(dot);
}

std::wstring RandomId()
{
    static const wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::wstring id;
    for (int i = 0; i < IdLength; ++i)
        id += letters[QRandomGenerator::global()->bounded(int(std::size(letters) - 1))];
    return id;
}

// The root of the volume an absolute path is on ("C:/", "//server/share/"), opened, and
// the path's steps below it; closed when the path is no full path or its volume is not there.
FolderHandle OpenVolumeRoot(const QByteArray& fullPath, QList<QByteArray>& steps, QString& reason)
{
    QByteArray path = fullPath;
    path.replace('\\', '/');
    QByteArray root;
    if (path.size() >= 2 && path[1] == ':') {
        root = path.left(2) + '/';
    } else if (path.startsWith("//")) {
        const qsizetype server = path.indexOf('/', 2);
        const qsizetype share = server < 0 ? -1 : path.indexOf('/', server + 1);
        root = share < 0 ? path + '/' : path.left(share + 1);
    } else {
        reason = QStringLiteral("the recorded place is no full path");
        return FolderHandle();
    }
    steps.clear();
    for (const QByteArray& step : path.mid(root.size()).split('/')) {
        if (step.isEmpty() || step == ".")
            continue;
        if (step == "..") {
            reason = QStringLiteral("the recorded place is not plain");
            return FolderHandle();
        }
        steps.append(step);
    }
    FolderHandle folder = FolderHandle::Open(root);
    if (!folder.IsOpen())
        reason = QStringLiteral("the volume of the recorded place is not there");
    return folder;
}

// The folder a restored file goes to: from the root of its volume down, real folders only,
// the missing ones made. blocked: a link or a file stands on the way.
FolderHandle ReachFolder(const QByteArray& folderPath, QString& reason, bool* blocked = nullptr)
{
    if (blocked)
        *blocked = false;
    QList<QByteArray> steps;
    FolderHandle folder = OpenVolumeRoot(folderPath, steps, reason);
    for (const QByteArray& part : steps) {
        if (!folder.IsOpen())
            break;
        EntryId id;
        bool isFolder = false;
        if (folder.EntryInfo(part, id, isFolder)) {
            if (!isFolder) {
                reason = QStringLiteral("a link or a file stands on the way to the recorded place");
                if (blocked)
                    *blocked = true;
                return FolderHandle();
            }
            folder = folder.OpenChild(part, id);
        } else {
            folder = MakeFolder(folder, WideName(part), 0);
        }
        if (!folder.IsOpen()) {
            reason = QStringLiteral("the folder of the recorded place could not be reached");
            return FolderHandle();
        }
    }
    return folder;
}

// Whether the user could make entries in the subfolder name of parent (parent itself when
// name is empty), or make that subfolder: the system is asked for the access, nothing is
// made. A link or a file in its place cannot be used.
bool CouldWriteIn(const FolderHandle& parent, const std::wstring& name, FolderHandle* opened = nullptr)
{
    DWORD error = 0;
    const HANDLE folder = OpenRelative(FolderHandleOf(parent), name, FolderAccess | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY,
                                       FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, &error);
    if (folder == INVALID_HANDLE_VALUE) {
        if (name.empty() || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND))
            return false;
        return CouldWriteIn(parent, std::wstring()); // to be made in parent
    }
    EntryInfo info;
    const bool usable = InfoOf(folder, info) && IsRealFolder(info);
    if (usable && opened)
        *opened = AdoptFolderHandle(folder);
    else
        CloseHandle(folder);
    return usable;
}

} // namespace

struct Trash::State {
    std::mutex lock; // a move at a time, and the questions of the walk between them
    std::function<void()> hook;
    QString sid = UserSid();
    std::map<quint64, Bin> bins;  // by volume
    QList<EntryId> binIds;        // the bins used, never to be cleaned
    std::map<quint64, QString> volumeProblems; // why a volume has no bin, by volume ("": it has)
    QList<QByteArray> changed;    // bins and folders changed: Explorer is told at the end

    // Why the volume of folder has no bin (asked once a volume).
    QString VolumeProblemOf(const FolderHandle& folder)
    {
        const quint64 volume = folder.MountId();
        auto found = volumeProblems.find(volume);
        if (found == volumeProblems.end())
            found = volumeProblems.emplace(volume, VolumeProblem(FolderHandleOf(folder))).first;
        return found->second;
    }

    void Changed(const QByteArray& path)
    {
        if (!path.isEmpty() && !changed.contains(path))
            changed.append(path);
    }
};

Trash::Trash()
    : m_state(std::make_unique<State>())
{
}

Trash::~Trash()
{
    // Explorer's view of the Recycle Bin (a shell folder over every volume's bin) learns of
    // the files added and taken out; its windows on plain folders watch those themselves.
    for (const QByteArray& path : std::as_const(m_state->changed)) {
        const std::wstring wide = WideName(path);
        std::wstring native = wide;
        for (wchar_t& c : native) {
            if (c == L'/')
                c = L'\\';
        }
        SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW, native.c_str(), nullptr);
    }
}

void Trash::SetMoveHook(std::function<void()> hook)
{
    const std::lock_guard lock(m_state->lock);
    m_state->hook = std::move(hook);
}

bool Trash::IsTrashFolder(const EntryId& id, QByteArrayView name, bool atMountTop) const
{
    const std::lock_guard lock(m_state->lock);
    return (atMountTop && IsBinName(name)) || m_state->binIds.contains(id);
}

bool Trash::MoveToTrash(const QString& path, QString* failure)
{
    QByteArray name;
    const QByteArray bytes = FileSystem::EncodeName(path);
    const FolderHandle folder = FolderHandle::OpenContaining(bytes, name);
    if (name.isEmpty() || !folder.IsOpen()) {
        if (failure)
            *failure = ErrorText(name.isEmpty() ? ERROR_INVALID_NAME : ERROR_PATH_NOT_FOUND);
        return false;
    }
    return MoveToTrash(folder, name, bytes, nullptr, failure);
}

bool Trash::MoveToTrash(const FolderHandle& folder, const QByteArray& name, const QByteArray& path, TrashedEntry* placed,
                        QString* failure)
{
    QString reason;
    const auto failed = [&] {
        if (failure)
            *failure = reason;
        return false;
    };
    const std::lock_guard lock(m_state->lock);
    try {
        if (!folder.IsOpen() || name.isEmpty() || name.contains('\0') || name.contains('/') || name.contains('\\')) {
            reason = ErrorText(ERROR_INVALID_NAME);
            return failed();
        }
        Q_UNUSED(path); // the record names where the file really is: its folder's real path
        // The entry itself, held open from here on: what is looked at is what moves.
        DWORD error = 0;
        const std::wstring wideName = WideName(name);
        const HANDLE entry = OpenRelative(FolderHandleOf(folder), wideName, DELETE | FILE_READ_ATTRIBUTES,
                                          FILE_OPEN_REPARSE_POINT, &error);
        if (entry == INVALID_HANDLE_VALUE) {
            reason = ErrorText(int(error));
            return failed();
        }
        struct Closer {
            HANDLE handle;
            ~Closer() { CloseHandle(handle); }
        } closer{entry};
        EntryInfo info;
        if (!InfoOf(entry, info)) {
            reason = ErrorText(int(GetLastError()));
            return failed();
        }
        if (IsRealFolder(info)) {
            reason = QStringLiteral("a folder, not a file");
            return failed();
        }

        // The bin of the entry's volume.
        auto found = m_state->bins.find(info.volume);
        if (found == m_state->bins.end() || !found->second.folder.IsOpen()) {
            if (m_state->sid.isEmpty()) {
                reason = QStringLiteral("the user's SID is unknown");
                return failed();
            }
            // Only where Windows keeps a bin itself: elsewhere one made here would hide the
            // files where no Recycle Bin shows them.
            reason = m_state->VolumeProblemOf(folder);
            if (!reason.isEmpty())
                return failed();
            Bin bin;
            const FolderHandle top = folder.MountTop();
            const FolderHandle recycle = MakeFolder(top, L"$Recycle.Bin", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
                                                    RecycleSecurity);
            bool made = false;
            bin.folder = MakeFolder(recycle, m_state->sid.toStdWString(), 0, UserBinSecurity(m_state->sid), &made);
            bin.path = bin.folder.RealPath();
            if (!bin.folder.IsOpen() || bin.path.isEmpty()) {
                reason = QStringLiteral("the volume has no Recycle Bin that can be written");
                return failed();
            }
            if (made)
                WriteBinDesktopIni(bin.folder); // without it Explorer still lists the bin's files
            m_state->binIds.append(recycle.Id());
            m_state->binIds.append(bin.folder.Id());
            found = m_state->bins.insert_or_assign(info.volume, std::move(bin)).first;
        }
        const Bin& bin = found->second;

        const QByteArray here = folder.RealPath();
        if (here.isEmpty()) {
            reason = QStringLiteral("the file's folder has no path now");
            return failed();
        }
        const QByteArray original = here + (here.endsWith('/') ? "" : "/") + name;
        const QByteArray record = Record(WindowsPath(original), info.size);
        const std::wstring extension = Extension(wideName);
        for (int attempt = 0; attempt < IdAttempts; ++attempt) {
            const std::wstring id = RandomId() + extension;
            const std::wstring infoName = L"$I" + id;
            const std::wstring fileName = L"$R" + id;
            // The record first, made only where its name is free.
            UNICODE_STRING text{USHORT(infoName.size() * 2), USHORT(infoName.size() * 2), const_cast<wchar_t*>(infoName.c_str())};
            OBJECT_ATTRIBUTES object;
            InitializeObjectAttributes(&object, &text, OBJ_CASE_INSENSITIVE, FolderHandleOf(bin.folder), nullptr);
            IO_STATUS_BLOCK status{};
            HANDLE recordFile = nullptr;
            const NTSTATUS made = NtCreateFile(&recordFile, GENERIC_WRITE | SYNCHRONIZE, &object, &status, nullptr,
                                               FILE_ATTRIBUTE_NORMAL, 0, FILE_CREATE,
                                               FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
            if (made < 0) {
                const DWORD madeError = RtlNtStatusToDosError(made);
                if (madeError == ERROR_FILE_EXISTS || madeError == ERROR_ALREADY_EXISTS)
                    continue;
                reason = ErrorText(int(madeError));
                return failed();
            }
            const bool written = WriteAll(recordFile, record);
            const DWORD writeError = GetLastError();
            CloseHandle(recordFile);
            if (!written) {
                RemoveEntry(bin.folder, infoName);
                reason = ErrorText(int(writeError));
                return failed();
            }
            if (m_state->hook)
                m_state->hook();
            error = RenameOpenEntry(entry, FolderHandleOf(bin.folder), fileName);
            if (error != 0) {
                RemoveEntry(bin.folder, infoName);
                if (error == ERROR_ALREADY_EXISTS)
                    continue; // a file of that id without its record: another id
                reason = ErrorText(int(error));
                return failed();
            }
            if (placed)
                *placed = {bin.path, ByteName(fileName.data(), fileName.size()), original};
            m_state->Changed(bin.path);
            return true;
        }
        reason = ErrorText(ERROR_FILE_EXISTS);
        return failed();
    } catch (...) {
        reason = QStringLiteral("out of memory");
        return failed();
    }
}

bool Trash::CanTrashFrom(const FolderHandle& folder, QString& reason)
{
    const std::lock_guard lock(m_state->lock);
    const auto found = m_state->bins.find(folder.MountId());
    if (found != m_state->bins.end() && found->second.folder.IsOpen())
        return true;
    reason = m_state->VolumeProblemOf(folder);
    if (!reason.isEmpty())
        return false;
    if (m_state->sid.isEmpty()) {
        reason = QStringLiteral("the user's SID is unknown");
        return false;
    }
    // X:\$Recycle.Bin\<SID>, as it is or as the first move would make it.
    const FolderHandle top = folder.MountTop();
    FolderHandle recycle;
    if (top.IsOpen() && CouldWriteIn(top, L"$Recycle.Bin", &recycle)
        && (!recycle.IsOpen() || CouldWriteIn(recycle, m_state->sid.toStdWString())))
        return true;
    reason = QStringLiteral("the volume has no Recycle Bin that can be written");
    return false;
}

RestoreResult Trash::RestoreFolder(const QByteArray& path, uint mode, bool& made, QString& reason)
{
    // Windows has no mode bits: the folder takes the security its parent passes on, as
    // Explorer's restore gives it, and the attributes it had (FolderHandle::Mode).
    const ULONG attributes = ULONG(mode)
        & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE
           | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    made = false;
    reason.clear();
    try {
        QByteArray slashed = path;
        slashed.replace('\\', '/');
        while (slashed.endsWith('/'))
            slashed.chop(1);
        const qsizetype slash = slashed.lastIndexOf('/');
        const QByteArray base = slashed.mid(slash + 1);
        if (slash < 0 || base.isEmpty() || base == "." || base == ".." || base.contains(':') || slashed.contains('\0')) {
            reason = QStringLiteral("not a place a folder can be made");
            return RestoreResult::OtherRecord;
        }
        bool blocked = false;
        const FolderHandle parent = ReachFolder(slashed.left(slash + 1), reason, &blocked);
        if (!parent.IsOpen())
            return blocked ? RestoreResult::PlaceTaken : RestoreResult::Failed;
        EntryId id;
        bool isFolder = false;
        const bool there = parent.EntryInfo(base, id, isFolder);
        if (there && !isFolder) {
            reason = QStringLiteral("something else is there now");
            return RestoreResult::PlaceTaken;
        }
        if (there)
            return RestoreResult::Restored; // there already: as it is
        DWORD error = 0;
        const HANDLE folder = MakeFolderRelative(FolderHandleOf(parent), WideName(base), FolderAccess, attributes, &error);
        if (folder == INVALID_HANDLE_VALUE) {
            reason = ErrorText(int(error));
            return RestoreResult::Failed;
        }
        EntryInfo info;
        const bool real = InfoOf(folder, info) && IsRealFolder(info);
        CloseHandle(folder);
        if (!real) {
            reason = QStringLiteral("something else is there now");
            return RestoreResult::PlaceTaken;
        }
        made = true;
        return RestoreResult::Restored;
    } catch (...) {
        reason = QStringLiteral("out of memory");
        return RestoreResult::Failed;
    }
}

bool Trash::IsInPlace(const QByteArray& path)
{
    QString reason;
    QList<QByteArray> steps;
    FolderHandle here = OpenVolumeRoot(path, steps, reason);
    for (qsizetype i = 0; i < steps.size() && here.IsOpen(); ++i) {
        EntryId id;
        bool isFolder = false;
        if (!here.EntryInfo(steps.at(i), id, isFolder))
            return false;
        if (i + 1 == steps.size())
            return true;
        if (!isFolder)
            return false;
        here = here.OpenChild(steps.at(i), id);
    }
    return false;
}

RestoreResult Trash::Restore(const TrashedEntry& entry, QString& reason)
{
    try {
        reason.clear();
        if (!entry.name.startsWith("$R") || entry.name.contains('/') || entry.name.contains('\\')) {
            reason = QStringLiteral("not a Recycle Bin entry");
            return RestoreResult::NotInTrash;
        }
        const FolderHandle bin = FolderHandle::Open(entry.trashFolder);
        if (!bin.IsOpen()) {
            reason = QStringLiteral("the Recycle Bin folder is gone");
            return RestoreResult::NotInTrash;
        }
        const std::wstring fileName = WideName(entry.name);
        const std::wstring infoName = L"$I" + fileName.substr(2);

        DWORD error = 0;
        const HANDLE recordFile = OpenRelative(FolderHandleOf(bin), infoName, GENERIC_READ,
                                               FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT, &error);
        if (recordFile == INVALID_HANDLE_VALUE) {
            reason = ErrorText(int(error));
            return error == ERROR_FILE_NOT_FOUND ? RestoreResult::NotInTrash : RestoreResult::Failed;
        }
        QByteArray record(MaxRecord, Qt::Uninitialized);
        DWORD read = 0;
        const bool gotRecord = ReadFile(recordFile, record.data(), DWORD(record.size()), &read, nullptr);
        CloseHandle(recordFile);
        record.truncate(gotRecord ? qsizetype(read) : 0);
        std::wstring recorded;
        if (!RecordedPath(record, recorded)) {
            reason = QStringLiteral("the record cannot be read");
            return RestoreResult::OtherRecord;
        }
        QByteArray expected = entry.original;
        expected.replace('\\', '/');
        if (QString::fromUtf8(SlashPath(recorded)).compare(QString::fromUtf8(expected), Qt::CaseInsensitive) != 0) {
            reason = QStringLiteral("the Recycle Bin's record names another place");
            return RestoreResult::OtherRecord;
        }

        const HANDLE file = OpenRelative(FolderHandleOf(bin), fileName, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN_REPARSE_POINT, &error);
        if (file == INVALID_HANDLE_VALUE) {
            reason = ErrorText(int(error));
            return error == ERROR_FILE_NOT_FOUND ? RestoreResult::NotInTrash : RestoreResult::Failed;
        }
        struct Closer {
            HANDLE handle;
            ~Closer() { CloseHandle(handle); }
        } closer{file};

        const qsizetype slash = expected.lastIndexOf('/');
        const QByteArray name = expected.mid(slash + 1);
        if (slash < 0 || name.isEmpty()) {
            reason = QStringLiteral("the recorded place names no file");
            return RestoreResult::Failed;
        }
        const FolderHandle place = ReachFolder(expected.left(slash), reason);
        if (!place.IsOpen())
            return RestoreResult::Failed;
        error = DWORD(FileSystemFaults::Fail(FileSystemFaults::Call::Restore));
        if (error == 0)
            error = RenameOpenEntry(file, FolderHandleOf(place), WideName(name));
        if (error == ERROR_ALREADY_EXISTS) {
            reason = ErrorText(int(error));
            return RestoreResult::PlaceTaken;
        }
        if (error != 0) {
            reason = ErrorText(int(error));
            return RestoreResult::Failed;
        }
        RemoveEntry(bin, infoName);
        {
            const std::lock_guard lock(m_state->lock);
            m_state->Changed(entry.trashFolder);
        }
        return RestoreResult::Restored;
    } catch (...) {
        reason = QStringLiteral("out of memory");
        return RestoreResult::Failed;
    }
}

// The bin's $I records are not searched yet: a killed run's last unrecorded moves stay in
// the bin, where Explorer restores them.
QList<TrashedEntry> Trash::FindTrashed(const QList<QByteArray>&, const QList<QByteArray>&, qint64, qint64)
{
    return {};
}
