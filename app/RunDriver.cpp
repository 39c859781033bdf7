#include "app/Unit1.h"

#include "core/Exception.h"
#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"
#include "platform/Console.h"
#include "platform/Dialogs.h"
#include "platform/SingleInstance.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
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

void TForm1::ProgressStart(int total)
{
    ProgressBar->setRange(0, qMax(total, 1));
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(true);
    ProgressBar->setFormat(QStringLiteral("%v / %m"));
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
        ProgressBar->show();
        break;
    case CleanupSession::Phase::Confirming:
        ProgressBar->setRange(0, 100);
        ProgressBar->setValue(0);
        ProgressBar->hide();
        break;
    case CleanupSession::Phase::Running:
    case CleanupSession::Phase::Undoing: SetBusyState(true); break;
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
    if (m_session->CurrentPhase() == CleanupSession::Phase::Previewing)
        ProgressBar->setFormat(
            LoadStr(sPreviewChecking).arg(QLocale(QLocale::English).toString(m_session->FilesExamined())));
    CatchUp();
}

// Esc or the close button during a run: asked once; yes stops the run after the file at
// hand. During the preview, Esc cancels it at once.
void TForm1::AskToStop()
{
    if (m_session->CurrentPhase() == CleanupSession::Phase::Previewing) {
        m_session->RequestStop();
        return;
    }
    if (!IsProcessing || m_session->StopRequested() || m_askingToStop)
        return;
    m_askingToStop = true;
    const Dialogs::Answer answer
        = Dialogs::MessageBox(LoadStr(sStopQuestion), LoadStr(sConfirmCaption), Dialogs::Buttons::YesNo,
                              Dialogs::Icon::Warning);
    m_askingToStop = false;
    if (answer == Dialogs::Answer::Yes && IsProcessing)
        m_session->RequestStop();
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
