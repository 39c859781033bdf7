#pragma once

#include <QByteArray>
#include <QString>

// What the file-system layers share (folders are worked in through FolderHandle).
namespace FileSystem {

// The system's text for one of its error numbers ("Permission denied").
QString ErrorText(int error);

// The longest name a folder entry holds, in bytes of the name as this layer gives it
// (Linux: NAME_MAX; Windows: 255 UTF-16 units, which never take fewer bytes in UTF-8).
constexpr int NameMaxBytes = 255;

// Lets the process hold as many open files as the system allows it (the soft limit raised
// to the hard one): a cleanup holds every folder it was given open until its end.
void RaiseOpenFileLimit();

// How many files the process may hold open at once (the soft limit).
int OpenFileLimit();

// How many files the process holds open now (0 where the system has no such count).
int OpenFileCount();

} // namespace FileSystem
