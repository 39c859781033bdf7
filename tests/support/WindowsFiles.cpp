#include "WindowsFiles.h"

#include <QDir>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace WindowsFiles {

namespace {

std::wstring Native(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

unsigned long MakeFolderLink(const QString& link, const QString& target)
{
    return CreateSymbolicLinkW(Native(link).c_str(), Native(target).c_str(),
                               SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)
        ? 0 : GetLastError();
}

bool SetReadOnly(const QString& path, bool readOnly)
{
    return SetFileAttributesW(Native(path).c_str(), readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
}

bool RunningUnderWine()
{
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
    if (isOpen())
        CloseHandle(m_handle);
}

bool HeldOpen::isOpen() const
{
    return m_handle != INVALID_HANDLE_VALUE;
}

} // namespace WindowsFiles
