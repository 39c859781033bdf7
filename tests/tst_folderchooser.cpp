/*
 * Drives the label link of the main window through simulated mouse and keyboard input and checks
 * what follows: whether a chooser opens, which boxes are shown and what is left on disk. The
 * window tests build the form through WindowFixture, whose dialogs record each chooser and box and
 * give the answers queued beforehand, so folders and actions must be queued before the input that
 * uses them. The last two tests let Dialogs::ChooseFolders show Qt's real modal dialog and operate
 * it from a timer that fires inside the dialog's own event loop.
 */
#include "WindowFixture.h"

#include "app/LogMemo.h"
#include "core/ResourceStrings.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QDir>
#include <QtTest>

// The drop label is a link: a click, Enter or Space opens the folder chooser, and the
// folders chosen go the way of a drop.
class TestFolderChooser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void linkLooksLikeALink();
    void opensTheChooser_data();
    void opensTheChooser();
    void focusIsVisible();
    void chosenFoldersAreRunAsADrop();
    void cancelledChooserRunsNothing();
    void foldersChosenDuringARunWait();
    void realChooserTakesSeveralFolders();
    void realChooserSpeaksJapanese();
};

namespace {

// The tests share this lookup, so the label's name stands in one place.
QLabel* Link(const TForm1& form)
{
    return Control<QLabel>(form, "Label10");
}

// A folder with one file that a run removes and one it keeps.
bool MakeFolder(const QString& path)
{
    // Callers pass a folder that does not exist yet, so WriteFile has to create it along with the
    // file. The second file is written only if the first succeeded.
    return WriteFile(path + "/notes.txt", "x") && WriteFile(path + "/photo.jpg", "x");
}

} // namespace

// QtTest calls the slot of this name after each test function and each data row, failed ones
// included, so the resource module is given up before the next window is created.
void TestFolderChooser::cleanup()
{
    FreeResourceModule();
}

void TestFolderChooser::linkLooksLikeALink()
{
    WindowFixture f;
    TForm1& form = f.create();
    QCOMPARE(Link(form)->cursor().shape(), Qt::PointingHandCursor);
    // StrongFocus accepts both Tab and a click; the keyboard rows of opensTheChooser and the Tab
    // order in focusIsVisible depend on it.
    QCOMPARE(Link(form)->focusPolicy(), Qt::StrongFocus);
    QVERIFY(Link(form)->font().underline());
    const QColor red = Link(form)->palette().color(QPalette::WindowText); // a dark red (tst_mainwindow)
    QVERIFY(red.red() > 150 && red.green() == 0 && red.blue() == 0);
}

void TestFolderChooser::opensTheChooser_data()
{
    // "how" selects a branch in opensTheChooser and "opened" is the number of choosers expected: 1
    // for input that activates the link, 0 for input it must ignore.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("opened");

    QTest::newRow("left click") << "click" << 1;
    QTest::newRow("Enter") << "Return" << 1;
    QTest::newRow("keypad Enter") << "Enter" << 1;
    QTest::newRow("Space") << "Space" << 1;
    QTest::newRow("right click") << "right click" << 0;
    QTest::newRow("pressed on it, released beside it") << "drag off" << 0;
    QTest::newRow("a letter") << "A" << 0;
}

void TestFolderChooser::opensTheChooser()
{
    QFETCH(QString, how);
    QFETCH(int, opened);
    WindowFixture f;
    TForm1& form = f.create();
    form.show();
    QLabel* link = Link(form);
    const QPoint inside = link->rect().center();
    if (how == "click") {
        QTest::mouseClick(link, Qt::LeftButton, {}, inside);
    } else if (how == "right click") {
        QTest::mouseClick(link, Qt::RightButton, {}, inside);
    } else if (how == "drag off") {
        QTest::mousePress(link, Qt::LeftButton, {}, inside);
        // x = -10 lies left of the label's rectangle, so the press began on the link but the
        // release did not end there; this must not count as a click.
        QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(-10, inside.y()));
    } else {
        link->setFocus();
        const Qt::Key key = how == "Return" ? Qt::Key_Return
                            : how == "Enter" ? Qt::Key_Enter
                            : how == "Space" ? Qt::Key_Space
                                             : Qt::Key_A;
        // Qt tells the two Enter keys apart: the main one sends Key_Return, the keypad one
        // Key_Enter with KeypadModifier. A handler that knows only one of them fails one row.
        QTest::keyClick(link, key, how == "Enter" ? Qt::KeypadModifier : Qt::NoModifier);
    }
    QCOMPARE(f.dialogs.choosers.size(), opened);
    // With 0 expected the list is empty and first() must not be called on it.
    if (opened)
        QCOMPARE(f.dialogs.choosers.first(), QStringLiteral("対象フォルダを選択"));
}

