#pragma once

// TForm1 is Marrowgate's one window. It lays out the form, holds the six setting
// controls (read once when a run starts), shows the boxes, and owns the activity log and
// the sponsored link; the cleanup itself is a CleanupRun of the engine, which the window
// adapts as the host of a CleanupSession (engine/CleanupSession), which owns each cleanup
// from the folders' arrival to its end. Its operations live in files of their own:
//   app/Unit1.cpp       layout, texts, busy state, close guard, key filter, the banner, events
//   app/Settings.cpp    LoadSettings / SaveSettings: settings.ini (platform/IniFile)
//   app/RunDriver.cpp   WMDropFiles / FormActivate / TakeHandOver: folders from a drop, the
//                       command line or a later start of the program, handed to the session;
//                       what the session shows (phases, progress, folders waiting);
//                       stopping
//   app/Confirmation.cpp the confirmation box (with the valuable kinds that would go), paths
//                       that are no folder
//   app/Completion.cpp  the completion box (RunSummary) and its undo
//   app/InputFields.cpp what the keep list and the thresholds hold (validators)
//   app/WindowGeometry.cpp where the window goes on the screens there are
//   app/Accessibility.cpp what screen readers are told of the link and the log
//   app/LogView.cpp     AddLog / SaveLogFile / CatchUp / FlushLog: the log on screen
//                       and in the log file as a run goes
//   app/LogMemo.cpp     LogMemo, the view MemoLog is: the log's lines, selected and copied
//   app/LinkLabel.cpp   the drop label as a link to the folder chooser
//   app/Undo.cpp        UndoLastTrashRun: Ctrl+Z puts back what the last trash run trashed;
//                       UndoRecordedRun: an earlier run, from the log's context menu
// Below it: engine/ (CleanupRun), log/ (ActivityLog), sponsor/ (SponsoredLink), core/
// (texts, program paths, errors) and platform/ (what differs between systems).

#include "engine/CleanupSession.h"
#include "log/ActivityLog.h"
#include "sponsor/SponsoredLink.h"

#include <QStringList>
#include <QWidget>

#include <memory>

struct UndoCounters;
class TrashUndo;
class IniFile;
class QAction;
class QCheckBox;
class QLabel;
class LogMemo;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QSessionManager;
class QTimer;

