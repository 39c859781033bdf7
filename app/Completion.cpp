#include "app/Completion.h"

#include "app/Unit1.h"

#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"
#include "engine/Reports.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"

#include <QCheckBox>
#include <QDir>
#include <QLocale>

namespace {

// Shows the log file; when nothing on this system can, the box says where it is.
void ShowLogFile(const QString& path)
{
    if (!Shell::ShowFile(path))
        Dialogs::MessageBox(LoadStr(sLogCannotShow).arg(path), LoadStr(sDoneCaption), Dialogs::Buttons::Ok,
                            Dialogs::Icon::Warning);
}

} // namespace

CompletionChoice ShowCompletionBox(const RunSummary& summary, const LogFilePlace& log)
{
    const bool clean = summary.Clean() && log.failure.isEmpty();
    QStringList paragraphs;
    if (summary.stopped)
        paragraphs.append(LoadStr(sStopped));
    else
        paragraphs.append(LoadStr(clean ? sDoneText : sDoneWithProblems));

    // A trash run moved its files, and says so: they can still be put back.
    QString counts = LoadStr(summary.trashRun ? sDoneCountsTrash : sDoneCounts)
                         .arg(CountText(summary.removed), CountText(summary.failed), CountText(summary.stayed));
    if (summary.skipped > 0)
        counts += QLatin1Char('\n') + LoadStr(sDoneSkipped, summary.skipped).arg(CountText(summary.skipped));
    const QString chosenRemoved = ChosenFoldersRemoved(summary);
    if (!chosenRemoved.isEmpty())
        counts += QLatin1Char('\n') + chosenRemoved;
    paragraphs.append(counts);
    // Only what was recorded can be undone: a record that could not be written is said,
    // and no undo is offered for the run.
    const bool canUndo = summary.trashRun && summary.removed > 0 && !summary.recordPath.isEmpty()
        && summary.recordError.isEmpty();
    if (canUndo)
        paragraphs.append(LoadStr(sDoneUndoHint));
    if (!summary.recordError.isEmpty())
        paragraphs.append(LoadStr(sRecordNotWritten) + summary.recordError);
    // A record that could not be written is never lost without a word: the lines wait for
    // the next save, and the box says so.
    if (!log.failure.isEmpty())
        paragraphs.append(LoadStr(sLogWriteFailed) + log.failure);
    else if (!log.file.isEmpty())
        paragraphs.append(LoadStr(sLogFilePlace).arg(QDir::toNativeSeparators(log.file)));

    Dialogs::Box box{paragraphs.join(QStringLiteral("\n\n")), LoadStr(sDoneCaption), Dialogs::Buttons::Ok,
                     clean ? Dialogs::Icon::Information : Dialogs::Icon::Warning};
    box.details = summary.problems.join(QLatin1Char('\n'));
    if (canUndo)
        box.extraButton = LoadStr(sUndoNow);
    const QString shown = log.failure.isEmpty() ? log.file : log.failure;
    if (!shown.isEmpty()) {
        box.actionButton = LoadStr(sShowLogButton);
        box.action = [shown] { ShowLogFile(shown); };
    }
    return Dialogs::MessageBox(box) == Dialogs::Answer::Extra ? CompletionChoice::Undo : CompletionChoice::Ok;
}

// Every line and the whole progress on screen first; the undo, when asked for, as soon as
// the run has ended (the box's button was the question), before a command-line run closes
// the window.
void TForm1::ShowCompletion(const RunSummary& summary)
{
    FlushLog();
    ShowProgress();
    LogFilePlace log;
    if (CheckBoxEnableLog->isChecked())
        log.file = LogFolder() + QStringLiteral("mrgt_log.txt");
    log.failure = LogFileFailurePath();
    m_runRecord = summary.recordPath;
    m_undoAfterRun = ShowCompletionBox(summary, log) == CompletionChoice::Undo;
}
