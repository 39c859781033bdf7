#pragma once

// A cleanup as the user lives it, without a window: folders arrive (a drop, the folder
// chooser, a later start of the program, the command line — all by Enqueue), each is
// opened once, the refused ones are told, the rest are previewed, confirmed and cleaned,
// and the end is reported. The session owns the queue of batches waiting their turn, the
// phase, the stop request, the opened folders and the run's totals. Whoever shows it (the
// window, a command-line tool) is its SessionHost: it answers the questions and shows what
// the session reports; the phase is told by a signal. The preview, the run and the undo
// work on a thread of their own (and the walk on a pool of workers); what they tell
// reaches the host on the session's thread, in batches, while its event loop turns. While
// the user is asked whether to stop, the workers wait after the file at hand.

#include "engine/ChosenFolder.h"
#include "engine/CleanupRun.h"
#include "engine/TrashUndo.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;
class QTimer;

// Where a batch of folders came from: a command-line batch ends the program when it was
// cancelled or has cleaned a folder.
enum class Origin { Drop, CommandLine };

// Why a path given is not cleaned, told before anything is previewed.
enum class Refusal {
    Missing,       // nothing has that name
    NotAFolder,    // a file
    RefusedTarget, // "/" or the home folder itself
    CannotOpen,    // it may be there, but cannot be opened (no permission, a path too long)
};

// A path given that is not cleaned, and why.
struct RefusedPath {
    QByteArray path;
    Refusal why = Refusal::Missing;
    int error = 0; // CannotOpen: the system's error number

    bool operator==(const RefusedPath& other) const
    {
        return path == other.path && why == other.why && error == other.error;
    }
};

// What the preview found in each chosen folder, by its path as given.
using Previews = QList<QPair<QByteArray, FolderPreview>>;

// How a run ended, for the completion report.
struct RunSummary {
    Origin origin = Origin::Drop;
    bool anyFolder = false; // a folder was cleaned (or looked at and skipped for a reason)
    bool stopped = false;
    bool trashRun = false;  // the files went to the trash: the run can be undone
    int removed = 0;        // files that went
    int failed = 0;         // files that could not go
    int skipped = 0;        // paths given that were left alone (no folder, refused, protected,
                            // nothing to keep, changed since the confirmation) and folders or
                            // entries the walk skipped for a reason (see the log)
    int stayed = 0;         // files that stay: kept, or not reached after a stop
    QString recordPath;     // the record of a trash run that moved anything (its undo)
    QString recordError;    // why that record could not be written (its place and the
                            // reason): what went after is not recorded; counted as a problem
    QStringList chosenRemoved; // chosen folders that ended up empty and were removed, as shown
    static constexpr int ShownProblems = 100;
    QStringList problems;   // the first failures and skips, with their reasons
    int problemCount = 0;

    // Nothing failed, nothing was skipped for a reason, nothing was stopped, and nothing
    // else went wrong (a companion folder left under its temporary name, the record).
    bool Clean() const { return !stopped && failed == 0 && skipped == 0 && problemCount == 0; }
};

class SessionHost
{
public:
    virtual ~SessionHost() = default;

    // The options as the user has set them now (read once for each batch).
    virtual RunOptions ReadOptions() const = 0;
    // The paths of a batch that are not cleaned, each with why, before anything is looked
    // at; not called when every path is a folder that may be cleaned. With no folder left
    // (folderRemains false) the batch ends there: nothing else is asked.
    virtual void Refused(const QList<RefusedPath>& paths, bool folderRemains) = 0;
    // The confirmation of what the preview found: false cancels.
    virtual bool Confirm(const RunOptions& options, const Previews& previews) = 0;
    // The run has ended and its log lines are saved: the completion report.
    virtual void Completed(const RunSummary& summary) = 0;
    // An undo has ended and its log lines are saved: its report.
    virtual void UndoCompleted(const UndoCounters& counters) = 0;
    // An error ended the run or the undo; it is logged and the log saved.
    virtual void Failed(const QString& error) = 0;

