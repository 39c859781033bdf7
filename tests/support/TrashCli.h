#pragma once

#include <QString>
#include <QStringList>

// trash-cli, the peer our trash is checked against. It finds the trashes the way every
// freedesktop.org program does: the home trash from XDG_DATA_HOME, the others at the top
// of every mount.

// trash-list's output: one "yyyy-mm-dd hh:mm:ss original-path" per trashed file.
QString TrashList();

// trash-restore, answering its prompt with the first file trashed from a path that starts
// with path. True when it said it restored one.
bool TrashRestore(const QString& path);

// trash-cli's restore routine for every file trashed from below folder, in one process
// (trash-restore itself asks once per file). Gives the number restored, -1 on failure.
int TrashRestoreAll(const QString& folder);

// Every *.trashinfo below folder, as paths.
QStringList TrashInfoFiles(const QString& folder);
