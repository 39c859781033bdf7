#include "TrashCli.h"
#include "WindowFixture.h"

#include "app/LogMemo.h"
#include "core/ResourceStrings.h"
#include "platform/FileSystemFaults.h"

#include <QAction>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QtTest>

#include <optional>

// The undo of the last trash run as the user meets it: Ctrl+Z in the window, a box that
// names the count, the files back with a log line each, the log file saved, a box that
// tells how it went; the record outlives the program and is spent by the undo.

namespace {

const QString Caption = QStringLiteral("元に戻す");

QString Question(const QString& count)
{
    return QStringLiteral("前回ごみ箱に移動した ") + count + QStringLiteral(" 個のファイルを元に戻しますか？");
}

struct Fixture : WindowFixture {
    QTemporaryDir tree;

    Fixture() { create(); }

    QString path(const QString& relative) const { return tree.filePath(relative); }

    void make(const QStringList& files) const
    {
        for (const QString& file : files)
            QVERIFY(WriteFile(path(file), file.toUtf8()));
    }

    // A drop of the tree, confirmed; its boxes are dropped from the record.
    void clean(bool useTrash = true)
    {
        form->CheckBoxUseRecycleBin->setChecked(useTrash);
        form->WMDropFiles(Paths({tree.path()}));
        form->Session().WaitUntilIdle();
        QCOMPARE(dialogs.boxes.size(), 2);
        dialogs.boxes.clear();
    }

    void showWindow()
    {
        if (form->isVisible())
            return;
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    // Ctrl+Z typed in the window, as a user types it: the focus in the keep-list box.
    void pressCtrlZ(QWidget* focus = nullptr)
    {
        showWindow();
        if (!focus)
            focus = form->EditExtensions;
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
        form->Session().WaitUntilIdle();
    }
};

} // namespace

class TestUndo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ctrlZPutsBackTheLastTrashRun();
    void undoAfterRestart();
    void whatCannotGoBackIsReported();
    void cancelChangesNothing();
    void escapeStopsTheUndo_data();
    void escapeStopsTheUndo();
    void permanentRunLeavesTheTrashRunToUndo();
    void earlierRunsAreListed();
    void unwritableRecordOffersNoUndo();
    void keepListBoxKeepsItsOwnUndo();
    void englishTexts();
};

void TestUndo::ctrlZPutsBackTheLastTrashRun()
{
    Fixture f;
    f.make({"keep.jpg", "a.txt", "sub/b.doc", "sub/deep/c.tmp"});
    f.clean();
    QVERIFY(!QFile::exists(f.path("sub")));
    const QStringList runLog = f.logFile();

    // Inside the closing box the window is still busy, its bar at the end.
    bool busy = false;
    bool actionEnabled = true;
    int barValue = -1;
    int barMaximum = -1;
    f.dialogs.QueueAction({});
    f.dialogs.QueueAction([&] {
        busy = f.form->IsProcessing && f.form->ProgressBar->isVisibleTo(f.form.get());
        actionEnabled = f.form->UndoAction->isEnabled();
        barValue = f.form->ProgressBar->value();
        barMaximum = f.form->ProgressBar->maximum();
    });
    f.pressCtrlZ();

    QCOMPARE(f.dialogs.boxes.size(), 2);
    QVERIFY2(f.dialogs.boxes[0].text.startsWith(Question("3") + QStringLiteral("\n\n")), qPrintable(f.dialogs.boxes[0].text));
    QCOMPARE(f.dialogs.boxes[0].caption, Caption);
    QCOMPARE(f.dialogs.boxes[0].buttons, Dialogs::Buttons::OkCancel);
    QCOMPARE(f.dialogs.boxes[1].text, QStringLiteral("3 個のファイルを元に戻しました。"));
    QCOMPARE(f.dialogs.boxes[1].caption, QStringLiteral("完了"));
    QCOMPARE(f.dialogs.boxes[1].icon, Dialogs::Icon::Information);
    QVERIFY(busy);
    QVERIFY(!actionEnabled);
    QCOMPARE(barMaximum, 3 + 2); // the files and the two folders the run removed
    QCOMPARE(barValue, 3 + 2);

    for (const char* file : {"keep.jpg", "a.txt", "sub/b.doc", "sub/deep/c.tmp"})
        QCOMPARE(ReadFile(f.path(file)), QByteArray(file));
    QVERIFY(f.trashed().isEmpty());
    QStringList restored = {"Restored: " + f.path("a.txt"), "Restored: " + f.path("sub/b.doc"),
                            "Restored: " + f.path("sub/deep/c.tmp"), "Restored folder: " + f.path("sub"),
                            "Restored folder: " + f.path("sub/deep")};
    restored.sort();
    QStringList shown = f.memo().mid(runLog.size());
    shown.sort();
    QCOMPARE(shown, restored);
    QStringList saved = f.logFile().mid(runLog.size());
    saved.sort();
    QCOMPARE(saved, restored); // the log file is saved at the end
    QVERIFY(!f.form->IsProcessing);
    QVERIFY(f.form->UndoAction->isEnabled());
    QVERIFY(!f.form->ProgressBar->isVisibleTo(f.form.get()));
    QCOMPARE(f.form->ProgressBar->value(), 0);

    // The record is spent: a second Ctrl+Z has nothing to offer.
    f.dialogs.boxes.clear();
    f.pressCtrlZ();
    QCOMPARE(f.dialogs.boxes.size(), 1);
    QCOMPARE(f.dialogs.boxes[0].text, QStringLiteral("元に戻せるごみ箱への移動はありません。"));
    QCOMPARE(f.dialogs.boxes[0].buttons, Dialogs::Buttons::Ok);
    QCOMPARE(ReadFile(f.path("a.txt")), QByteArray("a.txt"));
}