void TestFolderChooser::focusIsVisible()
{
    WindowFixture f;
    TForm1& form = f.create();
    form.show();
    // Focus is given to widgets of an active, visible window, and the pictures compared below need
    // the label as it is really drawn, so the test waits for the window first.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QLabel* link = Link(form);
    // The reference picture: it must differ while the link has the focus and match again once Tab
    // has moved on to MemoLog.
    const QImage unfocused = link->grab().toImage();

    // Reached with Tab from the last check box, as a keyboard user reaches it.
    form.CheckBoxEnableLog->setFocus(Qt::TabFocusReason);
    QTest::keyClick(form.CheckBoxEnableLog, Qt::Key_Tab);
    QVERIFY(link->hasFocus());
    QVERIFY2(link->grab().toImage() != unfocused, "the focus does not show");
    QTest::keyClick(link, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.MemoLog);
    QCOMPARE(link->grab().toImage(), unfocused);
}

void TestFolderChooser::chosenFoldersAreRunAsADrop()
{
    WindowFixture f;
    QTemporaryDir work;
    const QString one = work.filePath("one");
    const QString two = work.filePath("two 二");
    QVERIFY(MakeFolder(one) && MakeFolder(two));
    TForm1& form = f.create();
    form.show();
    f.dialogs.QueueFolders({one, two});

    QTest::mouseClick(Link(form), Qt::LeftButton);
    // The run goes on after the click has returned, so this keeps the event loop turning until
    // both boxes are recorded.
    QTRY_COMPARE(f.dialogs.boxes.size(), 2); // the drop's confirmation, then its completion
    QCOMPARE(f.dialogs.boxes[0].caption, LoadStr(sConfirmCaption));
    QCOMPARE(f.dialogs.boxes[0].buttons, Dialogs::Buttons::OkCancel);
    QCOMPARE(f.dialogs.boxes[1].caption, LoadStr(sDoneCaption));
    for (const QString& folder : {one, two}) {
        QVERIFY(!QFile::exists(folder + "/notes.txt"));
        QVERIFY(QFile::exists(folder + "/photo.jpg"));
    }
    QVERIFY(f.memo().contains("Starting processing folder: " + QDir::toNativeSeparators(one)));
    QVERIFY(f.memo().contains("Starting processing folder: " + QDir::toNativeSeparators(two)));
    QVERIFY(form.isVisible()); // a drop's run leaves the window open
}

void TestFolderChooser::cancelledChooserRunsNothing()
{
    WindowFixture f;
    TForm1& form = f.create();
    form.show();
    QTest::mouseClick(Link(form), Qt::LeftButton); // nothing queued: the chooser is cancelled
    // Gives anything the click may have posted time to run, so that the empty lists below mean no
    // run was started and not that one was still waiting.
    QTest::qWait(50);
    QCOMPARE(f.dialogs.choosers.size(), 1);
    QVERIFY(f.dialogs.boxes.isEmpty());
    QVERIFY(f.memo().isEmpty());
}

void TestFolderChooser::foldersChosenDuringARunWait()
{
    WindowFixture f;
    QTemporaryDir work;
    const QString first = work.filePath("first");
    const QString second = work.filePath("second");
    QVERIFY(MakeFolder(first) && MakeFolder(second));
    TForm1& form = f.create();
    form.show();

    // While the first run shows its completion box, the user chooses another folder.
    f.dialogs.QueueFolders({second});
    f.dialogs.QueueAction({}); // the first confirmation
    // This second action runs when the first run's completion box is shown. IsProcessing is still
    // true then, so the folders chosen here have to wait.
    f.dialogs.QueueAction([&] {
        QVERIFY(form.IsProcessing);
        QTest::mouseClick(Link(form), Qt::LeftButton);
        QTest::qWait(50);
        // The two boxes are the first run's confirmation and completion. A third would mean the
        // second drop had begun inside the first run.
        QCOMPARE(f.dialogs.boxes.size(), 2); // no second confirmation inside the first run
        QVERIFY(QFile::exists(second + "/notes.txt"));
    });
    form.WMDropFiles(Paths({first}));
    form.Session().WaitUntilIdle();

    // Two boxes for each run make four; index 2 is the second run's confirmation.
    QTRY_COMPARE(f.dialogs.boxes.size(), 4); // then the second drop: confirmation, completion
    QCOMPARE(f.dialogs.boxes[2].caption, LoadStr(sConfirmCaption));
    QVERIFY(!QFile::exists(second + "/notes.txt"));
    const QStringList memo = f.memo();
    QVERIFY(memo.indexOf("Finished processing folder: " + QDir::toNativeSeparators(first))
            < memo.indexOf("Starting processing folder: " + QDir::toNativeSeparators(second)));
}

