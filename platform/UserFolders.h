#pragma once

#include <QString>

// Where an installed program keeps its own files for the user (core/ProgramPaths decides
// when), each with a trailing "/":
//   Linux    settings in $XDG_CONFIG_HOME/marrowgate, the log in $XDG_STATE_HOME/marrowgate
//            (a relative XDG folder is ignored, as the XDG rules say: ~/.config, ~/.local/state);
//   Windows  settings in %APPDATA%\Marrowgate, the log in %LOCALAPPDATA%\Marrowgate.
namespace UserFolders {

QString Settings();
QString Log();

// True when this user may make files in folder, as the system answers for the user (a
// read-only mount, an immutable folder, a folder of Program Files: false).
bool Writable(const QString& folder);

// True when file exists as a file and this user may write it, as the system answers.
bool FileWritable(const QString& file);

// Makes folder and its missing parents, each the user's own.
void Make(const QString& folder);

} // namespace UserFolders
