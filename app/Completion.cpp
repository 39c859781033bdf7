#include "app/Completion.h"

#include "app/Unit1.h"

#include "core/ResourceStrings.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"

#include <QLocale>

namespace {

QString Number(qint64 value)
{
    return QLocale(QLocale::English).toString(value);
}

} // namespace

CompletionChoice ShowCompletionBox(const RunSummary& summary)
{
    const bool clean = summary.failed == 0 && summary.failureCount == 0 && summary.skipped == 0 && !summary.stopped
        && summary.logFileFailure.isEmpty();
    QStringList paragraphs;
    if (summary.stopped)
        paragraphs.append(LoadStr(sStopped));
    else
        paragraphs.append(LoadStr(clean ? sDoneText : sDoneWithProblems));

    QString counts = LoadStr(sDoneCounts).arg(Number(summary.removed), Number(summary.failed), Number(summary.stayed));
    if (summary.skipped > 0)
        counts += QLatin1Char('\n') + LoadStr(sDoneSkipped, summary.skipped).arg(Number(summary.skipped));
    paragraphs.append(counts);
    const bool canUndo = summary.trashRun && summary.removed > 0;
    if (canUndo)
        paragraphs.append(LoadStr(sDoneUndoHint));
    // A record that could not be written is never lost without a word: the lines wait for
    // the next save, and the box says so.
    if (!summary.logFileFailure.isEmpty())
        paragraphs.append(LoadStr(sLogWriteFailed) + summary.logFileFailure);
    else if (!summary.logFile.isEmpty())
        paragraphs.append(LoadStr(sLogFilePlace).arg(summary.logFile));

    Dialogs::Box box{paragraphs.join(QStringLiteral("\n\n")), LoadStr(sDoneCaption), Dialogs::Buttons::Ok,
                     clean ? Dialogs::Icon::Information : Dialogs::Icon::Warning};
    box.details = summary.failureDetails.join(QLatin1Char('\n'));
    if (canUndo)
        box.extraButton = LoadStr(sUndoNow);
    const QString shown = summary.logFileFailure.isEmpty() ? summary.logFile : summary.logFileFailure;
    if (!shown.isEmpty()) {
        box.actionButton = LoadStr(sShowLogButton);
        box.action = [shown] { Shell::ShowFile(shown); };
    }
    return Dialogs::MessageBox(box) == Dialogs::Answer::Extra ? CompletionChoice::Undo : CompletionChoice::Ok;
}

// Every line and the whole progress on screen first; the undo, when asked for, at once:
// the box's button was the question.
void TForm1::ShowCompletion(const RunSummary& summary)
{
    FlushLog();
    ShowProgress();
    if (ShowCompletionBox(summary) == CompletionChoice::Undo)
        UndoTrashRunNow();
}
