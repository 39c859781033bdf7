#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// What the file-system layers share (folders are worked in through FolderHandle).
namespace FileSystem {

// The system's text for one of its error numbers ("Permission denied").
QString ErrorText(int error);

// The line end of the text files the program makes (settings.ini): "\n" on Linux, "\r\n" on
// Windows, as Notepad and the profile functions write them there.
const char* LineEnd();

// The longest name a folder entry holds, in bytes of the name as this layer gives it
// (Linux: NAME_MAX; Windows: 255 UTF-16 units, which never take fewer bytes in UTF-8).
constexpr int NameMaxBytes = 255;

// A path or name of the user's (typed, dropped, chosen, given on the command line) as the
// bytes this layer takes, and back. Linux: the locale's encoding of the file names.
// Windows: the UTF-16 name in UTF-8 (a lone surrogate carried as well), never the ANSI
// code page, whichever code page the system runs with.
QByteArray EncodeName(const QString& name);
QString DecodeName(const QByteArray& name);

// The path a dropped file: URL names, as EncodeName gives it; empty when it names no file
// of this machine's. Linux: percent-decoded to bytes, never to text, so that a name that is
// not UTF-8 arrives as it is. Windows: the URL's UTF-16 path (a share's "//server/..."
// included).
QByteArray DroppedPath(const QUrl& url);

// The command line's arguments after the program's name, as EncodeName gives them
// (Windows: from the UTF-16 command line, as Qt's arguments() reads it).
QList<QByteArray> CommandLine(int argc, char** argv);

// Whether a backslash separates a path's parts here, so that no name holds one (Windows),
// rather than being a character a name may hold (Linux). Paths are shown with the system's
// own separator.
bool BackslashSeparates();

// Lets the process hold as many open files as the system allows it (the soft limit raised
// to the hard one): a cleanup holds every folder it was given open until its end.
void RaiseOpenFileLimit();

// How many files the process may hold open at once (the soft limit).
int OpenFileLimit();

// How many files the process holds open now (0 where the system has no such count).
int OpenFileCount();

} // namespace FileSystem
