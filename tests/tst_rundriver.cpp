#include "WindowFixture.h"

#include "app/LogMemo.h"
#include "core/Exception.h"
#include "log/LineListModel.h"
#include "platform/FileSystemFaults.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QThread>
#include <QProgressBar>
#include <QSemaphore>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Question = QStringLiteral("次の拡張子以外のファイルを全て削除しますか？");
const QString KeepLabel = QStringLiteral("削除せずに残す拡張子: ");
const QString SmallNotice = QStringLiteral(
    "ただし、削除対象外の拡張子であっても、表示サイズが小さい画像（jpg, jpeg, png, gif, bmp, webp, avif, heic, hif）は削除されます。");

const QString Clean = QStringLiteral("プロセスは正常に終了しました。");
const QString NotAll = QStringLiteral("処理は終了しましたが、すべては完了していません。");

// The completion box's text: its first line, the counts, the chosen folders that went
// themselves, and where the log file is.
QString Done(const QString& first, int removed, int failed, int stayed, const QString& logLine, const QStringList& gone = {})
{
    const QString chosen = gone.isEmpty() ? QString()
                                          : "\n選んだフォルダ " + gone.join("、") + " は空になったため、フォルダごと削除しました。";
    return first + QStringLiteral("\n\n削除: %1 個、失敗: %2 個、残る: %3 個").arg(removed).arg(failed).arg(stayed) + chosen
        + "\n\n" + logLine;
}

// A window with its files and trash in temporary folders, and a tree to clean.
struct Fixture : WindowFixture {
    QTemporaryDir tree;

    Fixture()
    {
        create();
        form->CheckBoxUseRecycleBin->setChecked(false);
    }

    QString path(const QString& relative) const { return tree.filePath(relative); }
    QString logLine() const { return QStringLiteral("ログファイル: ") + program.file("mrgt_log.txt"); }

    void make(const QStringList& files, const QStringList& folders = {}) const
    {
        for (const QString& file : files)
            QVERIFY(WriteFile(path(file), "x"));
        for (const QString& folder : folders)
            QVERIFY(QDir().mkpath(path(folder)));
    }

    // Shown and active, as the window a user types in: its shortcuts take keys.
    void showActive() const
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void expectIdle() const
    {
        QVERIFY(!form->IsProcessing);
        QVERIFY(form->EditExtensions->isEnabled() && form->CheckBoxEnableLog->isEnabled());
        QVERIFY(!form->ProgressBar->isVisibleTo(form.get()));
        QVERIFY(!form->StopButton->isVisibleTo(form.get()));
        QVERIFY(!form->ProgressFolder->isVisibleTo(form.get()));
        QVERIFY(!form->ProgressWaiting->isVisibleTo(form.get()));
        QCOMPARE(form->ProgressBar->value(), 0);
    }

    // The message box shown now (not one of the recorder's) with this title, if any.
    static QMessageBox* RealBox(const QString& title)
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box && box->isVisible() && box->windowTitle() == title)
                return box;
        }
        return nullptr;
    }
};

} // namespace

class TestRunDriver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void confirmationText_data();
    void confirmationText();
    void onlyFilesDropped();
    void previewInTheConfirmation_data();
    void previewInTheConfirmation();
    void previewNamesTenFoldersAtMost();
    void realConfirmationBox();
    void nothingWouldBeRemoved();
    void homeFolderIsRefused();
    void refusalsOfABatchInOneBox_data();
    void refusalsOfABatchInOneBox();
    void escapeDuringThePreviewCancels_data();
    void escapeDuringThePreviewCancels();
    void stopDuringARun_data();
    void stopDuringARun();
    void stopQuestionHoldsTheRun_data();
    void stopQuestionHoldsTheRun();
    void runEndingClosesTheStopQuestion();
    void progressIsReadable();
    void foldersWaitingAreShown();
    void failuresInTheCompletionBox();
    void fileAndTwoFolders();
    void cancelChangesNothing();
    void emptyKeepList();
    void folderWithoutFiles();
    void unwritableLogIsToldInTheCompletionBox();
    void logIsWrittenAsTheRunGoes();
    void progressIsShownBeforeTheBox_data();
    void progressIsShownBeforeTheBox();
    void linkToFolderCountsAsFolder();
    void realDropEvent();
    void folderNamesThatAreNotText_data();
    void folderNamesThatAreNotText();
    void dropDuringRunRunsAfter();
    void companionRenameFailureIsReported();
    void errorInsideRunLeavesWindowUsable();

    void commandLineRunClosesWindow();
    void commandLineCancelCloses();
    void commandLineWithoutFoldersStaysOpen();
    void secondActivationStartsNothing();
};

void TestRunDriver::confirmationText_data()
{
    QTest::addColumn<QString>("keep");
    QTest::addColumn<bool>("small");
    QTest::addColumn<QString>("text");
    QTest::newRow("default") << "jpg,png,webp" << false << Question + "\n\n" + KeepLabel + "jpg,png,webp";
    QTest::newRow("as typed") << " .JPG, Png " << false << Question + "\n\n" + KeepLabel + " .JPG, Png ";
    QTest::newRow("small images") << "jpg" << true << Question + "\n\n" + KeepLabel + "jpg\n\n" + SmallNotice;
    QTest::newRow("empty") << "" << false << Question + "\n\n" + KeepLabel;
}

void TestRunDriver::confirmationText()
{
    QFETCH(QString, keep);
    QFETCH(bool, small);
    QFETCH(QString, text);
    Fixture f;
    f.form->EditExtensions->setText(keep);
    f.form->CheckBoxDeleteSmallImage->setChecked(small);
    f.dialogs.QueueAnswer(Dialogs::Answer::Cancel);
    f.form->WMDropFiles(Paths({f.tree.path()}));
    f.form->Session().WaitUntilIdle();
    QCOMPARE(f.dialogs.boxes.size(), 1);
    // The box's own text comes first, exactly; the preview follows after a blank line.
    QVERIFY2(f.dialogs.boxes[0].text.startsWith(text + "\n\n"), qPrintable(f.dialogs.boxes[0].text));
    QCOMPARE(f.dialogs.boxes[0].caption, QStringLiteral("確認"));
    QCOMPARE(f.dialogs.boxes[0].buttons, Dialogs::Buttons::OkCancel);
    QCOMPARE(f.dialogs.boxes[0].icon, Dialogs::Icon::Warning);
}

