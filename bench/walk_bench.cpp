// Cleans one folder with the real engine, as a run does: the preview (which gives the
// progress bar its range), then the run of the folder with its banner, walk and totals,
// every line into the activity log, and the log file. Prints the seconds each part took.
//
// Usage: walk_bench DIR KEEP-LIST [--trash]
#include "engine/CleanupRun.h"
#include "log/ActivityLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// What the window does with a run's reports, less the screen: every line is logged.
class LogObserver : public RunObserver
{
public:
    void AddLog(const QString& text) override
    {
        m_log.Add(text);
        m_log.TakeWaiting(); // no screen to show them on
    }
    void ProgressStart(int) override {}
    void ProgressStep() override {}
    bool GoOn() override { return true; }
    void CompanionRenameFailed(const QString& paths) override
    {
        std::fprintf(stderr, "companion rename failed: %s\n", qPrintable(paths));
    }
    void RemovalFailed(const QString& path, const QString& reason) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(reason));
    }

    ActivityLog& Log() { return m_log; }

private:
    ActivityLog m_log;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: walk_bench DIR KEEP-LIST [--trash]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir programFolder; // the log file lands here
    RunOptions options;
    options.keepListText = QString::fromLocal8Bit(argv[2]);
    options.useTrash = argc > 3 && QByteArray(argv[3]) == "--trash";
    const QByteArray folder(argv[1]);

    LogObserver observer;
    QElapsedTimer clock;
    clock.start();
    CleanupRun run(options, observer);
    const FolderPreview preview = run.Preview(folder); // as a run does before its confirmation
    const qint64 previewed = clock.nsecsElapsed();
    const RunCounters counters = run.RunFolder(folder, preview.files);
    const qint64 walked = clock.nsecsElapsed();
    const bool saved = observer.Log().SaveLogFile(programFolder.filePath("mrgt_log.txt"));
    const qint64 all = clock.nsecsElapsed();

    std::printf("%.3f seconds (preview %.3f, walk %.3f, log file %.3f): %d files, %d targeted, %d deleted, %d failed\n",
                all / 1e9, previewed / 1e9, (walked - previewed) / 1e9, (all - walked) / 1e9, preview.files,
                counters.targeted, counters.deleted, counters.failed);
    return counters.failed == 0 && saved ? 0 : 1;
}