// The record outlives the window: the next start of the program (a new window on the same
// program folder) undoes the run of the one before.
void TestUndo::undoAfterRestart()
{
    Fixture f;
    f.make({"a.txt", "sub/b.doc"});
    f.clean();
    f.form.reset();
    QCOMPARE(QDir(f.program.file("mrgt_undo")).entryList(QDir::Files).size(), 1);

    f.create();
    f.form->UndoAction->trigger();
    f.form->Session().WaitUntilIdle();
    QCOMPARE(f.dialogs.boxes.size(), 2);
    QVERIFY2(f.dialogs.boxes[0].text.startsWith(Question("2") + QStringLiteral("\n\n")), qPrintable(f.dialogs.boxes[0].text));
    QCOMPARE(ReadFile(f.path("a.txt")), QByteArray("a.txt"));
    QCOMPARE(ReadFile(f.path("sub/b.doc")), QByteArray("sub/b.doc"));
    QVERIFY(f.trashed().isEmpty());
    QVERIFY(f.memo().contains("Restored: " + f.path("sub/b.doc")));
}

// A file whose place is taken stays in the trash; one that left the trash is told, not
// guessed at; the closing box warns and names them.
void TestUndo::whatCannotGoBackIsReported()
{
    Fixture f;
    f.make({"taken.txt", "gone.txt", "fine.txt"});
    f.clean();
    QVERIFY(WriteFile(f.path("taken.txt"), "new"));
    QVERIFY(QFile::remove(f.data.filePath("Trash/files/gone.txt")));

    f.form->UndoAction->trigger();

    f.form->Session().WaitUntilIdle();
    QCOMPARE(f.dialogs.boxes.size(), 2);
    QVERIFY2(f.dialogs.boxes[0].text.startsWith(Question("3") + QStringLiteral("\n\n")), qPrintable(f.dialogs.boxes[0].text));
    const Dialogs::Box& done = f.dialogs.boxes[1];
    QCOMPARE(done.icon, Dialogs::Icon::Warning);
    QVERIFY2(done.text.startsWith(QStringLiteral("1 個のファイルを元に戻しました。\n2 個のファイルを元に戻せませんでした。\n")),
             qPrintable(done.text));
    QVERIFY2(done.text.contains(f.path("taken.txt") + QStringLiteral(" (元の場所に別のものがあります)")), qPrintable(done.text));
    QVERIFY2(done.text.contains(f.path("gone.txt") + QStringLiteral(" (ごみ箱にありません)")), qPrintable(done.text));
    const QStringList memo = f.memo();
    QVERIFY(memo.contains("Restored: " + f.path("fine.txt")));
    QVERIFY(memo.contains("Failed to restore: " + f.path("taken.txt")));
    QVERIFY(memo.contains("Failed to restore: " + f.path("gone.txt")));
    QCOMPARE(ReadFile(f.path("taken.txt")), QByteArray("new"));
    QCOMPARE(f.trashed(), QStringList{"taken.txt"});
    QVERIFY(TrashList().contains(QLatin1Char(' ') + f.path("taken.txt") + QLatin1Char('\n')));
    QVERIFY(!f.logFile().filter(QStringLiteral("Failed to restore: ")).isEmpty());
}