void TestRunDriver::onlyFilesDropped()
{
    Fixture f;
    f.make({"a.txt", "b.txt"});
    f.form->WMDropFiles(Paths({f.path("a.txt"), f.path("b.txt"), f.path("missing")}));
    f.form->Session().WaitUntilIdle();
    QCOMPARE(f.dialogs.boxes.size(), 1); // the paths named as what they are, and nothing else asked
    QCOMPARE(f.dialogs.boxes[0].text, f.path("a.txt") + " はフォルダではありません。\n" + f.path("b.txt")
                                          + " はフォルダではありません。\n" + f.path("missing") + " は存在しません。\n\n"
                                          + "整理できるフォルダがないため、何も削除しません。");
    QVERIFY(f.memo().isEmpty());
    QVERIFY(f.form->Log->LogLines().isEmpty());
    QVERIFY(!QFile::exists(f.program.file("mrgt_log.txt")));
    QVERIFY(QFile::exists(f.path("a.txt")));
    f.expectIdle();
}

void TestRunDriver::previewInTheConfirmation_data()
{
    QTest::addColumn<bool>("useTrash");
    QTest::newRow("trash") << true;
    QTest::newRow("permanent") << false;
}

// What would go is counted by the run's own decisions: by extension, largest first, with
// what stays and the folders that would go; in permanent mode Enter cancels.
void TestRunDriver::previewInTheConfirmation()
{
    QFETCH(bool, useTrash);
    Fixture f;
    f.form->CheckBoxUseRecycleBin->setChecked(useTrash);
    QVERIFY(WriteFile(f.path("one/a.txt"), QByteArray(100, 'a')));
    QVERIFY(WriteFile(f.path("one/sub/b.txt"), QByteArray(250, 'b')));
    QVERIFY(WriteFile(f.path("one/c.log"), QByteArray(1000, 'c')));
    QVERIFY(WriteFile(f.path("one/README"), QByteArray(5, 'r')));
    QVERIFY(WriteFile(f.path("one/keep.jpg"), QByteArray(7000, 'k')));
    QVERIFY(QDir().mkpath(f.path("one/empty")));
    f.dialogs.QueueAnswer(Dialogs::Answer::Cancel);
    f.form->WMDropFiles(Paths({f.path("one")}));
    f.form->Session().WaitUntilIdle();

    QCOMPARE(f.dialogs.boxes.size(), 1);
    const DialogRecorder::Box& box = f.dialogs.boxes[0];
    const QString mode = useTrash ? "ごみ箱に移動します。" : "完全に削除します。元に戻せません。";
    QVERIFY2(box.text.endsWith("\n\n" + f.path("one") + "\n\n" + mode + "\n削除: 4 個のファイル (1.4 kB)\n残る: 1 個 (jpg 1)"),
             qPrintable(box.text));
    QCOMPARE(box.details, QStringLiteral(".log: 1 個 (1.0 kB)\n.txt: 2 個 (350 バイト)\n(拡張子なし): 1 個 (5 バイト)\n\n"
                                         "残るファイル: 1 個\n削除される空のフォルダ: 2 個"));
    QCOMPARE(box.defaultButton, useTrash ? Dialogs::Answer::Ok : Dialogs::Answer::Cancel);
    QVERIFY(QFile::exists(f.path("one/a.txt"))); // a preview removes nothing
    f.expectIdle();
}

// The real box: its text, the table in its details, and Cancel as its default button in
// permanent mode, so that one Enter deletes nothing.
void TestRunDriver::realConfirmationBox()
{
    Fixture f;
    f.form->CheckBoxUseRecycleBin->setChecked(false);
    QVERIFY(WriteFile(f.path("one/a.txt"), QByteArray(100, 'a')));
    f.form->show();
    const Dialogs::MessageBoxHandler recorder = Dialogs::SetMessageBoxHandler({}); // the real box
    QString text;
    QString details;
    QString defaultButton;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        // As the user reads them: without the zero-width joiners that keep words whole.
        text = box->text().remove(QChar(0x2060));
        details = box->detailedText().remove(QChar(0x2060));
        defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
        QTest::keyClick(box, Qt::Key_Return);
    });
    poll.start(10);
    f.form->WMDropFiles(Paths({f.path("one")}));
    f.form->Session().WaitUntilIdle();
    Dialogs::SetMessageBoxHandler(recorder);

    QVERIFY2(text.endsWith(f.path("one") + "\n\n完全に削除します。元に戻せません。\n削除: 1 個のファイル (100 バイト)\n選んだフォルダ "
                           + f.path("one") + " は空になるため、フォルダごと削除されます。"),
             qPrintable(text));
    QCOMPARE(details, QStringLiteral(".txt: 1 個 (100 バイト)\n\n残るファイル: 0 個\n削除される空のフォルダ: 1 個"));
    QCOMPARE(defaultButton, QStringLiteral("キャンセル"));
    QVERIFY(QFile::exists(f.path("one/a.txt"))); // Enter cancelled
    f.expectIdle();
}

void TestRunDriver::previewNamesTenFoldersAtMost()
{
    Fixture f;
    QStringList folders;
    for (int i = 1; i <= 12; ++i) {
        folders.append(f.path(QStringLiteral("folder %1").arg(i, 2, 10, QLatin1Char('0'))));
        QVERIFY(WriteFile(folders.last() + "/x.txt", "x"));
    }
    f.dialogs.QueueAnswer(Dialogs::Answer::Cancel);
    f.form->WMDropFiles(Paths(folders));
    f.form->Session().WaitUntilIdle();
    const QString shown = folders.mid(0, 10).join('\n') + "\n…ほか 2 個のフォルダ";
    QVERIFY2(f.dialogs.boxes[0].text.contains("\n\n" + shown + "\n\n"), qPrintable(f.dialogs.boxes[0].text));
    // Each folder ends up empty and goes itself: three are named, the others counted.
    QVERIFY2(f.dialogs.boxes[0].text.endsWith("削除: 12 個のファイル (12 バイト)\n選んだフォルダ " + folders.mid(0, 3).join("、")
                                              + "、…ほか 9 個のフォルダ は空になるため、フォルダごと削除されます。"),
             qPrintable(f.dialogs.boxes[0].text));
}

