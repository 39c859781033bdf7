/*
 * Wraps the Win32 calls for links, attributes, access lists and held handles behind Qt types.
 * Paths pass through Native first, except pipe names, which get their own prefix. Failures come
 * back as values (an error number, false, an empty string), and the two handle classes tell theirs
 * through isOpen.
 */
#include "WindowsFiles.h"

#include <QDir>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

namespace WindowsFiles {

namespace {

std::wstring Native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

unsigned long MakeFolderLink(const QString& link, const QString& target)
{
    // The unprivileged flag lets this work without administrator rights when Windows is in
    // developer mode.
    return CreateSymbolicLinkW(Native(link).c_str(), Native(target).c_str(),
                               SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)
        ? 0 : GetLastError();
}

bool SetReadOnly(const QString& path, bool readOnly)
{
    // The call replaces the whole attribute set: either value of readOnly also clears hidden and
    // system. SetHidden, SetSystem and SetHiddenSystem likewise clear read-only.
    return SetFileAttributesW(Native(path).c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
}

bool SetHiddenSystem(const QString& path)
{
    return SetFileAttributesW(Native(path).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

bool SetHidden(const QString& path)
{
    return SetFileAttributesW(Native(path).c_str(), FILE_ATTRIBUTE_HIDDEN);
}

bool SetSystem(const QString& path)
{
    return SetFileAttributesW(Native(path).c_str(), FILE_ATTRIBUTE_SYSTEM);
}

unsigned long Attributes(const QString& path)
{
    return GetFileAttributesW(Native(path).c_str());
}

QString AccessList(const QString& path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // On success the system allocates descriptor, which must be released with LocalFree, as must
    // the text made from it below.
    if (GetNamedSecurityInfoW(Native(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return QString();
    wchar_t* text = nullptr;
    QString sddl;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                             nullptr)) {
        sddl = QString::fromWCharArray(text);
        LocalFree(text);
    }
    LocalFree(descriptor);
    return sddl;
}

QString UserSid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return QString();
    // Holds the TOKEN_USER and the SID its pointer refers to, at most 68 bytes, so the buffer must
    // outlive the conversion to text.
    char buffer[256];
    DWORD size = 0;
    QString sid;
    wchar_t* text = nullptr;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)
        && ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
        sid = QString::fromWCharArray(text);
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

bool RunningUnderWine()
{
    // GetModuleHandleW adds no reference to the module, so there is nothing to release.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

HeldOpen::HeldOpen(const QString& path)
    : m_handle(CreateFileW(Native(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr))
{
}

HeldOpen::~HeldOpen()
{
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null, and such a value must not be
    // closed.
    if (isOpen())
        CloseHandle(m_handle);
}

bool HeldOpen::isOpen() const
{
    return m_handle != INVALID_HANDLE_VALUE;
}

namespace {

// Gives INVALID_HANDLE_VALUE on either failure, so ClosedPipe needs only one test in isOpen.
void* MakeClosedPipe(const QString& name)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // "D:P" is an access list that is present but has no entries, which refuses everyone. A
    // missing list would do the opposite and let everyone in.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P", SDDL_REVISION_1, &descriptor, nullptr))
        return INVALID_HANDLE_VALUE;
    SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
    const std::wstring path = (QStringLiteral("\\\\.\\pipe\\") + name).toStdWString();
    const HANDLE pipe = CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE,
                                         PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, &security);
    // The pipe keeps its own copy of the security settings, so the descriptor can go once the call
    // returns.
    LocalFree(descriptor);
    return pipe;
}

} // namespace

ClosedPipe::ClosedPipe(const QString& name)
    : m_handle(MakeClosedPipe(name))
{
}

ClosedPipe::~ClosedPipe()
{
    // Closing the only handle held here removes the pipe, so its name is taken only while the
    // object lives.
    if (isOpen())
        CloseHandle(m_handle);
}

bool ClosedPipe::isOpen() const
{
    return m_handle != INVALID_HANDLE_VALUE;
}

} // namespace WindowsFiles
