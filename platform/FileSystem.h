#pragma once

#include <QByteArray>
#include <QString>

// What the file-system layers share (folders are worked in through FolderHandle).
namespace FileSystem {

// The system's text for one of its error numbers ("Permission denied").
QString ErrorText(int error);

// What a path names, links followed, as a message to the user needs to know it. Only for
// telling the user: a cleanup decides by what it opens itself. A path that cannot be looked
// at (no permission) counts as a folder here.
enum class PathKind { Folder, Missing, NotFolder };
PathKind KindOfPath(const QByteArray& path);

} // namespace FileSystem
