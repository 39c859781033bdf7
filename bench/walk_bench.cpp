// Cleans one folder with the real walk, as a run does for each folder: count, keep list,
// walk, log file. Prints the seconds it took.
//
// Usage: walk_bench DIR KEEP-LIST [--trash]
#include "app/Application.h"
#include "app/Unit1.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: walk_bench DIR KEEP-LIST [--trash]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir programFolder; // the log file lands here
    SetExeName(programFolder.filePath("MRGT"));

    TForm1 form;
    form.CheckBoxUseRecycleBin->setChecked(argc > 3 && QByteArray(argv[3]) == "--trash");
    form.CheckBoxEnableLog->setChecked(true);
    const QString folder = QFile::decodeName(argv[1]);

    QElapsedTimer clock;
    clock.start();
    const int total = form.CountFiles(folder);
    QStringList keepList;
    TForm1::ParseKeepList(QString::fromLocal8Bit(argv[2]), keepList);
    int targeted = 0, deleted = 0, failed = 0;
    form.ProcessFolder(folder, &keepList, targeted, deleted, failed);
    form.SaveLogFile();
    const double seconds = clock.nsecsElapsed() / 1e9;

    std::printf("%.3f seconds: %d files, %d targeted, %d deleted, %d failed\n", seconds, total, targeted, deleted,
                failed);
    return failed == 0 ? 0 : 1;
}