void TestUndo::cancelChangesNothing()
{
    Fixture f;
    f.make({"a.txt"});
    f.clean();
    const QStringList memo = f.memo();
    f.dialogs.QueueAnswer(Dialogs::Answer::Cancel);
    f.form->UndoAction->trigger();
    f.form->Session().WaitUntilIdle();
    QCOMPARE(f.dialogs.boxes.size(), 1);
    QVERIFY(!QFile::exists(f.path("a.txt")));
    QCOMPARE(f.trashed(), QStringList{"a.txt"});
    QCOMPARE(f.memo(), memo);

    // The offer stands.
    f.dialogs.boxes.clear();
    f.form->UndoAction->trigger();
    f.form->Session().WaitUntilIdle();
    QCOMPARE(f.dialogs.boxes.size(), 2);
    QCOMPARE(ReadFile(f.path("a.txt")), QByteArray("a.txt"));
}

void TestUndo::escapeStopsTheUndo_data()
{
    QTest::addColumn<bool>("button"); // else Esc
    QTest::newRow("Esc") << false;
    QTest::newRow("stop button") << true;
}

// Esc (or the stop button beside the bar) during the undo asks, as during a run; yes stops
// it after the file at hand, and the files it did not reach are offered by the next Ctrl+Z.
// The bar's label says what is being done.
void TestUndo::escapeStopsTheUndo()
{
    QFETCH(bool, button);
    Fixture f;
    f.make({"a.txt", "b.txt", "c.txt"});
    f.clean();
    f.showWindow();
    // At the question, Esc is put in the event queue, and the undo is held at its first
    // step until the window has taken it.
    std::optional<FileSystemFaults::Injection> hold;
    QString shown;
    f.dialogs.QueueAction([&] {
        hold.emplace(FileSystemFaults::Call::OpenFolder, 1, [&] {
            QDeadlineTimer deadline(20000);
            while (!f.form->Session().StopRequested() && !deadline.hasExpired())
                QThread::msleep(5);
        });
        QTimer::singleShot(0, f.form.get(), [&] {
            shown = f.form->StopButton->isVisible() ? f.form->ProgressFolder->toolTip() : QString();
            if (button)
                QTest::mouseClick(f.form->StopButton, Qt::LeftButton);
            else
                QTest::keyClick(f.form.get(), Qt::Key_Escape);
        });
    });
    f.dialogs.QueueAnswer(Dialogs::Answer::Ok);
    f.dialogs.QueueAnswer(Dialogs::Answer::Yes);
    f.form->UndoAction->trigger();
    f.form->Session().WaitUntilIdle();
    QCOMPARE(shown, QStringLiteral("ごみ箱から元に戻しています"));
    QCOMPARE(f.dialogs.boxes.size(), 3);
    QCOMPARE(f.dialogs.boxes[1].text, QStringLiteral("処理を中止しますか？"));
    // The three files stay in the record, and the folder the run removed too unless it was
    // the step at hand when the stop came (made again, then the undo stopped).
    const QString stopped = QStringLiteral("0 個のファイルを元に戻しました。\n処理を中止しました。\n\n"
                                           "%1 個は記録に残しました。もう一度元に戻すと再試行します。");
    QVERIFY2(f.dialogs.boxes[2].text == stopped.arg(4) || f.dialogs.boxes[2].text == stopped.arg(3),
             qPrintable(f.dialogs.boxes[2].text));
    QCOMPARE(f.dialogs.boxes[2].icon, Dialogs::Icon::Warning);
    QCOMPARE(f.trashed().size(), 3);
    QVERIFY(!f.form->IsProcessing);

    f.dialogs.boxes.clear();
    f.form->UndoAction->trigger();
    f.form->Session().WaitUntilIdle();
    QCOMPARE(f.dialogs.boxes.size(), 2);
    QVERIFY2(f.dialogs.boxes[0].text.startsWith(Question("3") + QStringLiteral("\n\n")), qPrintable(f.dialogs.boxes[0].text));
    QVERIFY(f.trashed().isEmpty());
}