class TForm1 : public QWidget, private SessionHost
{
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The setting controls, the log and the progress bar (their names are their object
    // names too). The other controls are found by object name.
    QLineEdit* EditExtensions = nullptr;
    QCheckBox* CheckBoxDeleteSmallImage = nullptr;
    QLineEdit* EditWidth = nullptr;
    QLineEdit* EditHeight = nullptr;
    QCheckBox* CheckBoxUseRecycleBin = nullptr;
    QCheckBox* CheckBoxEnableLog = nullptr;
    LogMemo* MemoLog = nullptr; // its lines are a LineListModel (MemoLog->Model())
    QProgressBar* ProgressBar = nullptr;
    // Beside the bar while a preview, a run or an undo works: stops it as Esc does.
    QPushButton* StopButton = nullptr;
    // Above the bar while a run or an undo works: the chosen folder being cleaned, and the
    // folders that wait their turn ("待機中: 2", their names in its tool tip).
    QLabel* ProgressFolder = nullptr;
    QLabel* ProgressWaiting = nullptr;
    // Undoes the last trash run (UndoLastTrashRun): Ctrl+Z in the window; a context menu
    // may hold it too. Disabled while a run or its preview uses the setting controls.
    QAction* UndoAction = nullptr;
    // The runs before it that can still be undone, as a list in the log's context menu.
    QAction* UndoEarlierAction = nullptr;

    bool FirstActivationDone;
    bool IsProcessing;
    // The activity log: LogLines and the lines waiting for MemoLog. Freed by FormDestroy.
    std::unique_ptr<ActivityLog> Log;
    const SponsoredLink& Sponsor() const { return m_sponsor; }

    // Window events.
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormCloseQuery(bool& CanClose);
    void FormClose();
    void FormDestroy();
    void EditWidthKeyPress(QChar& Key);
    void EditHeightKeyPress(QChar& Key);
    void SetBusyState(bool busy);
    // The session manager asks before log-off or shut-down: false refuses it.
    bool QueryEndSession();

    // Cleanup runs.
    // The folders named on the command line (as the process received them), run at the
    // first activation.
    void SetCommandLine(const QList<QByteArray>& arguments) { m_commandLine = arguments; }
    CleanupSession& Session() { return *m_session; }
    void WMDropFiles(const QList<QByteArray>& paths);
    // The drop label's click (or Enter or Space): folders chosen in the folder chooser.
    void Label10Click();
    // A later start of the program hands over its folders (none when it had none): the
    // window comes to the front and takes them as a drop. False when the window is
    // closing and takes nothing.
    bool TakeHandOver(const QList<QByteArray>& folders);
    void BringToFront();
    // The options of a run, as the controls hold them now.
    RunOptions ReadOptions() const override;
    // Offers to put back the files the last trash run moved to the trash, and does it.
    void UndoLastTrashRun();
    // The same for the run of the record at recordPath (one of "Undo an earlier run").
    void UndoRecordedRun(const QString& recordPath);
    // Undoes the run of the record without asking first (the completion box's undo button).
    void UndoTrashRunNow(const QString& recordPath);

    // Settings file.
    void LoadSettings();
    void SaveSettings();

    // Activity log.
    void AddLog(const QString& text) override;
    void SaveLogFile() override;
    // The log file and why the last SaveLogFile could not write it; both empty when it wrote
    // its lines or had none to write.
    QString LogFileFailurePath() const { return Log ? Log->FailedPath() : QString(); }
    QString LogFileFailureReason() const { return Log ? Log->FailureReason() : QString(); }
    // While a preview, a run or an undo works (the session's Pump): the memo and the
    // progress bar catch up ten times a second, and every few seconds of a run LogLines
    // go to the log file.
    void CatchUp();
    // Shows every line still waiting for MemoLog now (before a box that ends a run).
    void FlushLog();

    // Sponsored link: the banner's events.
    void RichEdit1MouseEnter();
    void RichEdit1MouseLeave();
    void RichEdit1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the session asks and tells the window, besides its log lines.
    void Refused(const QList<RefusedPath>& paths, bool folderRemains) override;
    bool Confirm(const RunOptions& options, const Previews& previews) override;
    void Completed(const RunSummary& summary) override;
    void UndoCompleted(const UndoCounters& counters) override;
    bool StopAsked() const override;
    void Failed(const QString& error) override;
    void Pump() override;
    bool AskStop() override;
    void CloseStopQuestion() override;
    void OnPhaseChanged(CleanupSession::Phase phase);

    // Hands paths to WMDropFiles from the event loop, as a drop does.
    void PostDrop(const QList<QByteArray>& paths);
    QString ConfirmationText() const;
    void AskToStop();
    void ShowCompletion(const RunSummary& summary);
    // The progress bar catches up with the files examined, the labels above it with the
    // folder at hand and the folders waiting.
    void ShowProgress();
    void ShowWaiting();
    // The progress controls shown (a preview, a run, an undo) or hidden.
    void ShowProgressControls(bool shown);
    void EndRun();
    void SetSettingsEnabled(bool enabled);
    void CreateUndoAction();
    void FillUndoEarlier(QMenu* menu);
    void ShowUndoCompletion(const UndoCounters& counters);
    bool LoadUndo(TrashUndo& undo);

    void ShowBanner();

    // The window's place: remembered in settings.ini (section Window), fitted to the screen.
    void LoadWindowGeometry(const IniFile& ini);
    void FitToScreen();
    bool m_positioned = false; // placed where it was remembered, not where the system chose

    void CreateControls();
    void KeyFilter(QChar& Key);
    void OnCommitDataRequest(QSessionManager& manager);

    QLabel* m_banner = nullptr; // "RichEdit1"
    SponsoredLink m_sponsor;

    bool m_shown = false;
    bool m_activatable = false; // FormShow has run
    QList<QByteArray> m_commandLine;
    CleanupSession* m_session = nullptr;
    bool m_undoAfterRun = false; // the completion box's undo button was pressed
    QString m_runRecord;         // the record of the run that box was about

    // The screen side of the activity log and the clocks of the pump (GetTickCount64).
    QTimer* m_logFlushTimer = nullptr;
    quint64 m_nextScreenUpdate = 0;
    quint64 m_nextLogSave = 0;
};
