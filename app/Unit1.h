#pragma once

// TForm1 is Marrowgate's one window. It lays out the form, holds the six setting
// controls (read once when a run starts), shows the boxes, and owns the activity log and
// the sponsored link; the cleanup itself is a CleanupRun of the engine, which the window
// adapts as its observer. Its operations live in files of their own:
//   app/Unit1.cpp       layout, texts, busy state, close guard, key filter, the banner, events
//   app/Settings.cpp    LoadSettings / SaveSettings: settings.ini (platform/IniFile)
//   app/RunDriver.cpp   WMDropFiles / FormActivate / TakeHandOver: a cleanup run, from a drop,
//                       the command line or a later start of the program
//   app/LogView.cpp     AddLog / SaveLogFile / ProcessMessages / FlushLog: the log on screen
//   app/LinkLabel.cpp   the drop label as a link to the folder chooser
// Below it: engine/ (CleanupRun), log/ (ActivityLog), sponsor/ (SponsoredLink), core/
// (texts, program paths, errors) and platform/ (what differs between systems).

#include "engine/CleanupRun.h"
#include "log/ActivityLog.h"
#include "sponsor/SponsoredLink.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QSessionManager;
class QTimer;

class TForm1 : public QWidget, private RunObserver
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
    QPlainTextEdit* MemoLog = nullptr;
    QProgressBar* ProgressBar = nullptr;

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
    void WMDropFiles(const QStringList& paths);
    // The drop label's click (or Enter or Space): folders chosen in the folder chooser.
    void Label10Click();
    // A later start of the program hands over its folders (none when it had none): the
    // window comes to the front and takes them as a drop. False when the window is
    // closing and takes nothing.
    bool TakeHandOver(const QStringList& folders);
    void BringToFront();
    // The options of a run, as the controls hold them now.
    RunOptions ReadOptions() const;

    // Settings file.
    void LoadSettings();
    void SaveSettings();

    // Activity log.
    void AddLog(const QString& text) override;
    void SaveLogFile();
    // The event pump of a run: the memo catches up with the log and pending events are
    // handled, at most once per short period however often it is called.
    void ProcessMessages();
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
    // What a run tells the window, besides its log lines.
    void ProgressStart(int total) override;
    void ProgressStep() override;
    bool GoOn() override;
    void CompanionRenameFailed(const QString& paths) override;

    // Cleanup runs.
    // Hands paths to WMDropFiles from the event loop, as a drop does.
    void PostDrop(const QStringList& paths);
    QString ConfirmationText() const;
    bool Confirm() const;
    bool RunFolders(const QStringList& paths, bool& anyFolder);
    void ShowCompletion();
    void EndRun();
    void RunPendingDrops();

    void ShowBanner();
    void CreateControls();
    void KeyFilter(QChar& Key);
    void OnCommitDataRequest(QSessionManager& manager);

    QLabel* m_banner = nullptr; // "RichEdit1"
    SponsoredLink m_sponsor;

    bool m_shown = false;
    bool m_activatable = false;        // FormShow has run
    QList<QStringList> m_pendingDrops; // drops that came during a run
    bool m_confirmingOrRunning = false; // a drop or the command line: from its confirmation to its end
    bool m_closeWhenIdle = false;      // a command-line run has done its work

    // The screen side of the activity log: the memo's state and the clock of the pump.
    bool m_memoHasEmptyLine = false;
    QTimer* m_logFlushTimer = nullptr;
    QElapsedTimer m_pumpClock;
};
