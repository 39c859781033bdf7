#include "app/Unit1.h"

#include "app/Application.h"
#include "core/Exception.h"
#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTimer>

QString TForm1::ConfirmationText() const
{
    QString text = LoadStr(sConfirmQuestion) + QStringLiteral("\n\n") + LoadStr(sKeepListLabel) + EditExtensions->text();
    if (CheckBoxDeleteSmallImage->isChecked())
        text += QStringLiteral("\n\n") + LoadStr(sSmallImageNotice);
    return text;
}

bool TForm1::Confirm() const
{
    return Dialogs::MessageBox(ConfirmationText(), LoadStr(sConfirmCaption), Dialogs::Buttons::OkCancel,
                               Dialogs::Icon::Warning)
        != Dialogs::Answer::Cancel;
}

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
    return options;
}

void TForm1::ProgressStart(int total)
{
    ProgressBar->setMinimum(0);
    ProgressBar->setMaximum(qMax(total, 1));
    ProgressBar->setValue(0);
}

void TForm1::ProgressStep()
{
    ProgressBar->setValue(ProgressBar->value() + 1);
}

bool TForm1::GoOn()
{
    ProcessMessages();
    return true;
}

void TForm1::CompanionRenameFailed(const QString& paths)
{
    Dialogs::MessageBox(LoadStr(sCompanionText) + QStringLiteral("\n\n") + paths, LoadStr(sCompanionCaption),
                        Dialogs::Buttons::Ok, Dialogs::Icon::Error);
}

// Every line on screen, then the completion box.
void TForm1::ShowCompletion()
{
    FlushLog();
    Dialogs::MessageBox(LoadStr(sDoneText), LoadStr(sDoneCaption), Dialogs::Buttons::Ok, Dialogs::Icon::Information);
}

// Idle again, the bar back at its start.
void TForm1::EndRun()
{
    SetBusyState(false);
    ProgressBar->setValue(0);
}

// Runs the folders among the paths; false when an error ended the run. The error is
// logged, the lines so far go to the log file and the window leaves the busy state, so
// that it stays usable and closable; then the error is shown.
bool TForm1::RunFolders(const QStringList& paths, bool& anyFolder)
{
    QString error;
    try {
        CleanupRun run(ReadOptions(), *this);
        for (const QString& path : paths) {
            if (!FileSystem::DirectoryExists(path))
                continue; // files and missing paths are skipped without a word
            run.RunFolder(path);
            anyFolder = true;
        }
        return true;
    } catch (...) {
        error = CurrentExceptionMessage();
    }
    AddLog(QStringLiteral("Error: ") + error);
    SaveLogFile();
    FlushLog();
    EndRun();
    ShowException(error);
    return false;
}

void TForm1::WMDropFiles(const QStringList& paths)
{
    if (IsProcessing || m_confirmingOrRunning) {
        // Never a run inside a run, nor a confirmation inside another's: the drop waits
        // for the current one to end.
        m_pendingDrops.append(paths);
        return;
    }
    m_confirmingOrRunning = true;
    const auto ended = qScopeGuard([this] { m_confirmingOrRunning = false; });
    if (!Confirm()) {
        RunPendingDrops();
        return;
    }
    SetBusyState(true);
    bool anyFolder = false;
    const bool completed = RunFolders(paths, anyFolder);
    if (completed) {
        if (anyFolder) {
            SaveLogFile();
            ShowCompletion();
        }
        EndRun();
    }
    RunPendingDrops();
}

// The folders named on the command line are run on the first activation only.
void TForm1::FormActivate()
{
    if (FirstActivationDone)
        return;
    FirstActivationDone = true;
    if (ParamCount() == 0)
        return;
    m_confirmingOrRunning = true;
    const auto ended = qScopeGuard([this] { m_confirmingOrRunning = false; });
    QCoreApplication::processEvents();
    if (!Confirm()) {
        // The window closes, after folders handed over meanwhile have had their turn.
        m_closeWhenIdle = true;
        RunPendingDrops();
        return;
    }
    SetBusyState(true);
    QStringList folders;
    for (int i = 1; i <= ParamCount(); ++i)
        folders.append(Trim(ParamStr(i)));
    bool anyFolder = false;
    const bool completed = RunFolders(folders, anyFolder);
    if (completed && anyFolder) {
        SaveLogFile();
        SetBusyState(false);
        ShowCompletion();
        m_closeWhenIdle = true;
    }
    if (completed)
        EndRun();
    RunPendingDrops();
}

// Folders handed over by a later start of the program: taken as a drop, so they wait for
// a confirmation or a run under way, the command line's included.
bool TForm1::TakeHandOver(const QStringList& folders)
{
    if (!isVisible())
        return false; // closing: the later start will find the next window
    BringToFront();
    if (!folders.isEmpty())
        PostDrop(folders);
    return true;
}

// Drops that arrived during a run, each run on its own once the window is idle; then the
// close that a command-line run asked for.
void TForm1::RunPendingDrops()
{
    if (!m_pendingDrops.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            if (!IsProcessing && !m_pendingDrops.isEmpty())
                RunTrapped([this] { WMDropFiles(m_pendingDrops.takeFirst()); });
        });
        return;
    }
    if (m_closeWhenIdle) {
        m_closeWhenIdle = false;
        close();
    }
}