void TestFolderChooser::realChooserTakesSeveralFolders()
{
    // Qt's own chooser, as shown where the desktop offers none (as here): several folders
    // are chosen with Ctrl+click, as a user would.
    QTemporaryDir work;
    for (const char* name : {"one", "two", "three"})
        QVERIFY(QDir(work.path()).mkdir(name));

    QString problem = QStringLiteral("the chooser did not open");
    // ChooseFolders blocks until its dialog closes, so the input is scheduled beforehand: the zero
    // timer fires once the dialog's event loop runs. Each early exit after the dialog is found
    // rejects it, or the test would hang, and leaves its reason in problem for the check after the
    // call.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        problem.clear();
        auto* model = dialog->findChild<QFileSystemModel*>();
        auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        if (!model || !view || dialog->windowTitle() != QLatin1String("Pick")) {
            problem = QStringLiteral("not the chooser expected");
            dialog->reject();
            return;
        }
        dialog->setDirectory(work.path());
        const auto index = [&](const char* name) { return model->index(work.filePath(name)); };
        // QFileSystemModel reads folders in the background, so an index can be valid before the
        // view has laid it out. Clicking without a visible rectangle would miss the entry.
        if (!QTest::qWaitFor([&] { return index("three").isValid() && view->visualRect(index("three")).isValid(); })) {
            problem = QStringLiteral("the folders did not show");
            dialog->reject();
            return;
        }
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index("one")).center());
        // Ctrl adds "three" to the selection; a plain click would replace "one". The folder "two"
        // stays unchosen and must not be returned.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, view->visualRect(index("three")).center());
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (!buttons || !buttons->button(QDialogButtonBox::Open)) {
            problem = QStringLiteral("no button to choose with");
            dialog->reject();
            return;
        }
        QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    });
    QStringList chosen = Dialogs::ChooseFolders(QStringLiteral("Pick"));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // The order in which the dialog returns its selection is not what is tested, so it is sorted
    // before the comparison.
    chosen.sort();
    QCOMPARE(chosen, (QStringList{work.filePath("one"), work.filePath("three")}));
}

// Qt's own chooser in Japanese, to its last word: its buttons, its columns, and the kind of
// each entry ("フォルダ", not "Folder").
void TestFolderChooser::realChooserSpeaksJapanese()
{
    WindowFixture f;
    f.create(); // Qt's Japanese texts are loaded with the window
    // The fixture's chooser is taken out so that the real dialog appears, and kept to be put back
    // after the call.
    const auto chooser = Dialogs::SetFolderChooser({});
    QTemporaryDir work;
    QVERIFY(QDir(work.path()).mkdir("写真"));
    QStringList seen;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->setDirectory(work.path());
        auto* model = dialog->findChild<QFileSystemModel*>();
        if (model) {
            const QModelIndex folder = model->index(work.filePath("写真"));
            // Column 2 of QFileSystemModel is the entry's type. It is filled in the background,
            // hence the wait; a timeout adds an extra text to seen, which makes the count differ
            // from 3.
            if (!QTest::qWaitFor([&] { return model->data(folder.siblingAtColumn(2)).isValid(); }))
                seen << QStringLiteral("the folder did not show");
            seen << model->headerData(2, Qt::Horizontal).toString() << model->data(folder.siblingAtColumn(2)).toString();
        }
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (buttons && buttons->button(QDialogButtonBox::Cancel))
            seen << buttons->button(QDialogButtonBox::Cancel)->text();
        // Closes the dialog without a choice, which is why ChooseFolders must return an empty
        // list.
        dialog->reject();
    });
    QVERIFY(Dialogs::ChooseFolders(QStringLiteral("対象フォルダを選択")).isEmpty());
    Dialogs::SetFolderChooser(chooser);
    // A folder's type is Qt's Japanese for it: "フォルダ", or on Windows "ファイルフォルダ" (the
    // system's "File Folder"); never the English "Folder".
    QCOMPARE(seen.size(), 3);
    // The texts come in the order they were gathered: column header, the folder's type, Cancel
    // button. The count is checked first, as a missing one would put these indexes out of range.
    QCOMPARE(seen[0], QStringLiteral("タイプ"));
    QVERIFY2(seen[1].endsWith(QStringLiteral("フォルダ")), qPrintable(seen[1]));
    QCOMPARE(seen[2], QStringLiteral("キャンセル"));
}

QTEST_MAIN(TestFolderChooser)
#include "tst_folderchooser.moc"