// A permanent run leaves the records as they are: Ctrl+Z still undoes the trash run
// before it.
void TestUndo::permanentRunLeavesTheTrashRunToUndo()
{
    Fixture f;
    f.make({"a.txt"});
    f.clean(true);
    f.make({"b.txt"});
    f.clean(false);
    f.form->UndoAction->trigger();
    f.form->Session().WaitUntilIdle();
    QCOMPARE(f.dialogs.boxes.size(), 2);
    QVERIFY2(f.dialogs.boxes[0].text.startsWith(Question("1")), qPrintable(f.dialogs.boxes[0].text));
    QVERIFY2(f.dialogs.boxes[0].text.endsWith(f.tree.path()), qPrintable(f.dialogs.boxes[0].text));
    QCOMPARE(ReadFile(f.path("a.txt")), QByteArray("a.txt"));
    QVERIFY(!QFile::exists(f.path("b.txt")));
    QVERIFY(f.trashed().isEmpty());
}

// Beside Ctrl+Z, the log's context menu lists the runs that can still be undone, newest
// first; one chosen is undone after the question, and the others stay.
void TestUndo::earlierRunsAreListed()
{
    Fixture f;
    f.make({"a.txt"});
    f.clean();
    QTemporaryDir later;
    QVERIFY(WriteFile(later.filePath(QStringLiteral("b.txt")), "b"));
    QVERIFY(WriteFile(later.filePath(QStringLiteral("keep.jpg")), "k"));
    f.form->WMDropFiles(Paths({later.path()}));
    f.form->Session().WaitUntilIdle();
    f.dialogs.boxes.clear();

    std::unique_ptr<QMenu> menu(f.form->MemoLog->CreateContextMenu());
    QAction* earlier = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("前の実行を元に戻す"))
            earlier = action;
    }
    QVERIFY(earlier && earlier->menu());
    Q_EMIT earlier->menu()->aboutToShow();
    const QList<QAction*> runs = earlier->menu()->actions();
    QCOMPARE(runs.size(), 2);
    QVERIFY2(runs[0]->text().contains(later.path()) && runs[0]->text().endsWith(QStringLiteral("(1)")), qPrintable(runs[0]->text()));
    QVERIFY2(runs[1]->text().contains(f.tree.path()), qPrintable(runs[1]->text()));
    runs[1]->trigger();
    f.form->Session().WaitUntilIdle();
    QCOMPARE(f.dialogs.boxes.size(), 2);
    QVERIFY2(f.dialogs.boxes[0].text.startsWith(Question("1")), qPrintable(f.dialogs.boxes[0].text));
    QCOMPARE(ReadFile(f.path("a.txt")), QByteArray("a.txt"));
    QVERIFY(!QFile::exists(later.filePath(QStringLiteral("b.txt"))));
    QCOMPARE(f.trashed(), QStringList{"b.txt"});

    // Ctrl+Z is the newest: the later run.
    f.dialogs.boxes.clear();
    f.form->UndoAction->trigger();
    f.form->Session().WaitUntilIdle();
    QCOMPARE(ReadFile(later.filePath(QStringLiteral("b.txt"))), QByteArray("b"));
}

// A record that cannot be written: the completion box does not say the run went well,
// names the record, and offers no undo; Ctrl+Z has nothing of that run to put back.
void TestUndo::unwritableRecordOffersNoUndo()
{
    Fixture f;
    QVERIFY(WriteFile(f.program.file("mrgt_undo"), "in the way"));
    f.make({"a.txt", "keep.jpg"});
    f.form->WMDropFiles(Paths({f.tree.path()}));
    f.form->Session().WaitUntilIdle();
    QCOMPARE(f.dialogs.boxes.size(), 2);
    const Dialogs::Box& done = f.dialogs.boxes[1];
    QCOMPARE(done.icon, Dialogs::Icon::Warning);
    QVERIFY(done.extraButton.isEmpty());
    QVERIFY2(done.text.contains(QStringLiteral("元に戻すための記録を書き込めませんでした。")), qPrintable(done.text));
    QVERIFY2(done.text.contains(f.program.file("mrgt_undo")), qPrintable(done.text));
    QVERIFY2(!done.text.contains(QStringLiteral("Ctrl+Z")), qPrintable(done.text));
    QCOMPARE(f.trashed(), QStringList{"a.txt"});

    f.dialogs.boxes.clear();
    f.form->UndoAction->trigger();
    f.form->Session().WaitUntilIdle();
    QCOMPARE(f.dialogs.boxes.size(), 1);
    QCOMPARE(f.dialogs.boxes[0].text, QStringLiteral("元に戻せるごみ箱への移動はありません。"));
}

