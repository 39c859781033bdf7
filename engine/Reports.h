#pragma once

// What the user is told of a cleanup, built once for every host: the window shows these
// texts in its controls and boxes, marrowgate-cli prints them. Numbers are grouped by
// thousands ("50,000"), in both languages.

#include "engine/CleanupSession.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// How far a run or an undo has come: "8,604 / 50,000 files (17%), 2,450 a second, 0:17
// left". The rate shows once a second has passed and the time left once a few seconds
// have: before, both would be guessed from a handful of files.
QString ProgressText(qint64 done, qint64 total, qint64 elapsedMs);

// The paths of a batch that are not cleaned, each on a line of its own with why; when no
// folder of the batch remains to be cleaned, a last line says that nothing will be done.
QString RefusalText(const QList<RefusedPath>& paths, bool folderRemains);

// "選んだフォルダ /a/Docs は空になるため、フォルダごと削除されます。": the chosen folders the
// preview found would end up empty, and so be removed themselves (three named, the others
// counted); empty when none would.
QString ChosenFoldersGo(const Previews& previews);

// The same said after the run, of the chosen folders it removed; empty when it removed none.
QString ChosenFoldersRemoved(const RunSummary& summary);
