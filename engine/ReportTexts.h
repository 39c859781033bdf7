#pragma once

// Sentences the window's boxes and marrowgate-cli both show, built here once from the
// session's values.

#include "engine/CleanupSession.h"

#include <QString>

// "選んだフォルダ /a/Docs は空になるため、フォルダごと削除されます。": the chosen folders the
// preview found would end up empty, and so be removed themselves (three named, the others
// counted); empty when none would.
QString ChosenFoldersGo(const Previews& previews);

// The same said after the run, of the chosen folders it removed; empty when it removed none.
QString ChosenFoldersRemoved(const RunSummary& summary);
