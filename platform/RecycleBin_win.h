#pragma once

#include <QString>

// Where Windows keeps a Recycle Bin, as a rule of its own (no <windows.h> here, so that
// tests can ask it beside the other platform headers).
namespace FileSystem {

// GetDriveTypeW's answers (winbase.h's DRIVE_* values).
enum DriveType : unsigned {
    DriveUnknown = 0,
    DriveNoRoot = 1,
    DriveRemovable = 2,
    DriveFixed = 3,
    DriveRemote = 4,
    DriveCdRom = 5,
    DriveRamDisk = 6,
};

// Why Windows keeps no Recycle Bin on a volume of this drive type, file system ("NTFS")
// and remoteness; empty when it keeps one. Only local fixed disks formatted NTFS or ReFS
// have one: on a USB stick or a memory card (FAT32, exFAT), a network share or a mapped
// drive, Explorer deletes for good.
QString RecycleBinProblem(unsigned driveType, const QString& fileSystem, bool remote);

} // namespace FileSystem