    // One activity-log line.
    virtual void AddLog(const QString& text) = 0;
    // The log's lines so far go to the log file (when the log is on).
    virtual void SaveLogFile() = 0;
    // Called from the event loop about every 30 ms while a preview, a run or an undo works
    // (after the lines told since the last call), and before a command-line batch's first
    // question: the host shows how far the work has come (CurrentProgress) and saves its
    // log now and then.
    virtual void Pump() = 0;
    // Whether to stop the run or the undo at hand, asked when the user wants to stop
    // (CleanupSession::AskToStop) while the workers wait after the files at hand; the event
    // loop may turn meanwhile. By default the work stops without a question.
    virtual bool AskStop() { return true; }
    // The work ended while AskStop was asking: its question is to close now, answered no
    // (the report follows once AskStop has returned).
    virtual void CloseStopQuestion() {}
    // With RunOptions::listFiles: a file that went, or that the preview found would go
    // (told while the phase is Previewing), by its path's bytes and as the log shows it.
    virtual void FileListed(const QByteArray& path, const QString& shown)
    {
        Q_UNUSED(path);
        Q_UNUSED(shown);
    }
    // Asked by the work's threads after each file, beside the session's own stop: a stop
    // the host learns of without its event loop (a signal), which may be blocked (a full
    // pipe). Must be safe to call from any thread.
    virtual bool StopAsked() const { return false; }
};

class CleanupSession : public QObject, private RunObserver
{
    Q_OBJECT

public:
    // How far the preview, the run or the undo at hand has come.
    struct Progress {
        int done = 0;         // files examined (by an undo: entries put back or tried)
        int total = 0;        // of a run: the files its preview met; of an undo: its entries
        qint64 elapsedMs = 0; // since the work began
        QString folder;       // the chosen folder being cleaned, as shown (a run only)
    };

    enum class Phase {
        Idle,
        Previewing, // the chosen folders are walked, nothing removed
        Confirming, // the host asks the user
        Running,    // files are removed
        Undoing,    // a trash run is put back
    };
    Q_ENUM(Phase)

    explicit CleanupSession(SessionHost& host, QObject* parent = nullptr);
    ~CleanupSession() override;

    // Folders to clean. When the session is idle they are taken at once: they are opened
    // and their preview starts, and the rest follows from the event loop; otherwise they
    // wait for the cleanup at hand and each waiting batch has its turn, with its own
    // confirmation.
    void Enqueue(const QList<QByteArray>& folders, Origin origin);
    // Runs an event loop until the session is idle and no batch waits (for a host without
    // an event loop of its own, and for tests).
    void WaitUntilIdle();

    Phase CurrentPhase() const { return m_phase; }
    bool IsIdle() const { return m_phase == Phase::Idle; }
    int WaitingBatches() const { return int(m_queue.size()); }
    // The paths of the batches that wait their turn, in order.
    QList<QByteArray> WaitingFolders() const;

    // A preview, a run or an undo stops after the files at hand.
    void RequestStop();
    bool StopRequested() const { return m_stopRequested; }
    // The user wants to stop (Esc, a stop button): a preview stops at once; for a run or an
    // undo the host is asked (AskStop) while the workers wait after the files at hand, and
    // a yes stops it. Nothing when the question is open already or a stop was asked.
    void AskToStop();
    bool StopQuestionOpen() const { return m_asking; }
    // closeRequested is signalled once the session is idle and no batch waits.
    void CloseWhenIdle();

    // Files examined by the preview, or by the run or the undo so far.
    int FilesExamined() const { return m_filesExamined; }
    Progress CurrentProgress() const;

