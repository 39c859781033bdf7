#pragma once

#include <QByteArray>
#include <QString>

// What the file-system layers share (folders are worked in through FolderHandle).
namespace FileSystem {

// The system's text for one of its error numbers ("Permission denied").
QString ErrorText(int error);

} // namespace FileSystem
