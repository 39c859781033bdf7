// Cleans one folder in trash mode with the real engine, as a run does (count, keep list,
// walk, every line into the activity log, the record of the trash run, the log file), then
// undoes the run as Ctrl+Z does (the record read, every file put back and logged, the log
// file). Prints the seconds each took and their ratio.
//
// Usage: undo_bench DIR KEEP-LIST RECORD-FOLDER [--run-only]
#include "LogObserver.h"

#include "engine/CleanupRun.h"
#include "engine/KeepList.h"
#include "engine/TrashUndo.h"
#include "log/ActivityLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: undo_bench DIR KEEP-LIST RECORD-FOLDER [--run-only]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir programFolder; // the log file lands here
    const QString logFile = programFolder.filePath(QStringLiteral("mrgt_log.txt"));
    RunOptions options;
    options.keepListText = QString::fromLocal8Bit(argv[2]);
    options.useTrash = true;
    options.trashRecordFolder = QString::fromLocal8Bit(argv[3]);
    const QByteArray folder(argv[1]);

    LogObserver runObserver;
    QElapsedTimer clock;
    clock.start();
    RunCounters counters;
    QString record;
    {
        CleanupRun run(options, runObserver);
        run.CountFiles(folder);
        QStringList keepList;
        ParseKeepList(options.keepListText, keepList);
        counters = run.ProcessFolder(folder, &keepList);
        run.FinishRecord();
        record = run.RecordPath();
    }
    bool saved = runObserver.Log().SaveLogFile(logFile);
    const double runSeconds = clock.nsecsElapsed() / 1e9;
    std::printf("run %.3f s: %d moved to the trash, %d failed\n", runSeconds, counters.deleted, counters.failed);
    if (argc > 4 && QByteArray(argv[4]) == "--run-only")
        return counters.failed == 0 && saved ? 0 : 1;

    LogObserver undoObserver;
    clock.start();
    TrashUndo undo(record);
    QString reason;
    if (!undo.Load(reason)) {
        std::fprintf(stderr, "the record cannot be read: %s\n", qPrintable(reason));
        return 1;
    }
    const UndoCounters undone = undo.Run(undoObserver);
    saved = undoObserver.Log().SaveLogFile(logFile) && saved;
    const double undoSeconds = clock.nsecsElapsed() / 1e9;
    std::printf("undo %.3f s: %d restored, %d failed\n", undoSeconds, undone.restored, undone.failed);
    std::printf("ratio %.3f\n", undoSeconds / runSeconds);
    return counters.failed == 0 && undone.failed == 0 && undone.restored == counters.deleted && saved ? 0 : 1;
}
