#pragma once

#include <QString>
#include <QStringList>

// What a cleanup run did, as its completion box tells it. Plain values, so that whoever
// ran the cleanup can fill it.
struct RunSummary {
    int removed = 0;  // files removed (to the trash or for good)
    int failed = 0;   // files that could not be removed
    int skipped = 0;  // chosen paths left alone for a reason (a folder the program needs,
                      // nothing to keep, no folder at all)
    int stayed = 0;   // files that stay, kept by the keep list (or never reached after a stop)
    bool stopped = false;  // the user stopped the run
    bool trashRun = false; // the files went to the trash: the run can be undone
    QString logFile;        // where the log file is; empty when no log file is kept
    QString logFileFailure; // the log file that could not be written; empty when it was
    QStringList failureDetails; // the first failed removals, each with its reason
    int failureCount = 0;       // all failed removals
};

enum class CompletionChoice { Ok, Undo };

// The completion box. It says "finished successfully" only for a clean run (nothing
// failed, skipped or stopped, the log file written); otherwise it warns, with the counts.
// After a trash run that removed files it offers to undo it at once ("Undo", beside OK);
// when a log file is kept it names it and offers to show it in the file manager.
CompletionChoice ShowCompletionBox(const RunSummary& summary);
