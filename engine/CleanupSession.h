#pragma once

// A cleanup as the user lives it, without a window: folders arrive (a drop, the folder
// chooser, a later start of the program, the command line — all by Enqueue), each is
// opened once, the refused ones are told, the rest are previewed, confirmed and cleaned,
// and the end is reported. The session owns the queue of batches waiting their turn, the
// phase, the stop request, the opened folders and the run's totals. Whoever shows it (the
// window, a command-line tool) is its SessionHost: it answers the questions and shows what
// the session reports; the phase is told by a signal. The work runs on the caller's
// thread; the host's Pump lets it take input between files.

#include "engine/ChosenFolder.h"
#include "engine/CleanupRun.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>

#include <vector>

class TrashUndo;
struct UndoCounters;

// Where a batch of folders came from: a command-line batch ends the program when it was
// cancelled or has cleaned a folder.
enum class Origin { Drop, CommandLine };

// Why a path given is not cleaned, told before anything is previewed.
enum class Refusal {
    Missing,       // nothing has that name
    NotAFolder,    // a file
    RefusedTarget, // "/" or the home folder itself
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
    static constexpr int ShownProblems = 100;
    QStringList problems;   // the first failures and skips, with their reasons
    int problemCount = 0;

    // Nothing failed, nothing was skipped for a reason, nothing was stopped.
    bool Clean() const { return !stopped && failed == 0 && skipped == 0; }
};

class SessionHost
{
public:
    virtual ~SessionHost() = default;

    // The options as the user has set them now (read once for each batch).
    virtual RunOptions ReadOptions() const = 0;
    // The paths of a batch that are not cleaned, each with why, before anything is looked
    // at; not called when every path is a folder that may be cleaned.
    virtual void Refused(const QList<QPair<QByteArray, Refusal>>& paths) = 0;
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
    // Called once per file during a preview, a run or an undo: the host may take input
    // here (a stop request) and show how far the work has come.
    virtual void Pump() = 0;
    // A companion folder could not be renamed back; paths names it.
    virtual void CompanionRenameFailed(const QString& paths) = 0;
};

class CleanupSession : public QObject, private RunObserver
{
    Q_OBJECT

public:
    enum class Phase {
        Idle,
        Previewing, // the chosen folders are walked, nothing removed
        Confirming, // the host asks the user
        Running,    // files are removed
        Undoing,    // the last trash run is put back
    };
    Q_ENUM(Phase)

    explicit CleanupSession(SessionHost& host, QObject* parent = nullptr);
    ~CleanupSession() override;

    // Folders to clean. When the session is idle they are taken at once (this call returns
    // when their cleanup has ended); otherwise they wait for the cleanup at hand and each
    // waiting batch has its turn, with its own confirmation, from the event loop.
    void Enqueue(const QList<QByteArray>& folders, Origin origin);

    Phase CurrentPhase() const { return m_phase; }
    bool IsIdle() const { return m_phase == Phase::Idle; }
    int WaitingBatches() const { return int(m_queue.size()); }

    // A preview is cancelled at once; a run or an undo stops after the file at hand.
    void RequestStop();
    bool StopRequested() const { return m_stopRequested; }
    // closeRequested is signalled once the session is idle and no batch waits.
    void CloseWhenIdle();

    // Files examined by the preview, or in the chosen folder being cleaned.
    int FilesExamined() const { return m_filesExamined; }

    // Puts back the last trash run (undo, loaded) now, then reports; false when the
    // session is busy and nothing was done.
    bool Undo(TrashUndo& undo);

Q_SIGNALS:
    void phaseChanged(CleanupSession::Phase phase);
    // The cleanup of a chosen folder of total files (as previewed) begins.
    void progressStarted(int total);
    // A command-line cleanup has ended, or CloseWhenIdle was asked and the session is idle.
    void closeRequested();

private:
    struct Batch {
        QList<QByteArray> paths;
        Origin origin;
    };

    void Process(Batch batch);
    // Opens each path, tells the refused ones; false when every path was a refused target.
    bool Choose(const Batch& batch, QList<QByteArray>& merged);
    bool PreviewChosen(const RunOptions& options, Previews& previews);
    RunSummary RunChosen(const RunOptions& options, const QList<QByteArray>& merged, const Previews& previews,
                         Origin origin);
    void Problem(const QString& text);
    void SetPhase(Phase phase);
    void Ended();

    // What the engine tells: forwarded to the host, counted, and asked whether to go on.
    void AddLog(const QString& text) override;
    void ProgressStart(int total) override;
    void ProgressStep() override;
    bool GoOn() override;
    void CompanionRenameFailed(const QString& paths) override;
    void RemovalFailed(const QString& path, const QString& reason) override;

    SessionHost& m_host;
    Phase m_phase = Phase::Idle;
    QList<Batch> m_queue;
    std::vector<ChosenFolder> m_chosen; // the batch at hand's folders, opened when they came
    bool m_stopRequested = false;
    bool m_closeWhenIdle = false;
    int m_filesExamined = 0;
    int m_refusedCount = 0; // paths of the batch at hand that were refused
    RunSummary m_summary;
};
