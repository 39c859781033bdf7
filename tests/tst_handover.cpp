#include "WindowFixture.h"

#include "core/ResourceStrings.h"

#include <QDir>
#include <QtTest>

// What the window does with the folders a later start of the program hands over: they
// are taken as a drop, with its confirmation, and wait for a run or a confirmation under
// way, as a drop does; the command line's own run comes first.
class TestHandOver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handedOverFoldersAreRunAsADrop();
    void withoutFoldersTheWindowOnlyComesToTheFront();
    void handOverWaitsFor_data();
    void handOverWaitsFor();
    void commandLineRunComesFirst_data();
    void commandLineRunComesFirst();
    void closedWindowTakesNothing();
};

namespace {

// A folder with one file that a run removes and one it keeps.
bool MakeFolder(const QString& path)
{
    return WriteFile(path + "/notes.txt", "x") && WriteFile(path + "/photo.jpg", "x");
}

bool Cleaned(const QString& folder)
{
    return !QFile::exists(folder + "/notes.txt") && QFile::exists(folder + "/photo.jpg");
}

// The window shown, and its first activation done.
bool Shown(TForm1& form)
{
    form.show();
    return QTest::qWaitFor([&] { return form.FirstActivationDone; });
}

QStringList Captions(const QList<Dialogs::Box>& boxes)
{
    QStringList captions;
    for (const Dialogs::Box& box : boxes)
        captions.append(box.caption);
    return captions;
}

} // namespace

void TestHandOver::handedOverFoldersAreRunAsADrop()
{
    WindowFixture f;
    QTemporaryDir work;
    QVERIFY(MakeFolder(work.filePath("one")) && MakeFolder(work.filePath("two")));
    TForm1& form = f.create();
    QVERIFY(Shown(form));

    QVERIFY(form.TakeHandOver(Paths({work.filePath("one"), work.filePath("two")})));
    QTRY_COMPARE(Captions(f.dialogs.boxes), (QStringList{LoadStr(sConfirmCaption), LoadStr(sDoneCaption)}));
    QVERIFY(Cleaned(work.filePath("one")) && Cleaned(work.filePath("two")));
    QVERIFY(form.isVisible()); // a drop's run leaves the window open
}

void TestHandOver::withoutFoldersTheWindowOnlyComesToTheFront()
{
    WindowFixture f;
    TForm1& form = f.create();
    QVERIFY(Shown(form));
    form.showMinimized();
    QTRY_VERIFY(form.isMinimized());

    QVERIFY(form.TakeHandOver({}));
    QTRY_VERIFY(!form.isMinimized());
    QVERIFY(form.isVisible());
    QTest::qWait(50);
    QVERIFY(f.dialogs.boxes.isEmpty());
    QVERIFY(f.memo().isEmpty());
}

void TestHandOver::handOverWaitsFor_data()
{
    QTest::addColumn<int>("box"); // the box of the first drop during which the hand-over comes
    QTest::newRow("a confirmation") << 0;
    QTest::newRow("a run (its completion box)") << 1;
}

void TestHandOver::handOverWaitsFor()
{
    QFETCH(int, box);
    WindowFixture f;
    QTemporaryDir work;
    const QString first = work.filePath("first");
    const QString second = work.filePath("second");
    QVERIFY(MakeFolder(first) && MakeFolder(second));
    TForm1& form = f.create();
    QVERIFY(Shown(form));

    const auto handOver = [&] {
        QVERIFY(form.TakeHandOver(Paths({second})));
        QTest::qWait(50); // the event loop runs, as inside a real box
        QCOMPARE(f.dialogs.boxes.size(), box + 1); // no box inside this one
        QVERIFY(!Cleaned(second));
    };
    if (box == 1)
        f.dialogs.QueueAction({});
    f.dialogs.QueueAction(handOver);
    form.WMDropFiles(Paths({first}));
    form.Session().WaitUntilIdle();

    QTRY_COMPARE(Captions(f.dialogs.boxes), (QStringList{LoadStr(sConfirmCaption), LoadStr(sDoneCaption),
                                                         LoadStr(sConfirmCaption), LoadStr(sDoneCaption)}));
    QVERIFY(Cleaned(first) && Cleaned(second));
    const QStringList memo = f.memo();
    QVERIFY(memo.indexOf("Finished processing folder: " + QDir::toNativeSeparators(first))
            < memo.indexOf("Starting processing folder: " + QDir::toNativeSeparators(second)));
}

void TestHandOver::commandLineRunComesFirst_data()
{
    QTest::addColumn<bool>("confirmed"); // the command line's confirmation answered OK
    QTest::newRow("command line run") << true;
    QTest::newRow("command line cancelled") << false;
}

void TestHandOver::commandLineRunComesFirst()
{
    QFETCH(bool, confirmed);
    WindowFixture f;
    QTemporaryDir work;
    const QString commandLine = work.filePath("command line");
    const QString handed = work.filePath("handed over");
    QVERIFY(MakeFolder(commandLine) && MakeFolder(handed));
    TForm1& form = f.create();
    form.SetCommandLine(Paths({commandLine}));
    form.show();
    // Handed over as the window appears, before its first activation.
    QVERIFY(form.TakeHandOver(Paths({handed})));
    if (!confirmed)
        f.dialogs.QueueAnswer(Dialogs::Answer::Cancel);

    // The window closes after both (a command line closes it), the handed-over run last.
    QTRY_VERIFY(!form.isVisible());
    const QStringList expected = confirmed ? QStringList{LoadStr(sConfirmCaption), LoadStr(sDoneCaption),
                                                         LoadStr(sConfirmCaption), LoadStr(sDoneCaption)}
                                           : QStringList{LoadStr(sConfirmCaption), LoadStr(sConfirmCaption),
                                                         LoadStr(sDoneCaption)};
    QCOMPARE(Captions(f.dialogs.boxes), expected);
    QCOMPARE(Cleaned(commandLine), confirmed);
    QVERIFY(Cleaned(handed));
}

void TestHandOver::closedWindowTakesNothing()
{
    WindowFixture f;
    QTemporaryDir work;
    QVERIFY(MakeFolder(work.filePath("one")));
    TForm1& form = f.create();
    QVERIFY(Shown(form));
    QVERIFY(form.close());
    QVERIFY(!form.TakeHandOver(Paths({work.filePath("one")})));
    QTest::qWait(50);
    QVERIFY(f.dialogs.boxes.isEmpty());
    QVERIFY(!Cleaned(work.filePath("one")));
}

QTEST_MAIN(TestHandOver)
#include "tst_handover.moc"
