#include "WindowFixture.h"

#include "app/Completion.h"
#include "platform/Shell.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QUrl>
#include <QtTest>

// The completion box: "successfully" only for a clean run, else a warning with the counts;
// the way back (undo at once, after a trash run) and the log file (named, shown on request).
class TestCompletion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void box_data();
    void box();
    void showLogButtonShowsTheLogFile();
    void showLogFileWithoutFileManager_data();
    void showLogFileWithoutFileManager();
    void chosenFolderRemovedAndBroughtBack();
    void undoButtonAfterATrashRun_data();
    void undoButtonAfterATrashRun();
    void commandLineRunUndoneBeforeTheWindowCloses();
};

Q_DECLARE_METATYPE(RunSummary)
Q_DECLARE_METATYPE(LogFilePlace)

void TestCompletion::box_data()
{
    QTest::addColumn<RunSummary>("summary");
    QTest::addColumn<LogFilePlace>("log");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<bool>("undo");

    RunSummary clean;
    clean.removed = 1234;
    clean.stayed = 56;
    clean.trashRun = true;
    clean.recordPath = QStringLiteral("/p/mrgt_undo/run-20261215-053012-123-4567.txt");
    const LogFilePlace logged{"/p/mrgt_log.txt", QString()};
    QTest::newRow("clean trash run")
        << clean << logged
        << "プロセスは正常に終了しました。\n\nごみ箱へ移動: 1,234 個、失敗: 0 個、残る: 56 個\n\n"
           "「元に戻す」(Ctrl+Z) でごみ箱から元の場所に戻せます。\n\nログファイル: /p/mrgt_log.txt"
        << false << true;

    RunSummary permanent = clean;
    permanent.trashRun = false;
    QTest::newRow("clean permanent run without a log file")
        << permanent << LogFilePlace() << "プロセスは正常に終了しました。\n\n削除: 1,234 個、失敗: 0 個、残る: 56 個" << false << false;

    RunSummary failed = clean;
    failed.failed = 2;
    failed.problemCount = 2;
    failed.problems = QStringList{"/t/a: Operation not permitted", "/t/b: Operation not permitted"};
    QTest::newRow("failures")
        << failed << logged
        << "処理は終了しましたが、すべては完了していません。\n\nごみ箱へ移動: 1,234 個、失敗: 2 個、残る: 56 個\n\n"
           "「元に戻す」(Ctrl+Z) でごみ箱から元の場所に戻せます。\n\nログファイル: /p/mrgt_log.txt"
        << true << true;

    RunSummary stopped = clean;
    stopped.stopped = true;
    stopped.removed = 0;
    QTest::newRow("stopped before anything went")
        << stopped << logged << "処理を中止しました。\n\nごみ箱へ移動: 0 個、失敗: 0 個、残る: 56 個\n\nログファイル: /p/mrgt_log.txt" << true
        << false;

    RunSummary skipped = permanent;
    skipped.skipped = 1;
    QTest::newRow("a folder skipped")
        << skipped << LogFilePlace()
        << "処理は終了しましたが、すべては完了していません。\n\n削除: 1,234 個、失敗: 0 個、残る: 56 個\n対象外として飛ばしたもの: 1 個"
        << true << false;

    RunSummary unrecorded = clean;
    unrecorded.recordPath.clear();
    unrecorded.recordError = QStringLiteral("/p/mrgt_undo (No space left on device)");
    unrecorded.problemCount = 1;
    unrecorded.problems = QStringList{"Undo record not written: /p/mrgt_undo (No space left on device)"};
    QTest::newRow("undo record not written")
        << unrecorded << logged
        << "処理は終了しましたが、すべては完了していません。\n\nごみ箱へ移動: 1,234 個、失敗: 0 個、残る: 56 個\n\n"
           "元に戻すための記録を書き込めませんでした。記録されなかったファイルは元に戻せません（ごみ箱には残っています）: "
           "/p/mrgt_undo (No space left on device)\n\nログファイル: /p/mrgt_log.txt"
        << true << false;
    // The folders the user chose are named when they went themselves.
    RunSummary chosenGone = permanent;
    chosenGone.chosenRemoved = QStringList{"/t/Docs", "/t/Old"};
    QTest::newRow("chosen folders removed")
        << chosenGone << LogFilePlace()
        << "プロセスは正常に終了しました。\n\n削除: 1,234 個、失敗: 0 個、残る: 56 個\n"
           "選んだフォルダ /t/Docs、/t/Old は空になったため、フォルダごと削除しました。"
        << false << false;

    QTest::newRow("log file not written")
        << permanent << LogFilePlace{"/p/mrgt_log.txt", "/p/mrgt_log.txt"}
        << "処理は終了しましたが、すべては完了していません。\n\n削除: 1,234 個、失敗: 0 個、残る: 56 個\n\n"
           "ログファイルに記録できませんでした: /p/mrgt_log.txt"
        << true << false;
}

