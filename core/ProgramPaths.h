#pragma once

#include <QString>

// Where the program lives: the files it keeps beside itself (settings.ini, mrgt_log.txt,
// MRGT.ENU) are found from here.

// Full path of the program file. Tests may point it elsewhere, which moves every file
// kept next to the program.
QString ExeName();
void SetExeName(const QString& path);

// Folder of the program file, with a trailing "/".
QString ProgramFolder();

// Folder of the log file (mrgt_log.txt) and the records kept beside it, with a trailing
// "/": the program's folder.
QString LogFolder();

// The application title: the program file's name without folder and extension, its
// first character kept and the rest in lower case ("MRGT" gives "Mrgt").
QString ApplicationTitle();
