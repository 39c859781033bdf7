#pragma once

#include <QString>

// What the Windows tests do to files through the system's own calls (kept apart from the
// tests, whose platform headers share names with <windows.h>).
namespace WindowsFiles {

// A symbolic link to a folder; 0, or the system's error number.
unsigned long MakeFolderLink(const QString& link, const QString& target);
bool SetReadOnly(const QString& path, bool readOnly);

// True under Wine (its ntdll exports wine_get_version), for the calls it lacks.
bool RunningUnderWine();

// Holds a file open, shared for reading, writing and deletion, while it lives.
class HeldOpen
{
public:
    explicit HeldOpen(const QString& path);
    ~HeldOpen();
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool isOpen() const;

private:
    void* m_handle;
};

} // namespace WindowsFiles