void TestRunDriver::nothingWouldBeRemoved()
{
    Fixture f;
    f.make({"one/a.jpg", "one/sub/b.png"});
    f.dialogs.QueueAnswer(Dialogs::Answer::Cancel);
    f.form->WMDropFiles(Paths({f.path("one")}));
    f.form->Session().WaitUntilIdle();
    QVERIFY2(f.dialogs.boxes[0].text.endsWith("\n削除されるものはありません。\n残る: 2 個 (jpg 1, png 1)"),
             qPrintable(f.dialogs.boxes[0].text));
}

// The home folder itself is refused; the other folders of the same drop go on with their
// own preview.
void TestRunDriver::homeFolderIsRefused()
{
    Fixture f;
    f.make({"home/notes.txt", "home/inside/a.txt", "other/b.txt"});
    EnvironmentOverride home("HOME", QFile::encodeName(f.path("home")));
    f.dialogs.QueueAnswer(Dialogs::Answer::Ok);     // the refusal
    f.dialogs.QueueAnswer(Dialogs::Answer::Cancel); // the confirmation of the others
    f.form->WMDropFiles(Paths({f.path("home"), f.path("other"), f.path("home/inside")}));
    f.form->Session().WaitUntilIdle();
    QCOMPARE(f.dialogs.boxes.size(), 2);
    QVERIFY(f.dialogs.boxes[0].text.startsWith(f.path("home") + " は整理できません。"));
    QVERIFY(!f.dialogs.boxes[0].text.contains("何も削除しません")); // other folders remain
    QCOMPARE(f.dialogs.boxes[0].icon, Dialogs::Icon::Warning);
    QVERIFY(f.dialogs.boxes[1].text.contains("\n\n" + f.path("other") + "\n" + f.path("home/inside") + "\n\n"));
    QVERIFY2(f.dialogs.boxes[1].text.endsWith("削除: 2 個のファイル (2 バイト)\n選んだフォルダ " + f.path("other") + "、"
                                              + f.path("home/inside") + " は空になるため、フォルダごと削除されます。"),
             qPrintable(f.dialogs.boxes[1].text));

    // Only the home folder dropped: its refusal, and no confirmation at all.
    f.form->WMDropFiles(Paths({f.path("home")}));
    f.form->Session().WaitUntilIdle();
    QCOMPARE(f.dialogs.boxes.size(), 3);
    QVERIFY(QFile::exists(f.path("home/notes.txt")));
    f.expectIdle();
}

void TestRunDriver::refusalsOfABatchInOneBox_data()
{
    QTest::addColumn<bool>("withFolder"); // a folder that may be cleaned among the paths
    QTest::newRow("no folder left") << false;
    QTest::newRow("a folder left") << true;
}

// Every refused path of a batch (root, home, missing, not a folder) is named in one box;
// with no folder left nothing else is asked, else the folder's confirmation follows.
void TestRunDriver::refusalsOfABatchInOneBox()
{
    QFETCH(bool, withFolder);
    Fixture f;
    f.make({"home/notes.txt", "loose.txt", "other/b.txt"});
    EnvironmentOverride home("HOME", QFile::encodeName(f.path("home")));
    QStringList given{"/", f.path("home"), f.path("missing"), f.path("loose.txt")};
    if (withFolder)
        given.append(f.path("other"));
    f.dialogs.QueueAnswer(Dialogs::Answer::Ok);
    f.dialogs.QueueAnswer(Dialogs::Answer::Cancel);
    f.form->WMDropFiles(Paths(given));
    f.form->Session().WaitUntilIdle();

    QCOMPARE(f.dialogs.boxes.size(), withFolder ? 2 : 1);
    const QStringList lines = f.dialogs.boxes[0].text.split('\n');
    QVERIFY2(lines.size() == (withFolder ? 4 : 6), qPrintable(f.dialogs.boxes[0].text));
    QVERIFY(lines[0].startsWith("/ は整理できません。"));
    QVERIFY(lines[1].startsWith(f.path("home") + " は整理できません。"));
    QCOMPARE(lines[2], f.path("missing") + " は存在しません。");
    QCOMPARE(lines[3], f.path("loose.txt") + " はフォルダではありません。");
    if (withFolder)
        QCOMPARE(f.dialogs.boxes[1].caption, QStringLiteral("確認"));
    else
        QCOMPARE(lines.mid(4), (QStringList{QString(), "整理できるフォルダがないため、何も削除しません。"}));
    QCOMPARE(f.dialogs.boxes[0].buttons, Dialogs::Buttons::Ok);
    QVERIFY(QFile::exists(f.path("home/notes.txt")) && QFile::exists(f.path("other/b.txt")));
    f.expectIdle();
}

void TestRunDriver::escapeDuringThePreviewCancels_data()
{
    QTest::addColumn<bool>("button"); // else Esc
    QTest::newRow("Esc") << false;
    QTest::newRow("stop button") << true;
}

// Esc or the stop button while the preview walks: nothing happens, as with the box's Cancel.
void TestRunDriver::escapeDuringThePreviewCancels()
{
    QFETCH(bool, button);
    Fixture f;
    f.make({"one/a.txt", "one/b.txt"});
    f.showActive();
    bool buttonShown = false;
    QTimer::singleShot(0, f.form.get(), [&] {
        buttonShown = f.form->StopButton->isVisible();
        if (button)
            QTest::mouseClick(f.form->StopButton, Qt::LeftButton);
        else
            QTest::keyClick(f.form.get(), Qt::Key_Escape);
    });
    f.form->WMDropFiles(Paths({f.path("one")}));
    f.form->Session().WaitUntilIdle();
    QVERIFY(buttonShown);
    QVERIFY(f.dialogs.boxes.isEmpty());
    QVERIFY(QFile::exists(f.path("one/a.txt")) && QFile::exists(f.path("one/b.txt")));
    QVERIFY(f.memo().isEmpty());
    f.expectIdle();
}

void TestRunDriver::stopDuringARun_data()
{
    QTest::addColumn<bool>("closeButton"); // else Esc
    QTest::addColumn<bool>("yes");
    QTest::newRow("Esc, yes") << false << true;
    QTest::newRow("Esc, no") << false << false;
    QTest::newRow("close button, yes") << true << true;
    QTest::newRow("close button, no") << true << false;
}

