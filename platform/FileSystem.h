#pragma once

#include <QByteArray>
#include <QString>

// What the file-system layers share (folders are worked in through FolderHandle).
namespace FileSystem {

// The system's text for one of its error numbers ("Permission denied").
QString ErrorText(int error);

// Lets the process hold as many open files as the system allows it (the soft limit raised
// to the hard one): a cleanup holds every folder it was given open until its end.
void RaiseOpenFileLimit();

} // namespace FileSystem
