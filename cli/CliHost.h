#pragma once

// marrowgate-cli: the cleanup session (engine/CleanupSession) shown on a terminal. The
// CliHost answers the session's questions from the command line (cli/CliOptions) and
// settings.ini (core/StoredSettings), prints the preview in the confirmation's words, asks
// y/N on a terminal, shows the progress on standard error, keeps the activity log
// (log/ActivityLog) in the log file as the window does, and decides the exit code. With
// --json the preview and the result go to standard output as one object
// (cli/JsonReport). Ctrl+C (platform/Console) stops the run after the file at hand.

#include "cli/CliOptions.h"
#include "core/StoredSettings.h"
#include "engine/CleanupSession.h"
#include "log/ActivityLog.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include <atomic>
#include <cstdio>

// The exit codes; a stop signal gives 128 + its number (130 for Ctrl+C).
enum CliExit : int {
    ExitDone = 0,     // all done, or nothing to do
    ExitProblems = 1, // some files failed or were skipped for a reason; an error
    ExitBadUsage = 2,
    ExitRefused = 3,  // a folder refused, or no confirmation
};

class CliHost : public SessionHost
{
public:
    CliHost(const CliOptions& options, const StoredSettings& settings);
    ~CliHost() override;

    // Cleans the folders of the command line, undoes a trash run, or lists those that can
    // be undone; the exit code.
    int Run();

    // The options the run takes: the command line over settings.ini.
    RunOptions Options() const { return m_runOptions; }

private:
    int Clean();
    int Undo();
    int History();
    int ExitCode(int code) const;

    // SessionHost
    RunOptions ReadOptions() const override { return m_runOptions; }
    void Refused(const QList<RefusedPath>& paths, bool folderRemains) override;
    bool Confirm(const RunOptions& options, const Previews& previews) override;
    void Completed(const RunSummary& summary) override;
    void UndoCompleted(const UndoCounters& counters) override;
    void Failed(const QString& error) override;
    void AddLog(const QString& text) override;
    void FileListed(const QByteArray& path, const QString& shown) override;
    void SaveLogFile() override;
    void Pump() override;
    bool StopAsked() const override;

    bool Ask(const QString& preview);
    QString PreviewText(const RunOptions& options, const Previews& previews) const;
    void PrintProgress();
    void LogFailureTold();

    // Output: Say is the normal text (standard output; none with --json or --quiet, whose
    // object says it all), Tell goes to standard error always.
    void Say(const QString& text);
    void Tell(const QString& text);
    void Write(FILE* stream, const QString& text);
    // Standard output could not be written (a reader that went, a full disk): told on
    // standard error once, and the work stops as for Ctrl+C.
    void OutputFailed(int error);
    void ClearProgress();

    const CliOptions m_options;
    RunOptions m_runOptions;
    bool m_logEnabled = true;
    ActivityLog m_log;
    CleanupSession* m_session = nullptr;

    QJsonObject m_report;
    QJsonArray m_files; // --json --list: the files listed
    bool m_refused = false;
    bool m_confirmed = false;
    bool m_notConfirmed = false; // asked, and not answered yes
    bool m_problems = false;
    bool m_stopAsked = false;
    QString m_record; // the record an undo spends
    std::atomic<bool> m_outputFailed{false}; // read by the work's threads (StopAsked)

    // Progress: the session's, on a clock of its own.
    QElapsedTimer m_clock;    // since the start
    QElapsedTimer m_runClock; // since the run or the undo began
    qint64 m_nextProgress = 0;
    qint64 m_nextLogSave = 0;
    bool m_progressShown = false;
    bool m_progressOn = false;
};