// Asked during a run, a stop takes effect after the file at hand: the folder is logged as
// cancelled with what was done, the log file is saved, the completion box says so, and
// the other folders of the drop are not run. Through the close button, the window then
// closes.
void TestRunDriver::stopDuringARun()
{
    QFETCH(bool, closeButton);
    QFETCH(bool, yes);
    Fixture f;
    f.make({"one/a.txt", "one/b.txt", "one/c.txt", "two/d.txt"});
    f.showActive();
    // At the confirmation, a stop is put in the event queue: the run's first pump takes it.
    // The run is held in its first listing until the question has been asked.
    std::atomic<bool> asked{false};
    std::optional<FileSystemFaults::Injection> hold;
    f.dialogs.QueueAction([&] {
        hold.emplace(FileSystemFaults::Call::List, 1, [&] {
            QDeadlineTimer deadline(20000);
            while (!asked && !deadline.hasExpired())
                QThread::msleep(5);
        });
        QTimer::singleShot(0, f.form.get(), [&] {
            if (closeButton)
                f.form->close();
            else
                QTest::keyClick(f.form.get(), Qt::Key_Escape);
        });
    });
    f.dialogs.QueueAction([&] { asked = true; });
    f.dialogs.QueueAnswer(Dialogs::Answer::Ok);
    f.dialogs.QueueAnswer(yes ? Dialogs::Answer::Yes : Dialogs::Answer::No);
    f.form->WMDropFiles(Paths({f.path("one"), f.path("two")}));
    f.form->Session().WaitUntilIdle();

    QCOMPARE(f.dialogs.boxes[1].text, QStringLiteral("処理を中止しますか？"));
    QCOMPARE(f.dialogs.boxes[1].buttons, Dialogs::Buttons::YesNo);
    QCOMPARE(f.dialogs.boxes.size(), 3);
    const QString done = f.dialogs.boxes[2].text;
    if (!yes) {
        QCOMPARE(done, Done(Clean, 4, 0, 0, f.logLine(), {f.path("one"), f.path("two")}));
        QVERIFY(!QFile::exists(f.path("one")) && !QFile::exists(f.path("two")));
        QVERIFY(f.form->isVisible()); // a close that was not wanted
        f.expectIdle();
        return;
    }
    // Never "successfully" beside a stop.
    QCOMPARE(done, Done(QStringLiteral("処理を中止しました。"), 0, 0, 3, f.logLine()));
    QVERIFY(QFile::exists(f.path("one/a.txt")) && QFile::exists(f.path("one/b.txt")));
    QVERIFY(QFile::exists(f.path("two/d.txt")));
    const QStringList logged = f.logFile();
    QCOMPARE(logged.mid(4), (QStringList{QString(71, '-'), "Cancelled: " + f.path("one"),
                                          "Total files in folder: 3", "Total files targeted for deletion: 0",
                                          "Successfully deleted: 0", "Failed to delete: 0", QString(71, '-')}));
    if (closeButton)
        QTRY_VERIFY(!f.form->isVisible());
    else
        QVERIFY(f.form->isVisible());
    f.expectIdle();
}

void TestRunDriver::stopQuestionHoldsTheRun_data()
{
    QTest::addColumn<bool>("button"); // else Esc
    QTest::addColumn<bool>("yes");
    QTest::newRow("Esc, yes") << false << true;
    QTest::newRow("Esc, no") << false << false;
    QTest::newRow("stop button, yes") << true << true;
    QTest::newRow("stop button, no") << true << false;
}

// While the stop question is open, the run waits after the file at hand: nothing more goes
// until the answer. No lets it go on to its end, yes stops it there; the log and the
// counts say exactly what was done. The run is held in its first listing until the window
// has asked.
void TestRunDriver::stopQuestionHoldsTheRun()
{
    QFETCH(bool, button);
    QFETCH(bool, yes);
    constexpr int Files = 30;
    Fixture f;
    QStringList files;
    for (int i = 0; i < Files; ++i)
        files.append(QStringLiteral("one/f%1.txt").arg(i));
    f.make(files);
    f.showActive();
    const auto present = [&] { return int(QDir(f.path("one")).entryList(QDir::Files).size()); };
    QSemaphore listed;
    QSemaphore go;
    std::optional<FileSystemFaults::Injection> hold;
    f.dialogs.QueueAction([&] {
        hold.emplace(FileSystemFaults::Call::List, 1, [&] {
            listed.release();
            go.acquire();
        });
    });
    QString buttonText;
    QTimer poll;
    connect(&poll, &QTimer::timeout, f.form.get(), [&] {
        if (!listed.tryAcquire())
            return;
        poll.stop();
        buttonText = f.form->StopButton->isVisible() ? f.form->StopButton->text() : QString();
        if (button)
            QTest::mouseClick(f.form->StopButton, Qt::LeftButton);
        else
            QTest::keyClick(f.form.get(), Qt::Key_Escape);
    });
    poll.start(5);
    int presentWhileAsked = -1;
    f.dialogs.QueueAction([&] {
        go.release();
        QDeadlineTimer deadline(10000);
        while (f.form->Session().CurrentProgress().done == 0 && !deadline.hasExpired())
            QThread::msleep(5);
        QThread::msleep(300); // time enough for the rest to go, were the run not held
        presentWhileAsked = present();
    });
    f.dialogs.QueueAnswer(Dialogs::Answer::Ok);
    f.dialogs.QueueAnswer(yes ? Dialogs::Answer::Yes : Dialogs::Answer::No);
    f.form->WMDropFiles(Paths({f.path("one")}));
    f.form->Session().WaitUntilIdle();

    QCOMPARE(buttonText, QStringLiteral("中止"));
    QCOMPARE(f.dialogs.boxes.size(), 3);
    QCOMPARE(f.dialogs.boxes[1].text, QStringLiteral("処理を中止しますか？"));
    QCOMPARE(presentWhileAsked, Files);
    QCOMPARE(present(), yes ? Files : 0);
    QCOMPARE(f.dialogs.boxes[2].text, yes ? Done(QStringLiteral("処理を中止しました。"), 0, 0, Files, f.logLine())
                                          : Done(Clean, Files, 0, 0, f.logLine(), {f.path("one")}));
    const QStringList logged = f.logFile();
    QCOMPARE(logged.contains("Cancelled: " + f.path("one")), yes);
    QVERIFY(logged.contains(QStringLiteral("Successfully deleted: %1").arg(yes ? 0 : Files)));
    QCOMPARE(int(std::count_if(logged.cbegin(), logged.cend(), [](const QString& line) { return line.startsWith("Deleted: "); })),
             yes ? 0 : Files);
    f.expectIdle();
}

