#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Where the program lives, and where it keeps its own files (settings.ini, mrgt_log.txt,
// MRGT.ENU). Two layouts, decided once per start:
//   portable   the program's folder may be written (the build folder, a folder the user
//              copied the program into): every file beside the program;
//   installed  the program's folder may not be written, or the program lies in an
//              install tree (<prefix>/bin beside <prefix>/share/marrowgate): settings.ini
//              and the log in the user's folders (platform/UserFolders.h: on Linux
//              $XDG_CONFIG_HOME/marrowgate and $XDG_STATE_HOME/marrowgate), and
//              the English module from <prefix>/share/marrowgate when the user's
//              language is not Japanese (a module beside the program still wins).

// Full path of the program file. Tests may point it elsewhere, which moves every file
// kept next to the program.
QString ExeName();
void SetExeName(const QString& path);

// Folder of the program file, with a trailing "/".
QString ProgramFolder();

// The application title: the program file's name without folder and extension, its
// first character kept and the rest in lower case ("MRGT" gives "Mrgt").
QString ApplicationTitle();

struct ProgramFiles {
    bool installed = false;
    QString settingsFolder; // settings.ini; ends in "/"
    QString logFolder;      // mrgt_log.txt and the records kept beside it; ends in "/"
    QString englishModule;  // the installed module, used when none lies beside the program
};

// What the layout is decided from, besides the program file and the environment.
struct ProgramSurroundings {
    bool folderWritable = true; // the program's folder may be written
    QStringList uiLanguages;    // the user's interface languages, most preferred first
    bool settingsWritable = false; // settings.ini lies beside the program and may be written
    bool logWritable = false;      // so does mrgt_log.txt
};

// The files of the program at exeName. The user's folders come from the environment
// (XDG_CONFIG_HOME, XDG_STATE_HOME and HOME on Linux; a relative XDG folder is ignored, as
// the XDG rules say).
ProgramFiles FindProgramFiles(const QString& exeName, const ProgramSurroundings& surroundings);

// The user's interface languages, most preferred first, by one rule for the window and
// marrowgate-cli: LANGUAGE (its list, separated by colons), else the first of LC_ALL,
// LC_MESSAGES and LANG that is set; where none is set (Windows), the system's list.
QStringList UserLanguages();

// Whether the first of languages is Japanese ("ja", "ja_JP.UTF-8", "ja-JP").
bool IsJapanese(const QStringList& languages);

// The files of this start, found on first use from ExeName(), what the system says of
// the program's folder and UserLanguages(); found again after
// SetExeName() or SetProgramSurroundings().
const ProgramFiles& CurrentProgramFiles();

// The folders of this start's files, with a trailing "/". An installed layout's folder
// is made (mode 0700, parents too) when it is missing, so that writing into it can work.
QString SettingsFolder();
QString LogFolder();

// The log file; the folder of the records of trash runs kept beside it (for their undo,
// one file a run: engine/TrashRecord), with a trailing "/"; and the single record that
// versions before it kept there, still read.
QString LogFilePath();
QString TrashRecordFolder();
QString TrashRecordFilePath();

// The folders a cleanup never enters: the program's folder, the folders of its settings
// and its log (the same one when portable), and the folder of its single-instance mark.
QList<QByteArray> ProgramOwnFolders();

// Test seam: the surroundings to decide from instead of the system's answers (nullopt:
// ask the system). Returns the surroundings it replaces.
std::optional<ProgramSurroundings> SetProgramSurroundings(std::optional<ProgramSurroundings> surroundings);
