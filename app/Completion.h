#pragma once

#include "engine/CleanupSession.h"

#include <QString>

// Where the run's log file is, for the completion box: empty when no log file is kept;
// failure names the log file that could not be written (empty when it was).
struct LogFilePlace {
    QString file;
    QString failure;
};

enum class CompletionChoice { Ok, Undo };

// The completion box. It says "finished successfully" only for a clean run (nothing
// failed, skipped or stopped, the log file written); otherwise it warns, with the counts.
// After a trash run that removed files it offers to undo it at once ("Undo", beside OK);
// when a log file is kept it names it and offers to show it (in the file manager, else
// opened with its default application; when nothing can show it, a box says where it is).
CompletionChoice ShowCompletionBox(const RunSummary& summary, const LogFilePlace& log);