// A run that ends while the stop question is open (what was at hand was its last: here
// only empty folders are left to remove) closes the question; its completion box follows,
// never on top of the question. The question is a real box, left unanswered.
void TestRunDriver::runEndingClosesTheStopQuestion()
{
    Fixture f;
    QVERIFY(QDir().mkpath(f.path("one/sub/deeper")));
    f.showActive();
    QSemaphore listed;
    QSemaphore go;
    std::optional<FileSystemFaults::Injection> hold;
    f.dialogs.QueueAction([&] {
        hold.emplace(FileSystemFaults::Call::List, 1, [&] {
            listed.release();
            go.acquire();
        });
    });
    QTimer poll;
    connect(&poll, &QTimer::timeout, f.form.get(), [&] {
        if (listed.tryAcquire()) {
            poll.stop();
            QTest::keyClick(f.form.get(), Qt::Key_Escape);
        }
    });
    poll.start(5);
    bool completionOverQuestion = false;
    bool questionLeftOpen = false;
    Dialogs::Answer answer = Dialogs::Answer::Extra;
    f.dialogs.QueueAction([&] {
        // The window's question, shown as the real box it is, which nobody answers.
        const Dialogs::MessageBoxHandler recorder = Dialogs::SetMessageBoxHandler({});
        QDeadlineTimer deadline(10000);
        QTimer watch;
        connect(&watch, &QTimer::timeout, f.form.get(), [&] {
            if (QMessageBox* done = Fixture::RealBox(QStringLiteral("完了"))) {
                completionOverQuestion = true;
                done->button(QMessageBox::Ok)->click();
            } else if (deadline.hasExpired()) {
                if (QMessageBox* question = Fixture::RealBox(QStringLiteral("確認"))) {
                    questionLeftOpen = true;
                    question->button(QMessageBox::No)->click();
                }
            }
        });
        watch.start(10);
        go.release();
        answer = Dialogs::MessageBox(QStringLiteral("処理を中止しますか？"), QStringLiteral("確認"), Dialogs::Buttons::YesNo,
                                     Dialogs::Icon::Warning);
        Dialogs::SetMessageBoxHandler(recorder);
    });
    f.form->WMDropFiles(Paths({f.path("one")}));
    f.form->Session().WaitUntilIdle();

    QVERIFY(!completionOverQuestion);
    QVERIFY(!questionLeftOpen);
    QCOMPARE(answer, Dialogs::Answer::No); // closed as its close button closes it
    QCOMPARE(f.dialogs.boxes.size(), 3);
    QCOMPARE(f.dialogs.boxes[2].text, Done(Clean, 0, 0, 0, f.logLine(), {f.path("one")}));
    QVERIFY(!QFile::exists(f.path("one")));
    f.expectIdle();
}

// The bar counts the files of every folder of the run, and its text says it as
// marrowgate-cli does: thousands grouped, a percentage, the rate and the time left. Above
// it, the folder at hand. The clock moves 5 seconds while the second folder is walked.
void TestRunDriver::progressIsReadable()
{
    Fixture f;
    QStringList files;
    for (int i = 0; i < 1200; ++i)
        files.append(QStringLiteral("%1/f%2.txt").arg(i < 700 ? "one" : "two").arg(i));
    f.make(files);
    std::atomic<quint64> now{1000};
    TickCountOverride clock([&] { return now.load(); });
    std::optional<FileSystemFaults::Injection> later;
    f.dialogs.QueueAction([&] { later.emplace(FileSystemFaults::Call::List, 2, [&] { now = 6000; }); });
    QString text;
    QString folder;
    int value = -1;
    int maximum = -1;
    f.dialogs.QueueAction([&] {
        text = f.form->ProgressBar->text();
        value = f.form->ProgressBar->value();
        maximum = f.form->ProgressBar->maximum();
        folder = f.form->ProgressFolder->isVisible() ? f.form->ProgressFolder->toolTip() : QString();
    });
    f.form->show();
    f.form->WMDropFiles(Paths({f.path("one"), f.path("two")}));
    f.form->Session().WaitUntilIdle();

    QCOMPARE(maximum, 1200);
    QCOMPARE(value, 1200);
    QCOMPARE(text, QStringLiteral("1,200 / 1,200 個のファイル (100%)、毎秒 240 個、残り 0:00"));
    QCOMPARE(folder, "整理中: " + f.path("two"));
    f.expectIdle();
}

// Folders handed over while a cleanup runs are seen to wait: "待機中: N" beside the
// bar, their names in its tool tip. Here they come while the run's completion box is up.
void TestRunDriver::foldersWaitingAreShown()
{
    Fixture f;
    f.make({"one/a.txt", "two/b.txt", "three/c.txt"});
    f.form->show();
    QString waiting;
    QString names;
    f.dialogs.QueueAction({});
    f.dialogs.QueueAction([&] {
        QVERIFY(f.form->TakeHandOver(Paths({f.path("two")}))); // a later start of the program
        QTRY_COMPARE(f.form->Session().WaitingBatches(), 1);
        f.form->WMDropFiles(Paths({f.path("three")}));
        if (f.form->ProgressWaiting->isVisible()) {
            waiting = f.form->ProgressWaiting->text();
            names = f.form->ProgressWaiting->toolTip();
        }
    });
    f.form->WMDropFiles(Paths({f.path("one")}));
    f.form->Session().WaitUntilIdle();

    QCOMPARE(waiting, QStringLiteral("待機中: 2"));
    QCOMPARE(names, "この処理が終わると、次のフォルダを確認します:\n" + f.path("two") + "\n" + f.path("three"));
    QVERIFY(!QFile::exists(f.path("two")) && !QFile::exists(f.path("three")));
    f.expectIdle();
}

// The completion box is honest: a file that could not go makes it a warning, counts it,
// and names it with the system's reason in the details.
void TestRunDriver::failuresInTheCompletionBox()
{
    Fixture f;
    f.make({"one/stuck.txt", "one/free.txt"});
    Immutable stuck;
    if (!stuck.Set(f.path("one/stuck.txt")))
        QSKIP("this file system does not make files immutable");
    f.form->WMDropFiles(Paths({f.path("one")}));
    f.form->Session().WaitUntilIdle();
    stuck.Release();
    QCOMPARE(f.dialogs.boxes.size(), 2);
    QCOMPARE(f.dialogs.boxes[1].text, Done(NotAll, 1, 1, 0, f.logLine()));
    QCOMPARE(f.dialogs.boxes[1].icon, Dialogs::Icon::Warning);
    QCOMPARE(f.dialogs.boxes[1].details, f.path("one/stuck.txt") + ": " + SystemErrorText(EPERM));
    QVERIFY(f.logFile().contains("Failed to delete: " + f.path("one/stuck.txt")));
}