void TestCompletion::box()
{
    QFETCH(RunSummary, summary);
    QFETCH(LogFilePlace, log);
    QFETCH(QString, text);
    QFETCH(bool, warning);
    QFETCH(bool, undo);
    DialogRecorder recorder;
    recorder.QueueAnswer(undo ? Dialogs::Answer::Extra : Dialogs::Answer::Ok);
    QCOMPARE(ShowCompletionBox(summary, log), undo ? CompletionChoice::Undo : CompletionChoice::Ok);
    QCOMPARE(recorder.boxes.size(), 1);
    const Dialogs::Box& box = recorder.boxes[0];
    QCOMPARE(box.text, text);
    QVERIFY(!box.text.contains("正常") || !warning); // never "successfully" beside a problem
    QCOMPARE(box.caption, QStringLiteral("完了"));
    QCOMPARE(box.icon, warning ? Dialogs::Icon::Warning : Dialogs::Icon::Information);
    QCOMPARE(box.buttons, Dialogs::Buttons::Ok);
    QCOMPARE(box.extraButton, undo ? QStringLiteral("元に戻す") : QString());
    QCOMPARE(box.actionButton.isEmpty(), log.file.isEmpty());
    QCOMPARE(box.details, summary.problems.join('\n'));
}

// The button shows the log file in the file manager (the folder that holds it), and the
// box stays.
void TestCompletion::showLogButtonShowsTheLogFile()
{
    QList<QUrl> opened;
    Shell::SetOpenUrlHandler([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    DialogRecorder recorder;
    recorder.QueueAction([&] { recorder.boxes.last().action(); });
    ShowCompletionBox(RunSummary(), LogFilePlace{"/var/tmp/marrowgate/mrgt_log.txt", QString()});
    Shell::SetOpenUrlHandler({});
    QCOMPARE(recorder.boxes[0].actionButton, QStringLiteral("ログファイルを表示"));
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile("/var/tmp/marrowgate")});
}

void TestCompletion::showLogFileWithoutFileManager_data()
{
    QTest::addColumn<bool>("fileOpens");
    QTest::newRow("the file opens") << true;
    QTest::newRow("nothing opens it") << false;
}

// No program opens the folder: the log file itself is opened with its application; when
// none opens it either, a box says so and where the file is.
void TestCompletion::showLogFileWithoutFileManager()
{
    QFETCH(bool, fileOpens);
    const QString log = QStringLiteral("/var/tmp/marrowgate/mrgt_log.txt");
    QList<QUrl> tried;
    Shell::SetOpenUrlHandler([&](const QUrl& url) {
        tried.append(url);
        return fileOpens && url == QUrl::fromLocalFile(log);
    });
    DialogRecorder recorder;
    recorder.QueueAction([&] { recorder.boxes.last().action(); });
    ShowCompletionBox(RunSummary(), LogFilePlace{log, QString()});
    Shell::SetOpenUrlHandler({});
    QCOMPARE(tried, (QList<QUrl>{QUrl::fromLocalFile("/var/tmp/marrowgate"), QUrl::fromLocalFile(log)}));
    if (fileOpens) {
        QCOMPARE(recorder.boxes.size(), 1);
    } else {
        QCOMPARE(recorder.boxes.size(), 2);
        QCOMPARE(recorder.boxes[1].text, "ログファイルを表示できるプログラムが見つかりません。ログファイルの場所: " + log);
        QCOMPARE(recorder.boxes[1].icon, Dialogs::Icon::Warning);
    }
}

void TestCompletion::undoButtonAfterATrashRun_data()
{
    QTest::addColumn<bool>("undo");
    QTest::newRow("undo") << true;
    QTest::newRow("OK") << false;
}

