#include "app/Unit1.h"

#include "app/Application.h"
#include "core/Exception.h"
#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"
#include "platform/Dialogs.h"
#include "platform/SingleInstance.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QScopeGuard>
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
    // The program's own files are never cleaned: its folder, the folders of its settings
    // and its log (the same one when portable), and the folder of its single-instance mark.
    options.protectedFolders = {QFile::encodeName(ProgramFolder()), QFile::encodeName(SettingsFolder()),
                                QFile::encodeName(LogFolder()), QFile::encodeName(SingleInstance::Folder())};
    options.trashRecordPath = TrashRecordPath(); // so that Ctrl+Z can undo the run
    return options;
}

void TForm1::ProgressStart(int total)
{
    ProgressBar->setRange(0, qMax(total, 1));
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(true);
    ProgressBar->setFormat(QStringLiteral("%v / %m"));
    m_filesExamined = 0;
}

// Counted here, shown by the event pump: setting the bar for every file (its text, its
// accessibility event) costs more than examining the file.
void TForm1::ProgressStep()
{
    ++m_filesExamined;
}

// The run's pump: the window repaints and takes input here, and here a stop asked for
// (Esc, the close button) takes effect, after the file at hand.
bool TForm1::GoOn()
{
    if (m_previewing && m_filesExamined % 256 == 0)
        ProgressBar->setFormat(LoadStr(sPreviewChecking).arg(QLocale(QLocale::English).toString(m_filesExamined)));
    ProcessMessages();
    return !m_stopRequested;
}

void TForm1::CompanionRenameFailed(const QString& paths)
{
    Dialogs::MessageBox(LoadStr(sCompanionText) + QStringLiteral("\n\n") + paths, LoadStr(sCompanionCaption),
                        Dialogs::Buttons::Ok, Dialogs::Icon::Error);
}

void TForm1::RemovalFailed(const QString& path, const QString& reason)
{
    if (m_failures.size() < ShownFailures)
        m_failures.append(path + QStringLiteral(": ") + reason);
    ++m_failureCount;
}

// Esc or the close button during a run: asked once; yes stops the run after the file at
// hand. During the preview, Esc cancels it at once.
void TForm1::AskToStop()
{
    if (m_previewing) {
        m_stopRequested = true;
        return;
    }
    if (!IsProcessing || m_stopRequested || m_askingToStop)
        return;
    m_askingToStop = true;
    const Dialogs::Answer answer
        = Dialogs::MessageBox(LoadStr(sStopQuestion), LoadStr(sConfirmCaption), Dialogs::Buttons::YesNo,
                              Dialogs::Icon::Warning);
    m_askingToStop = false;
    if (answer == Dialogs::Answer::Yes && IsProcessing)
        m_stopRequested = true;
}

// Every line and the whole progress on screen, then the completion box: what was done, and honestly what was not.
void TForm1::ShowCompletion()
{
    RunSummary summary = m_summary;
    summary.stopped = m_stopRequested;
    summary.trashRun = CheckBoxUseRecycleBin->isChecked(); // as the run read it: disabled meanwhile
    if (CheckBoxEnableLog->isChecked())
        summary.logFile = LogFolder() + QStringLiteral("mrgt_log.txt");
    summary.logFileFailure = LogFileFailurePath();
    summary.failureDetails = m_failures;
    summary.failureCount = m_failureCount;
    ShowCompletion(summary);
}

// Idle again, the bar back at its start.
void TForm1::EndRun()
{
    SetBusyState(false);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    m_stopRequested = false;
}

// Runs the folders among the paths; false when an error ended the run. The error is
// logged, the lines so far go to the log file and the window leaves the busy state, so
// that it stays usable and closable; then the error is shown. A stop ends the run after
// the folder at hand.
bool TForm1::RunFolders(const RunOptions& options, const QList<QByteArray>& paths, const Previews& previews,
                        bool& anyFolder)
{
    m_failures.clear();
    m_failureCount = 0;
    m_summary = RunSummary();
    m_nextPump = 0; // the window takes input at the run's first file
    QString error;
    try {
        CleanupRun run(options, *this);
        for (const QByteArray& path : paths) {
            const auto preview = std::find_if(previews.cbegin(), previews.cend(),
                                              [&](const auto& entry) { return entry.first == path; });
            const int total = preview == previews.cend() ? 0 : preview->second.files;
            const std::optional<RunCounters> counters = run.RunFolder(path, total);
            if (!counters) {
                ++m_summary.skipped; // a file or a missing path, named before the confirmation
                continue;
            }
            m_summary.removed += counters->deleted;
            m_summary.failed += counters->failed;
            m_summary.stayed += qMax(0, total - counters->targeted);
            if (preview != previews.cend() && preview->second.skipped)
                ++m_summary.skipped;
            anyFolder = true;
            if (run.Stopped())
                break;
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

// Refused targets, the preview, the confirmation. False when the user cancelled.
bool TForm1::Prepare(const RunOptions& options, QList<QByteArray>& paths, Previews& previews)
{
    const qsizetype given = paths.size();
    paths = WithoutRefusedTargets(paths);
    if (paths.isEmpty() && given > 0)
        return false; // each was refused, with its box: nothing to confirm
    ReportPathProblems(paths);
    if (!PreviewFolders(options, paths, previews))
        return false;
    if (Confirm(options, previews))
        return true;
    SetSettingsEnabled(true);
    return false;
}

void TForm1::WMDropFiles(const QList<QByteArray>& dropped)
{
    if (IsProcessing || m_confirmingOrRunning) {
        // Never a run inside a run, nor a confirmation inside another's: the drop waits
        // for the current one to end.
        m_pendingDrops.append(dropped);
        return;
    }
    m_confirmingOrRunning = true;
    const auto ended = qScopeGuard([this] { m_confirmingOrRunning = false; });
    const RunOptions options = ReadOptions();
    QList<QByteArray> paths = dropped;
    Previews previews;
    if (!Prepare(options, paths, previews)) {
        RunPendingDrops();
        return;
    }
    SetBusyState(true);
    bool anyFolder = false;
    const bool completed = RunFolders(options, paths, previews, anyFolder);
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
    QList<QByteArray> paths;
    for (int i = 1; i <= ParamCount(); ++i)
        paths.append(TrimBytes(ParamStr(i)));
    const RunOptions options = ReadOptions();
    Previews previews;
    if (!Prepare(options, paths, previews)) {
        // The window closes, after folders handed over meanwhile have had their turn.
        m_closeWhenIdle = true;
        RunPendingDrops();
        return;
    }
    SetBusyState(true);
    bool anyFolder = false;
    const bool completed = RunFolders(options, paths, previews, anyFolder);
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
bool TForm1::TakeHandOver(const QList<QByteArray>& folders)
{
    if (!isVisible())
        return false; // closing: the later start will find the next window
    BringToFront();
    if (!folders.isEmpty())
        PostDrop(folders);
    return true;
}

// Drops that arrived during a run, each run on its own once the window is idle; then the
// close that a command-line run, or a close button that stopped a run, asked for.
void TForm1::RunPendingDrops()
{
    if (!m_pendingDrops.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            if (!IsProcessing && !m_confirmingOrRunning && !m_pendingDrops.isEmpty())
                RunTrapped([this] { WMDropFiles(m_pendingDrops.takeFirst()); });
        });
        return;
    }
    if (m_closeWhenIdle) {
        m_closeWhenIdle = false;
        close();
    }
}