void TestRunDriver::fileAndTwoFolders()
{
    Fixture f;
    f.make({"loose.txt", "one/a.txt", "one/b.txt", "one/keep.jpg", "two/c.txt"});
    f.form->WMDropFiles(Paths({f.path("loose.txt"), f.path("one"), f.path("two")}));
    f.form->Session().WaitUntilIdle();

    QStringList expected = Banner(f.path("one"), "jpg,png,webp");
    const QStringList one = f.memo().mid(4, 2);
    expected << one << Totals(f.path("one"), 3, 2, 2, 0);
    expected << Banner(f.path("two"), "jpg,png,webp") << "Deleted: " + f.path("two/c.txt")
             << "Removed empty folder: " + f.path("two") << Totals(f.path("two"), 1, 1, 1, 0);
    QCOMPARE(f.memo(), expected);
    QCOMPARE(QSet<QString>(one.begin(), one.end()),
             (QSet<QString>{"Deleted: " + f.path("one/a.txt"), "Deleted: " + f.path("one/b.txt")}));

    // The file is named before the confirmation; the completion counts it as skipped, so
    // it is no "successfully".
    QCOMPARE(f.dialogs.boxes.size(), 3);
    QCOMPARE(f.dialogs.boxes[0].text, f.path("loose.txt") + " はフォルダではありません。");
    QCOMPARE(f.dialogs.boxes[2].text, NotAll + "\n\n削除: 3 個、失敗: 0 個、残る: 1 個\n対象外として飛ばしたもの: 1 個\n選んだフォルダ "
                                          + f.path("two") + " は空になったため、フォルダごと削除しました。\n\n" + f.logLine());
    QCOMPARE(f.dialogs.boxes[2].caption, QStringLiteral("完了"));
    QCOMPARE(f.dialogs.boxes[2].buttons, Dialogs::Buttons::Ok);
    QCOMPARE(f.dialogs.boxes[2].icon, Dialogs::Icon::Warning);
    QCOMPARE(f.logFile().size(), expected.size()); // written once, with every line
    QVERIFY(f.form->Log->LogLines().isEmpty());
    QVERIFY(QFile::exists(f.path("loose.txt")));
    f.expectIdle();
}

void TestRunDriver::cancelChangesNothing()
{
    Fixture f;
    f.make({"one/a.txt"});
    f.form->MemoLog->Model()->Append({"earlier"});
    f.dialogs.QueueAnswer(Dialogs::Answer::Cancel);
    f.form->WMDropFiles(Paths({f.path("one")}));
    f.form->Session().WaitUntilIdle();
    QCOMPARE(f.memo(), QStringList{"earlier"});
    QVERIFY(f.form->Log->LogLines().isEmpty());
    QVERIFY(QFile::exists(f.path("one/a.txt")));
    QCOMPARE(f.dialogs.boxes.size(), 1);
    f.expectIdle();
}

void TestRunDriver::emptyKeepList()
{
    Fixture f;
    f.make({"one/a.txt", "one/b.txt"}, {"one/empty"});
    f.form->EditExtensions->setText(QStringLiteral(" , . "));
    f.form->WMDropFiles(Paths({f.path("one")}));
    f.form->Session().WaitUntilIdle();
    QCOMPARE(f.memo(), Banner(f.path("one"), " , . ") + QStringList{"Skipped folder (no extensions specified): " + f.path("one")}
                           + Totals(f.path("one"), 2, 0, 0, 0));
    QVERIFY(QFile::exists(f.path("one/a.txt")) && QFile::exists(f.path("one/empty")));
    QCOMPARE(f.dialogs.boxes.size(), 2);
}

void TestRunDriver::folderWithoutFiles()
{
    Fixture f;
    f.make({}, {"one/sub"});
    f.form->WMDropFiles(Paths({f.path("one")}));
    f.form->Session().WaitUntilIdle();
    QVERIFY(f.memo().contains("Total files in folder: 0"));
    QCOMPARE(f.form->ProgressBar->minimum(), 0);
    QCOMPARE(f.form->ProgressBar->maximum(), 1);
    QVERIFY(!QFile::exists(f.path("one")));
}

// The lines stay for the next save, and the completion box says the log was not written.
void TestRunDriver::unwritableLogIsToldInTheCompletionBox()
{
    Fixture f;
    f.make({"one/a.txt"});
    const QString log = f.program.file("mrgt_log.txt");
    QVERIFY(QDir().mkpath(log)); // a folder where the log should be
    f.form->WMDropFiles(Paths({f.path("one")}));
    f.form->Session().WaitUntilIdle();
    QCOMPARE(f.dialogs.boxes.size(), 2);
    QCOMPARE(f.dialogs.boxes[1].text,
             Done(NotAll, 1, 0, 0, QStringLiteral("ログファイルに記録できませんでした: ") + log, {f.path("one")}));
    QVERIFY(!f.form->Log->LogLines().isEmpty());

    // Once the log can be written, the next run's save writes both runs' lines, and the
    // box is the plain one again.
    QVERIFY(QDir(log).removeRecursively());
    f.make({"two/b.txt"});
    f.form->WMDropFiles(Paths({f.path("two")}));
    f.form->Session().WaitUntilIdle();
    QCOMPARE(f.dialogs.boxes.size(), 4);
    QCOMPARE(f.dialogs.boxes[3].text, Done(Clean, 1, 0, 0, f.logLine(), {f.path("two")}));
    QVERIFY(f.logFile().contains("Starting processing folder: " + f.path("one")));
    QVERIFY(f.logFile().contains("Starting processing folder: " + f.path("two")));
}