// After a trash run, the box's undo button puts every file back at once, without a second
// question; OK leaves them in the trash.
void TestCompletion::undoButtonAfterATrashRun()
{
    QFETCH(bool, undo);
    WindowFixture f;
    f.create();
    QTemporaryDir tree;
    for (const char* file : {"one/a.txt", "one/sub/b.txt", "one/keep.jpg"})
        QVERIFY(WriteFile(tree.filePath(QLatin1String(file)), "x"));
    f.form->CheckBoxUseRecycleBin->setChecked(true);
    f.dialogs.QueueAnswer(Dialogs::Answer::Ok);                                        // the confirmation
    f.dialogs.QueueAnswer(undo ? Dialogs::Answer::Extra : Dialogs::Answer::Ok);        // the completion
    f.form->WMDropFiles(Paths({tree.filePath("one")}));
    f.form->Session().WaitUntilIdle();
    const Dialogs::Box& done = f.dialogs.boxes[1];
    QVERIFY2(done.text.startsWith("プロセスは正常に終了しました。\n\nごみ箱へ移動: 2 個、失敗: 0 個、残る: 1 個"), qPrintable(done.text));
    QVERIFY(done.text.contains("ログファイル: " + f.program.file("mrgt_log.txt")));
    QCOMPARE(done.extraButton, QStringLiteral("元に戻す"));
    if (!undo) {
        QCOMPARE(f.dialogs.boxes.size(), 2);
        QVERIFY(!QFile::exists(tree.filePath("one/a.txt")));
        QCOMPARE(f.trashed().size(), 2);
        return;
    }
    // No question first: the box after the completion is the undo's own report.
    QCOMPARE(f.dialogs.boxes.size(), 3);
    QCOMPARE(f.dialogs.boxes[2].text, QStringLiteral("2 個のファイルを元に戻しました。"));
    QVERIFY(QFile::exists(tree.filePath("one/a.txt")) && QFile::exists(tree.filePath("one/sub/b.txt")));
    QVERIFY(f.trashed().isEmpty());
    QVERIFY(!f.form->IsProcessing && f.form->EditExtensions->isEnabled());
}

// A run from the command line still closes the program after its box: its undo button is
// the way back, and the undo is done before the window closes.
void TestCompletion::commandLineRunUndoneBeforeTheWindowCloses()
{
    WindowFixture f;
    QTemporaryDir tree;
    QVERIFY(WriteFile(tree.filePath("one/a.txt"), "x"));
    f.create();
    f.form->SetCommandLine(Paths({tree.filePath("one")}));
    f.dialogs.QueueAnswer(Dialogs::Answer::Ok);
    f.dialogs.QueueAnswer(Dialogs::Answer::Extra);
    f.form->show();
    QTRY_VERIFY(!f.form->isVisible());
    QCOMPARE(f.dialogs.boxes.size(), 3);
    QCOMPARE(f.dialogs.boxes[2].text, QStringLiteral("1 個のファイルを元に戻しました。"));
    QVERIFY(QFile::exists(tree.filePath("one/a.txt")));
}

// A chosen folder that holds nothing to keep goes itself: the confirmation says so, naming
// it, and so does the completion box; after a trash run the undo makes it again with its
// files, in English as in Japanese.
void TestCompletion::chosenFolderRemovedAndBroughtBack()
{
    WindowFixture f;
    f.create();
    QTemporaryDir tree;
    for (const char* file : {"Docs/a.pdf", "Docs/b.txt", "Docs/old/c.zip", "Photos/d.jpg"})
        QVERIFY(WriteFile(tree.filePath(QLatin1String(file)), "x"));
    f.form->CheckBoxUseRecycleBin->setChecked(true);
    f.dialogs.QueueAnswer(Dialogs::Answer::Ok);    // the confirmation
    f.dialogs.QueueAnswer(Dialogs::Answer::Extra); // the completion: undo
    f.form->WMDropFiles(Paths({tree.filePath("Docs"), tree.filePath("Photos")}));
    f.form->Session().WaitUntilIdle();
    QCOMPARE(f.dialogs.boxes.size(), 3);
    const QString docs = tree.filePath("Docs");
    const QString goes = "選んだフォルダ " + docs + " は空になるため、フォルダごと削除されます。";
    QVERIFY2(f.dialogs.boxes[0].text.contains("\n" + goes + "\n"), qPrintable(f.dialogs.boxes[0].text));
    QVERIFY(!f.dialogs.boxes[0].text.contains(tree.filePath("Photos") + " は空"));
    QVERIFY2(f.dialogs.boxes[1].text.contains("\n選んだフォルダ " + docs + " は空になったため、フォルダごと削除しました。"),
             qPrintable(f.dialogs.boxes[1].text));
    for (const char* file : {"Docs/a.pdf", "Docs/b.txt", "Docs/old/c.zip", "Photos/d.jpg"})
        QVERIFY2(QFile::exists(tree.filePath(QLatin1String(file))), file);
    QVERIFY(f.trashed().isEmpty());
}

QTEST_MAIN(TestCompletion)
#include "tst_completion.moc"
