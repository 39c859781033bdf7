#pragma once

// TForm1 is Marrowgate's one window and its shared state. Its six setting controls are
// the options, read wherever they are used; its members carry the run state. Every
// subsystem is a set of TForm1 operations defined in a file of its own:
//   app/Unit1.cpp              layout, texts, busy state, close guard, key filter, events
//   app/Settings.cpp           LoadSettings / SaveSettings: settings.ini (platform/IniFile)
//   engine/RunDriver.cpp       WMDropFiles / FormActivate: a cleanup run, drop or command line
//   engine/KeepList.cpp        ParseKeepList
//   engine/FolderWalk.cpp      CountFiles / ProcessFolder / IsFolderEmpty
//   engine/CompanionFolder.cpp RemoveHtmlFile / MakeTempName
//   engine/ImageSize.cpp       GetImageSize (Qt image plugins, libheif)
//   engine/Removal.cpp         RemoveFile (platform/Trash or permanent)
//   log/ActivityLog.cpp        AddLog / SaveLogFile / ProcessMessages / FlushLog
//   sponsor/SponsoredLink.cpp  FormShow / LoadSponsoredLink / the banner's events

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QSessionManager;
class QTimer;
class Trash;

class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls, named as in the form (the names are their object names too).
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* EditExtensions = nullptr;
    QCheckBox* CheckBoxDeleteSmallImage = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* EditWidth = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* EditHeight = nullptr;
    QLabel* Label7 = nullptr;
    QCheckBox* CheckBoxUseRecycleBin = nullptr;
    QCheckBox* CheckBoxEnableLog = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QPlainTextEdit* MemoLog = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QLabel* RichEdit1 = nullptr;

    // Shared members.
    bool FirstActivationDone;
    bool IsProcessing;
    std::unique_ptr<QStringList> LogLines; // timestamped lines not yet in the log file
    QString SponsoredLinkUrl;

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
    static void ParseKeepList(const QString& text, QStringList& list);
    int CountFiles(const QString& folder);
    void ProcessFolder(const QString& folder, const QStringList* keepList, int& targeted, int& deleted, int& failed);
    static bool IsFolderEmpty(const QString& folder);
    bool RemoveHtmlFile(const QString& htmlPath);
    static QString MakeTempName(const QString& base);
    static bool GetImageSize(const QString& path, int& width, int& height);
    bool RemoveFile(const QString& path);

    // Settings file.
    void LoadSettings();
    void SaveSettings();

    // Activity log.
    void AddLog(const QString& text);
    void SaveLogFile();
    // The log file and why the last SaveLogFile could not write it; both empty when it wrote
    // its lines or had none to write.
    const QString& LogFileFailurePath() const { return m_logFileFailurePath; }
    const QString& LogFileFailureReason() const { return m_logFileFailureReason; }
    // The event pump of a run: the memo catches up with the log and pending events are
    // handled, at most once per short period however often it is called.
    void ProcessMessages();
    // Shows every line still waiting for MemoLog now (before a box that ends a run).
    void FlushLog();

    // Sponsored link.
    bool LoadSponsoredLink();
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
    // Cleanup runs.
    QString ConfirmationText() const;
    bool Confirm() const;
    void RunFolder(const QString& folder);
    bool RunFolders(const QStringList& paths, bool& anyFolder);
    void ShowCompletion();
    void EndRun();
    void RunPendingDrops();

    void CreateControls();
    void ApplyFormTexts();
    void KeyFilter(QChar& Key);
    void OnCommitDataRequest(QSessionManager& manager);

    bool m_shown = false;
    bool m_activatable = false; // FormShow has run
    QList<QStringList> m_pendingDrops; // drops that came during a run
    bool m_closeWhenIdle = false;      // a command-line run has done its work

    // Activity log: lines waiting for MemoLog, the clock of the event pump, the
    // timestamp of the current second.
    QStringList m_pendingLog;
    bool m_memoHasEmptyLine = false;
    QTimer* m_logFlushTimer = nullptr;
    QElapsedTimer m_pumpClock;
    qint64 m_stampSecond = -1;
    QString m_stamp;
    QString m_logFileFailurePath;
    QString m_logFileFailureReason;

    std::unique_ptr<Trash> m_trash; // made at the first removal to the trash
};
