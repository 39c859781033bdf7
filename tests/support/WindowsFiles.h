#pragma once

#include <QString>

// What the Windows tests do to files through the system's own calls (kept apart from the
// tests, whose platform headers share names with <windows.h>).
namespace WindowsFiles {

// A symbolic link to a folder; 0, or the system's error number.
unsigned long MakeFolderLink(const QString& link, const QString& target);
bool SetReadOnly(const QString& path, bool readOnly);
// Marks a file or folder hidden and system at once, as Windows marks its own (desktop.ini).
bool SetHiddenSystem(const QString& path);
// Only hidden, or only system.
bool SetHidden(const QString& path);
bool SetSystem(const QString& path);
// The attributes of path (FILE_ATTRIBUTE_*); ~0 when it cannot be read.
unsigned long Attributes(const QString& path);
// The access list of path as SDDL ("D:P(A;OICI;FA;;;SY)..."); empty when it cannot be read.
QString AccessList(const QString& path);
// The string form of the user's SID ("S-1-5-21-...").
QString UserSid();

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

// A named pipe (\\.\pipe\NAME) that nobody may open, as a program run as administrator
// holds one for a program that is not: its access list grants nothing.
class ClosedPipe
{
public:
    explicit ClosedPipe(const QString& name);
    ~ClosedPipe();
    ClosedPipe(const ClosedPipe&) = delete;
    ClosedPipe& operator=(const ClosedPipe&) = delete;
    bool isOpen() const;

private:
    void* m_handle;
};

} // namespace WindowsFiles