    // Starts putting back a trash run (undo, loaded), then reports; false when the
    // session is busy and nothing was done.
    bool Undo(std::unique_ptr<TrashUndo> undo);

Q_SIGNALS:
    void phaseChanged(CleanupSession::Phase phase);
    // A command-line cleanup has ended, or CloseWhenIdle was asked and the session is idle.
    void closeRequested();

private:
    struct Batch {
        QList<QByteArray> paths;
        Origin origin;
    };

    // Something told by the workers: a log line, or the start of a chosen folder's walk
    // (of an undo's, with no folder).
    struct Told {
        QString line;
        int progressTotal = -1; // a walk of this many files begins
        QString folder;         // in this chosen folder
        QByteArray file;        // a file listed (line: as it is shown)
    };

    void Process(Batch batch);
    // Opens each path, tells the refused ones; false when no folder is left to clean.
    bool Choose(const Batch& batch, QList<QByteArray>& merged);
    // On the work's thread: walks the chosen folders as the run will, removing nothing.
    void PreviewChosen();
    void Previewed();
    // On the work's thread: cleans the chosen folders.
    void RunChosen();
    void RanChosen(const QString& error);
    void FailedWith(const QString& error);
    void Cancelled();
    void NothingLeft();
    void Problem(const QString& text);
    void SetPhase(Phase phase);
    void Ended();

    // Runs work on a thread of its own; then, back on the session's thread once it has
    // ended and all it told is delivered, calls then with the message of what it threw.
    void StartWork(std::function<void()> work, std::function<void(const QString& error)> then);
    void WorkEnded(const QString& error);
    void FinishWork(const QString& error);
    void ResetProgress(int total);
    // The workers wait in GoOn while held.
    void Hold(bool held);
    // Hands what the workers told since the last time to the host, in order.
    void Deliver();

    // What the engine tells, from any worker: kept for the session's thread, counted, and
    // asked whether to go on.
    void AddLog(const QString& text) override;
    void ProgressStart(int total) override;
    void ProgressStep() override;
    bool GoOn() override;
    void CompanionRenameFailed(const QString& paths) override;
    void RemovalFailed(const QString& path, const QString& reason) override;
    void FileListed(const QByteArray& path, const QString& shown) override;

    SessionHost& m_host;
    Phase m_phase = Phase::Idle;
    QList<Batch> m_queue;
    std::atomic<bool> m_stopRequested{false};
    bool m_closeWhenIdle = false;
    std::atomic<int> m_filesExamined{0};
    // The progress of the work at hand (Progress); its folder as delivered.
    int m_progressTotal = 0;
    QString m_progressFolder;
    quint64 m_workStarted = 0; // GetTickCount64
    quint64 m_workEnded = 0;   // 0 while it works
    QString m_folderAtHand; // the work's thread's: the chosen folder its run cleans

    // The batch at hand: its options, its folders (opened when they came), what their
    // preview found, and how its run ended.
    Origin m_origin = Origin::Drop;
    RunOptions m_options;
    std::vector<ChosenFolder> m_chosen;
    QList<QByteArray> m_merged; // given inside another chosen folder, or twice
    int m_refusedCount = 0;     // paths that were refused
    Previews m_previews;
    RunSummary m_summary;

    // The work under way, and what it has told that the host has not seen yet.
    QThread* m_work = nullptr;
    QString m_workError; // what the work threw, read once it has ended
    std::atomic<bool> m_workDone{false};
    std::function<void(const QString& error)> m_then;
    QTimer* m_tick = nullptr;
    std::mutex m_toldLock; // guards m_told and m_summary's problems
    std::vector<Told> m_told;
    std::unique_ptr<TrashUndo> m_undo;
    UndoCounters m_undone;

    // The stop question: while it is open the workers are held; work that ends meanwhile
    // is reported once it has closed.
    bool m_asking = false;
    bool m_endWaits = false;
    QString m_endError;
    std::mutex m_holdLock;
    std::condition_variable m_holdChanged;
    std::atomic<bool> m_held{false};
};