// A run's lines reach the log file while it goes, a few at a time, and all of them before
// its completion box.
void TestRunDriver::logIsWrittenAsTheRunGoes()
{
    Fixture f;
    QStringList files;
    for (int i = 0; i < 80; ++i)
        files.append(QStringLiteral("one/sub%1/file%2.txt").arg(i % 4).arg(i));
    f.make(files);
    const QString log = f.program.file("mrgt_log.txt");
    // Each look at the clock moves it on 100 ms: the window's catching up, every few tens
    // of milliseconds, soon finds a save due.
    quint64 now = 0;
    TickCountOverride clock([&] { return now += 100; });
    // The run is held in the middle of its walk until the log file has lines.
    qint64 sizeWhileHeld = 0;
    std::optional<FileSystemFaults::Injection> hold;
    int linesAtCompletion = -1;
    f.dialogs.QueueAction([&] {
        hold.emplace(FileSystemFaults::Call::List, 3, [&] {
            QDeadlineTimer deadline(20000);
            while (QFileInfo(log).size() == 0 && !deadline.hasExpired())
                QThread::msleep(5);
            sizeWhileHeld = QFileInfo(log).size();
        });
    });
    f.dialogs.QueueAction([&] { linesAtCompletion = int(f.logFile().size()); });
    f.form->WMDropFiles(Paths({f.path("one")}));
    f.form->Session().WaitUntilIdle();

    QCOMPARE(f.dialogs.boxes.size(), 2);
    QCOMPARE(f.dialogs.boxes[1].text, Done(Clean, 80, 0, 0, f.logLine(), {f.path("one")}));
    QVERIFY2(sizeWhileHeld > 0, "nothing saved while the run went on");
    QCOMPARE(linesAtCompletion, f.memo().size());
    QCOMPARE(f.logFile(), f.memo());
    QVERIFY(f.form->Log->LogLines().isEmpty());
}

void TestRunDriver::progressIsShownBeforeTheBox_data()
{
    QTest::addColumn<quint64>("step"); // how far the clock moves at each look
    QTest::newRow("the clock stands still") << quint64(0);
    QTest::newRow("100 ms a look") << quint64(100);
}

// The bar follows the files examined on the clock of the window's catching up, and stands
// at the end when the completion box shows, however seldom the window caught up.
void TestRunDriver::progressIsShownBeforeTheBox()
{
    QFETCH(quint64, step);
    Fixture f;
    QStringList files;
    for (int i = 0; i < 40; ++i)
        files.append(QStringLiteral("one/s%1/file%2.%3").arg(i % 4).arg(i).arg(i % 4 ? "txt" : "jpg"));
    f.make(files);
    quint64 now = 1000;
    QList<int> shown; // the bar's values while the run is busy
    std::atomic<int> lastShown{0};
    TickCountOverride clock([&] {
        if (f.form->IsProcessing) {
            shown.append(f.form->ProgressBar->value());
            lastShown = shown.last();
        }
        return now += step;
    });
    // With a clock that moves, the run is held at its third listing until the bar has
    // shown files examined.
    std::optional<FileSystemFaults::Injection> hold;
    int atBox = -1;
    f.dialogs.QueueAction([&] {
        if (step > 0)
            hold.emplace(FileSystemFaults::Call::List, 3, [&] {
                QDeadlineTimer deadline(20000);
                while (lastShown == 0 && !deadline.hasExpired())
                    QThread::msleep(5);
            });
    });
    f.dialogs.QueueAction([&] { atBox = f.form->ProgressBar->value(); });
    f.form->WMDropFiles(Paths({f.path("one")}));
    f.form->Session().WaitUntilIdle();

    QCOMPARE(atBox, 40);
    QCOMPARE(f.form->ProgressBar->maximum(), 40);
    QVERIFY(std::is_sorted(shown.begin(), shown.end()));
    if (step > 0) {
        QVERIFY2(!shown.isEmpty() && shown.last() > 0 && shown.first() < 40, "the bar moved during the run");
    }
    f.expectIdle();
}

void TestRunDriver::linkToFolderCountsAsFolder()
{
    Fixture f;
    QTemporaryDir target;
    QVERIFY(WriteFile(target.filePath("a.txt"), "x"));
    QVERIFY(WriteFile(target.filePath("inner/b.txt"), "x"));
    QVERIFY(QFile::link(target.filePath("inner"), target.filePath("link-inside")));
    QVERIFY(QFile::link(target.path(), f.path("chosen")));
    f.form->WMDropFiles(Paths({f.path("chosen")}));
    f.form->Session().WaitUntilIdle();
    QVERIFY(f.memo().contains("Deleted: " + f.path("chosen/a.txt")));
    QVERIFY(!QFile::exists(target.filePath("a.txt")));
    QVERIFY(!QFile::exists(target.filePath("inner/b.txt")));
    QVERIFY(QFileInfo(target.filePath("link-inside")).isSymLink());
}

