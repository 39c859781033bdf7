// Cleans one folder with the real engine, as a run does: the preview (which gives the
// progress bar its range), then the run of the folder with its banner, walk and totals,
// every line into the activity log, and the log file. Prints the seconds each part took.
//
// Usage: walk_bench DIR KEEP-LIST [--trash]
#include "LogObserver.h"

#include "engine/CleanupRun.h"
#include "log/ActivityLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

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
    const FolderPreview preview = run.Preview(folder).value_or(FolderPreview()); // as before the confirmation
    const qint64 previewed = clock.nsecsElapsed();
    const RunCounters counters = run.RunFolder(folder, preview.files).value_or(RunCounters());
    const qint64 walked = clock.nsecsElapsed();
    const bool saved = observer.Log().SaveLogFile(programFolder.filePath("mrgt_log.txt"));
    const qint64 all = clock.nsecsElapsed();

    std::printf("%.3f seconds (preview %.3f, walk %.3f, log file %.3f): %d files, %d targeted, %d deleted, %d failed\n",
                all / 1e9, previewed / 1e9, (walked - previewed) / 1e9, (all - walked) / 1e9, preview.files,
                counters.targeted, counters.deleted, counters.failed);
    return counters.failed == 0 && saved ? 0 : 1;
}
