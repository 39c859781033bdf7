#include "app/Unit1.h"

#include "core/Exception.h"
#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"
#include "platform/Console.h"
#include "engine/Reports.h"
#include "platform/Dialogs.h"
#include "platform/SingleInstance.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

// The setting controls are disabled for the whole run, so reading them once at its start
// gives what reading them file by file would.
RunOptions TForm1::ReadOptions() const
{
    RunOptions options;
    options.keepListText = EditExtensions->text();
    options.deleteSmallImages = CheckBoxDeleteSmallImage->isChecked();
    options.minWidth = StrToIntDef(EditWidth->text(), 0);
    options.minHeight = StrToIntDef(EditHeight->text(), 0);
    options.useTrash = CheckBoxUseRecycleBin->isChecked();
    options.protectedFolders = ProgramOwnFolders(); // the program's own files are never cleaned
    options.trashRecordFolder = TrashRecordFolder(); // so that Ctrl+Z can undo the run
    return options;
}

// What the window shows of each phase: the settings are the run's from the preview on;
// the busy state holds while files are removed or put back.
void TForm1::OnPhaseChanged(CleanupSession::Phase phase)
{
    switch (phase) {
    case CleanupSession::Phase::Previewing:
        SetSettingsEnabled(false);
        ProgressBar->setRange(0, 0);
        ProgressBar->setTextVisible(true);
        ProgressBar->setFormat(LoadStr(sPreviewChecking).arg(0));
        ProgressFolder->hide();
        ShowProgressControls(true);
        ShowWaiting();
        break;
    case CleanupSession::Phase::Confirming:
        ProgressBar->setRange(0, 100);
        ProgressBar->setValue(0);
        ShowProgressControls(false);
        break;
    case CleanupSession::Phase::Running:
    case CleanupSession::Phase::Undoing:
        SetBusyState(true);
        ProgressBar->setTextVisible(true);
        ShowProgress();
        break;
    case CleanupSession::Phase::Idle:
        EndRun();
        if (m_undoAfterRun) {
            m_undoAfterRun = false;
            UndoTrashRunNow(m_runRecord);
        }
        break;
    }
}

// The session's pump, from the event loop while its work runs: the preview's count and
// the run's progress and log catch up.
void TForm1::Pump()
{
    if (m_session->CurrentPhase() == CleanupSession::Phase::Previewing) {
        ProgressBar->setFormat(
            LoadStr(sPreviewChecking).arg(QLocale(QLocale::English).toString(m_session->FilesExamined())));
        ShowWaiting();
    }
    CatchUp();
}

// Esc, the stop button or the close button: during a run or an undo the user is asked
// once, while the workers wait after the file at hand; yes stops it. During the preview,
// it is cancelled at once.
void TForm1::AskToStop()
{
    m_session->AskToStop();
}

bool TForm1::AskStop()
{
    return Dialogs::MessageBox(LoadStr(sStopQuestion), LoadStr(sConfirmCaption), Dialogs::Buttons::YesNo,
                               Dialogs::Icon::Warning)
        == Dialogs::Answer::Yes;
}

// The work ended while the question was open: it has nothing left to stop.
void TForm1::CloseStopQuestion()
{
    Dialogs::CloseBox();
}

// The bar, its stop button and the labels above it keep their room while hidden: nothing
// moves when they show. The labels show when they have something to say.
void TForm1::ShowProgressControls(bool shown)
{
    ProgressBar->setVisible(shown);
    StopButton->setVisible(shown);
    if (!shown) {
        ProgressFolder->hide();
        ProgressWaiting->hide();
    }
}

// How far the run or the undo has come, in the words marrowgate-cli prints, over all its
// folders; above the bar, the chosen folder at hand.
void TForm1::ShowProgress()
{
    const CleanupSession::Progress progress = m_session->CurrentProgress();
    const int top = qMax(progress.total, 1);
    if (ProgressBar->minimum() != 0 || ProgressBar->maximum() != top)
        ProgressBar->setRange(0, top);
    ProgressBar->setValue(qMin(progress.done, top));
    ProgressBar->setFormat(ProgressText(progress.done, progress.total, progress.elapsedMs));
    const QString folder = m_session->CurrentPhase() == CleanupSession::Phase::Undoing ? LoadStr(sProgressUndo)
        : progress.folder.isEmpty()                                                   ? QString()
                                                                                      : LoadStr(sProgressFolder).arg(progress.folder);
    // A long path loses its middle, never its end; the whole of it is in the tool tip.
    ProgressFolder->setText(ProgressFolder->fontMetrics().elidedText(folder, Qt::ElideMiddle, ProgressFolder->width()));
    ProgressFolder->setToolTip(folder);
    ProgressFolder->setAccessibleName(folder);
    ProgressFolder->setVisible(ProgressBar->isVisibleTo(this) && !folder.isEmpty());
    ShowWaiting();
}

// "待機中: 2", with the folders that wait in its tool tip, beside the bar of the cleanup at
// hand.
void TForm1::ShowWaiting()
{
    const QList<QByteArray> waiting = m_session->WaitingFolders();
    if (waiting.isEmpty() || !ProgressBar->isVisibleTo(this)) {
        ProgressWaiting->hide();
        return;
    }
    QStringList names{LoadStr(sProgressWaitingHint)};
    for (const QByteArray& folder : waiting)
        names.append(ShowName(folder));
    const QString count = LoadStr(sProgressWaiting).arg(QLocale(QLocale::English).toString(waiting.size()));
    ProgressWaiting->setText(count);
    ProgressWaiting->setToolTip(names.join(QLatin1Char('\n')));
    ProgressWaiting->setAccessibleName(count);
    ProgressWaiting->setAccessibleDescription(names.join(QLatin1Char('\n')));
    ProgressWaiting->show();
}

// A stop signal stops the work at once, and the program ends without its box.
bool TForm1::StopAsked() const
{
    return Console::StopSignal() != 0;
}

// A command-line run leaves the busy state before its box; a drop's box is shown busy.
void TForm1::Completed(const RunSummary& summary)
{
    if (Console::StopSignal() != 0)
        return;
    if (summary.origin == Origin::CommandLine)
        SetBusyState(false);
    ShowCompletion(summary);
}

void TForm1::Failed(const QString& error)
{
    FlushLog();
    ShowException(error);
}

// Idle again, the bar back at its start.
void TForm1::EndRun()
{
    SetBusyState(false);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
}

void TForm1::WMDropFiles(const QList<QByteArray>& dropped)
{
    m_session->Enqueue(dropped, Origin::Drop);
    ShowWaiting(); // a drop that waits for the cleanup at hand is seen to wait
}

// The folders named on the command line are run on the first activation only.
void TForm1::FormActivate()
{
    if (FirstActivationDone)
        return;
    FirstActivationDone = true;
    if (m_commandLine.isEmpty())
        return;
    m_session->Enqueue(m_commandLine, Origin::CommandLine);
}

// Folders handed over by a later start of the program: taken as a drop, so they wait for
// a confirmation or a run under way, the command line's included.
bool TForm1::TakeHandOver(const QList<QByteArray>& folders)
{
    if (!isVisible())
        return false; // closing: the later start will find the next window
    BringToFront();
    if (!folders.isEmpty())
        PostDrop(folders);
    return true;
}