void TestRunDriver::realDropEvent()
{
    Fixture f;
    f.make({"one/a.txt"});
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(f.path("one")), QUrl(QStringLiteral("https://example.com/x"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.form.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.form.get(), &drop);
    QVERIFY(drop.isAccepted());
    QTRY_COMPARE(f.dialogs.boxes.size(), 2); // the run starts once the drop is answered
    QVERIFY(!QFile::exists(f.path("one")));
    QCOMPARE(f.memo().at(1), "Starting processing folder: " + f.path("one"));
}

void TestRunDriver::folderNamesThatAreNotText_data()
{
    QTest::addColumn<bool>("dropped"); // else named on the command line
    QTest::newRow("dropped") << true;
    QTest::newRow("command line") << false;
}

// A folder whose name is Latin-1, not UTF-8: its bytes arrive as they are, from a dropped
// URL or from the command line, and the folder is cleaned like any other.
void TestRunDriver::folderNamesThatAreNotText()
{
    QFETCH(bool, dropped);
    Fixture f;
    const QByteArray folder = QFile::encodeName(f.tree.path()) + " caf\xE9";
    QCOMPARE(mkdir(folder.constData(), 0700), 0);
    const int file = open((folder + "/x.txt").constData(), O_WRONLY | O_CREAT, 0600);
    QVERIFY(file >= 0);
    close(file);

    if (dropped) {
        QMimeData mime;
        mime.setUrls({QUrl::fromEncoded("file://" + folder.toPercentEncoding("/"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.form.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.form.get(), &drop);
        QTRY_COMPARE(f.dialogs.boxes.size(), 2);
    } else {
        f.form->SetCommandLine({" " + folder + " "});
        f.form->show();
        QTRY_VERIFY(!f.form->isVisible());
    }
    struct stat st;
    QVERIFY(stat(folder.constData(), &st) != 0); // cleaned and removed
    const QString shown = f.tree.path() + " caf\\xE9";
    QVERIFY(f.logFile().contains("Starting processing folder: " + shown));
    QVERIFY(f.logFile().contains("Deleted: " + shown + "/x.txt"));
}

void TestRunDriver::dropDuringRunRunsAfter()
{
    Fixture f;
    f.make({"one/a.txt", "two/b.txt"});
    // The completion box of the first run shows while the run is still busy: a drop
    // arriving then must wait.
    int waiting = 0;
    bool twoWasThere = false;
    f.dialogs.QueueAction({});
    f.dialogs.QueueAction([&] {
        f.form->WMDropFiles(Paths({f.path("two")}));
        waiting = f.form->Session().WaitingBatches();
        twoWasThere = QFile::exists(f.path("two/b.txt"));
    });
    f.form->WMDropFiles(Paths({f.path("one")}));
    f.form->Session().WaitUntilIdle();
    QCOMPARE(waiting, 1);
    QVERIFY(twoWasThere);

    QCOMPARE(f.dialogs.boxes.size(), 4); // its own confirmation and completion
    QCOMPARE(f.dialogs.boxes[2].caption, QStringLiteral("確認"));
    QVERIFY(!QFile::exists(f.path("two")));
    const QStringList memo = f.memo();
    QVERIFY(memo.indexOf("Starting processing folder: " + f.path("two")) > memo.indexOf("Finished processing folder: " + f.path("one")));
    f.expectIdle();
}

// A companion folder that cannot be renamed opens no box in the middle of the run: it is
// a failure line in the log and a line of the completion box.
void TestRunDriver::companionRenameFailureIsReported()
{
    Fixture f;
    f.make({"one/page.html", "one/page_files/a.jpg", "one/z.txt"}, {"one/page_files_mrgt_tmp_9"});
    TickCountOverride clock([] { return quint64(9); });
    f.form->show();
    f.form->WMDropFiles(Paths({f.path("one")}));
    f.form->Session().WaitUntilIdle();

    QCOMPARE(f.dialogs.boxes.size(), 2); // the confirmation and the completion
    QCOMPARE(f.dialogs.boxes[1].caption, QStringLiteral("完了"));
    QVERIFY2(f.dialogs.boxes[1].details.contains(f.path("one/page_files") + QStringLiteral(": ")
                                                 + QStringLiteral("エクスプローラーのリンク削除を回避するための連携フォルダのリネームに失敗しました。")),
             qPrintable(f.dialogs.boxes[1].details));
    QVERIFY(f.memo().contains("Rename failed for companion: " + f.path("one/page_files")));
    QVERIFY(f.memo().contains("Failed to delete (html-safe): " + f.path("one/page.html")));
    QVERIFY(QFile::exists(f.path("one/page.html")) && QFile::exists(f.path("one/page_files/a.jpg")));
    QVERIFY(!QFile::exists(f.path("one/z.txt")));
    f.expectIdle();
}

// An error thrown inside the run's workers ends the run: it is logged, saved and shown,
// and the window is usable again.
void TestRunDriver::errorInsideRunLeavesWindowUsable()
{
    Fixture f;
    f.make({"one/a/x.txt", "one/b/y.txt", "one/z.txt"});
    std::optional<FileSystemFaults::Injection> fire;
    f.dialogs.QueueAction([&] {
        fire.emplace(FileSystemFaults::Call::List, 2, [] { throw Exception(QStringLiteral("disk on fire")); });
    });
    f.form->show();
    f.form->WMDropFiles(Paths({f.path("one")}));
    f.form->Session().WaitUntilIdle();

    QCOMPARE(f.dialogs.boxes.size(), 2); // confirmation, the error
    QCOMPARE(f.dialogs.boxes[1].text, QStringLiteral("disk on fire."));
    QCOMPARE(f.dialogs.boxes[1].icon, Dialogs::Icon::Error);
    QVERIFY(f.memo().contains("Error: disk on fire"));
    QCOMPARE(f.logFile().last(), QStringLiteral("Error: disk on fire"));
    f.expectIdle();
    QVERIFY(f.form->close());
}

void TestRunDriver::commandLineRunClosesWindow()
{
    Fixture f;
    f.make({"one/a.txt", "loose.txt"});
    f.form->SetCommandLine(Paths({"  " + f.path("one") + " ", f.path("loose.txt"), f.path("missing")}));
    f.form->show();
    QTRY_VERIFY(!f.form->isVisible());
    QCOMPARE(f.dialogs.boxes.size(), 3); // the paths that are no folder, the confirmation, the completion
    QCOMPARE(f.dialogs.boxes[2].caption, QStringLiteral("完了"));
    QVERIFY(!QFile::exists(f.path("one")));
    QVERIFY(QFile::exists(f.path("loose.txt")));
    QCOMPARE(f.logFile().at(1), "Starting processing folder: " + f.path("one"));
}

void TestRunDriver::commandLineCancelCloses()
{
    Fixture f;
    f.make({"one/a.txt"});
    f.form->SetCommandLine(Paths({f.path("one")}));
    f.dialogs.QueueAnswer(Dialogs::Answer::Cancel);
    f.form->show();
    QTRY_VERIFY(!f.form->isVisible());
    QCOMPARE(f.dialogs.boxes.size(), 1);
    QVERIFY(QFile::exists(f.path("one/a.txt")));
    QVERIFY(f.form->Log->LogLines().isEmpty());
}

void TestRunDriver::commandLineWithoutFoldersStaysOpen()
{
    Fixture f;
    f.make({"a.txt"});
    f.form->SetCommandLine(Paths({f.path("a.txt"), f.path("missing")}));
    f.form->show();
    QTRY_VERIFY(f.form->FirstActivationDone);
    QTRY_COMPARE(f.dialogs.boxes.size(), 1); // the paths named, and nothing asked
    QTest::qWait(50);
    QVERIFY(f.form->isVisible());
    QVERIFY(f.memo().isEmpty());
    f.expectIdle();
}

void TestRunDriver::secondActivationStartsNothing()
{
    Fixture f;
    f.make({"one/a.txt"});
    f.form->FormActivate(); // no arguments: nothing to do, but the first activation is spent
    QVERIFY(f.form->FirstActivationDone);
    f.form->SetCommandLine(Paths({f.path("one")}));
    f.form->FormActivate();
    QVERIFY(f.dialogs.boxes.isEmpty());
    QVERIFY(QFile::exists(f.path("one/a.txt")));
}

QTEST_MAIN(TestRunDriver)
#include "tst_rundriver.moc"
