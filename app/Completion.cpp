#include "app/Completion.h"

#include "app/Unit1.h"

#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"

#include <QCheckBox>
#include <QDir>
#include <QLocale>

namespace {

QString Number(qint64 value)
{
    return QLocale(QLocale::English).toString(value);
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

    QString counts = LoadStr(sDoneCounts).arg(Number(summary.removed), Number(summary.failed), Number(summary.stayed));
    if (summary.skipped > 0)
        counts += QLatin1Char('\n') + LoadStr(sDoneSkipped, summary.skipped).arg(Number(summary.skipped));
    paragraphs.append(counts);
    const bool canUndo = summary.trashRun && summary.removed > 0;
    if (canUndo)
        paragraphs.append(LoadStr(sDoneUndoHint));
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
        box.action = [shown] { Shell::ShowFile(shown); };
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
    m_undoAfterRun = ShowCompletionBox(summary, log) == CompletionChoice::Undo;
}