// Typing in the keep-list box is undone there first; once it has nothing left to undo,
// Ctrl+Z is the window's again.
void TestUndo::keepListBoxKeepsItsOwnUndo()
{
    Fixture f;
    f.make({"a.txt"});
    f.clean();
    f.showWindow();
    f.form->EditExtensions->setFocus();
    QTest::keyClicks(f.form->EditExtensions, QStringLiteral(",txt"));
    QCOMPARE(f.form->EditExtensions->text(), QStringLiteral("jpg,png,webp,txt"));

    f.pressCtrlZ();
    QCOMPARE(f.form->EditExtensions->text(), QStringLiteral("jpg,png,webp"));
    QVERIFY(f.dialogs.boxes.isEmpty());

    f.dialogs.QueueAnswer(Dialogs::Answer::Cancel);
    f.pressCtrlZ();
    QCOMPARE(f.dialogs.boxes.size(), 1);
    QVERIFY2(f.dialogs.boxes[0].text.startsWith(Question("1") + QStringLiteral("\n\n")), qPrintable(f.dialogs.boxes[0].text));

    // In the log, too.
    f.dialogs.QueueAnswer(Dialogs::Answer::Cancel);
    f.pressCtrlZ(f.form->MemoLog);
    QCOMPARE(f.dialogs.boxes.size(), 2);
    QVERIFY2(f.dialogs.boxes[1].text.startsWith(Question("1") + QStringLiteral("\n\n")), qPrintable(f.dialogs.boxes[1].text));

    // And in the log's context menu.
    std::unique_ptr<QMenu> menu(f.form->MemoLog->CreateContextMenu());
    QAction* undo = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("元に戻す"))
            undo = action;
    }
    QVERIFY(undo);
    QVERIFY(undo->isEnabled());
    f.dialogs.QueueAnswer(Dialogs::Answer::Cancel);
    undo->trigger();
    QCOMPARE(f.dialogs.boxes.size(), 3);
    QVERIFY2(f.dialogs.boxes[2].text.startsWith(Question("1") + QStringLiteral("\n\n")), qPrintable(f.dialogs.boxes[2].text));
}

void TestUndo::englishTexts()
{
    WindowFixture f;
    QVERIFY(QFile::copy(BuiltEnglishModule(), f.program.file("MRGT.ENU")));
    QTemporaryDir tree;
    for (int i = 0; i < 1234; ++i)
        QVERIFY(WriteFile(tree.filePath(QStringLiteral("f%1.txt").arg(i)), "x"));
    f.create();
    // The run's progress in English, as the bar shows it at the end.
    QString progress;
    f.dialogs.QueueAction({});
    f.dialogs.QueueAction([&] { progress = f.form->ProgressBar->text(); });
    f.form->WMDropFiles(Paths({tree.path()}));
    f.form->Session().WaitUntilIdle();
    QVERIFY2(progress.startsWith(QStringLiteral("1,234 / 1,234 files (100%)")), qPrintable(progress));
    QCOMPARE(f.form->StopButton->text(), QStringLiteral("Stop"));
    f.dialogs.boxes.clear();
    f.dialogs.QueueAnswer(Dialogs::Answer::Cancel);
    f.form->UndoAction->trigger();
    f.form->Session().WaitUntilIdle();
    QCOMPARE(f.dialogs.boxes.size(), 1);
    QCOMPARE(f.dialogs.boxes[0].caption, QStringLiteral("Undo"));
    QVERIFY2(f.dialogs.boxes[0].text.startsWith(QStringLiteral("Put back the 1,234 files the last run moved to the trash?\n\nThe run of ")),
             qPrintable(f.dialogs.boxes[0].text));
    QCOMPARE(f.form->UndoAction->text(), QStringLiteral("Undo"));
    f.form.reset();
    FreeResourceModule();
}

QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
