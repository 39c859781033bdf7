/*
 * Drives the log memo inside a real window and checks what a user could see or get from it:
 * selected rows, scroll positions, clipboard text, menu entries and drawn pixels. A test usually
 * builds the window, feeds lines to the memo's model or through the form's log calls, lets pending
 * events run, then sends mouse, wheel or key events and reads the memo back. Rows are counted from
 * 0, and a selection is read as its lowest and highest row, while the current row is the end that
 * moves. Data-driven tests take their inputs and expected rows from the matching _data slot.
 */
#include "WindowFixture.h"

#include "app/LogMemo.h"
#include "core/ResourceStrings.h"
#include "log/LineListModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QtTest>

// MemoLog as the user meets it in the window: every line kept however many, read-only,
// never wrapped; lines selected with the mouse and the keyboard, copied, scrolled; the end
// followed while lines arrive, unless the user has scrolled up.

namespace {

// A log line of about 80 characters, different for every i.
QByteArray LogLine(int i)
{
    // The padded number makes each line unique and keeps the length steady, as only the two folder
    // numbers vary in width. For i = 12345 the line ends in "download
    // 38/set_2372/IMG_0012345.tmp", from 12345 % 397 = 38 and 12345 % 9973 = 2372.
    return QByteArray("Deleted: /home/user/Downloads/saved pages/download ") + QByteArray::number(i % 397) + "/set_"
        + QByteArray::number(i % 9973) + "/IMG_" + QByteArray::number(i).rightJustified(7, '0') + ".tmp";
}

// The window on screen, its memo holding lines given or made.
struct Shown : WindowFixture {
    // Borrowed from the form, so it is usable only while the fixture's form exists.
    LogMemo* memo = nullptr;

    Shown()
    {
        // The form exists only after create(), so showing it and taking its memo must come later.
        create();
        form->show();
        memo = form->MemoLog;
    }

    // Lines as a run's screen updates bring them: a batch, then what the event loop does.
    void add(const QByteArrayList& lines) const
    {
        memo->Model()->Append(lines);
        // Work posted to the event loop, such as repaints, is delivered here, so a test reads the
        // memo after it has settled.
        QCoreApplication::processEvents();
    }
    void add(int count) const
    {
        QByteArrayList lines;
        // Read once before anything is appended, as the start number must not move while the batch
        // is built.
        const int first = memo->Model()->rowCount();
        for (int i = first; i < first + count; ++i)
            lines.append("line " + QByteArray::number(i));
        add(lines);
    }

    // The point is in viewport coordinates, so the row has to be scrolled into view before a mouse
    // event is aimed at it.
    QPoint rowCentre(int row) const { return memo->RowRect(row).center(); }
    QPair<int, int> selection() const { return {memo->SelectionFirst(), memo->SelectionLast()}; }
    // The top row when the view is scrolled to its end: 100 rows with 20 in view give 80. It is
    // negative while the lines do not fill the view, so compare with it only after more than a
    // screenful.
    int endRow() const { return memo->Model()->rowCount() - memo->VisibleRows(); }

    // The mouse over the memo's lines, as the window system reports it.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        // The caller must keep button and held consistent. A press names the button in both, a
        // release names it only in button, and a move has no button but lists those still held in
        // held.
        QMouseEvent event(type, at, memo->viewport()->mapToGlobal(at), button, held, modifiers);
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack and its effect can be checked on return.
        QApplication::sendEvent(memo->viewport(), &event);
    }
    void wheel(QPoint angle) const
    {
        const QPoint at = memo->viewport()->rect().center();
        // The pixel delta is left empty, so the angle alone says how far to scroll. Qt counts it
        // in eighths of a degree, and 120 is one notch of a common wheel.
        QWheelEvent event(at, memo->viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(memo->viewport(), &event);
    }
    void key(QKeyCombination key) const { QTest::keyClick(memo, key.key(), key.keyboardModifiers()); }
};

// Returns the text up to the first separator, or the whole text if there is none: "&Copy\tCtrl+C"
// split at the tab gives "&Copy".
QString Before(const QString& text, QChar separator)
{
    return text.section(separator, 0, 0);
}

} // namespace

// The class holds no state: each test builds its own window as a local and loses it on return.
// What outlives a test is process-wide, such as the clipboard, so tests that depend on its content
// set it first.
class TestLogMemo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void aMillionLines();
    void readOnlyAndUnwrapped();
    void selectWithTheMouse();
    void dragSelectsBeyondTheView();
    void selectWithTheKeyboard_data();
    void selectWithTheKeyboard();
    void pagesWithTheKeyboard();
    void selectionIsDrawn();
    void copy_data();
    void copy();
    void contextMenu_data();
    void contextMenu();
    void scrolls();
    void followsTheEnd_data();
    void followsTheEnd();
};

// Qt Test calls this after each test function and after each row of a data-driven one, even a
// failed one. The test's local window is already destroyed by then, and the next row starts
// without the previous row's resource module.
void TestLogMemo::cleanup()
{
    FreeResourceModule();
}

// A run of a million files: every line kept and reachable, the end followed, and the
// screen costs nothing per line beyond the line's own bytes.
void TestLogMemo::aMillionLines()
{
    Shown s;
    // Paint events are expected only once the window is exposed, and the paint count below relies
    // on them.
    QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
    int paints = 0;
    struct PaintCounter : QObject {
        int& count;
        explicit PaintCounter(int& c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            // The comparison adds 1 for a paint and 0 for other events. Returning false lets the
            // event go on to the viewport, so counting does not stop the drawing.
            count += event->type() == QEvent::Paint;
            return false;
        }
    } counter(paints);
    s.memo->viewport()->installEventFilter(&counter);

    const int count = 1000000;
    const int batch = 1000;
    // Taken after the window is up, so that its own memory is not charged to the lines.
    const qint64 before = HeapInUse();
    for (int first = 0; first < count; first += batch) {
        QByteArrayList lines;
        for (int i = first; i < first + batch; ++i)
            lines.append(LogLine(i));
        // The event loop runs once for each batch of 1000 lines, 1000 times in all, so the cost of
        // following and drawing is part of what is measured.
        s.add(lines);
    }
    // Each batch list is destroyed at the end of its pass, so the growth measured here is what the
    // window keeps.
    const double perLine = double(HeapInUse() - before) / count;
    qInfo("%.1f bytes per line, %d paints", perLine, paints);
    QVERIFY2(perLine <= 100, qPrintable(QString::number(perLine)));
    // Without a single paint, the memory figure would say nothing about lines that have been
    // shown.
    QVERIFY(paints > 0);

    QCOMPARE(s.memo->Model()->rowCount(), count);
    // The vertical bar counts in rows, not pixels: its maximum is the row at the top when the last
    // row is at the bottom.
    QCOMPARE(s.memo->verticalScrollBar()->maximum(), s.endRow());
    QCOMPARE(s.memo->FirstVisibleRow(), s.endRow());
    QCOMPARE(s.memo->Model()->Text(count - 1), QString::fromLatin1(LogLine(count - 1)));
    s.key(Qt::Key_Home);
    QCOMPARE(s.memo->FirstVisibleRow(), 0);
    // Home made row 0 the current line, so Shift+End extends from there over all the rows.
    s.key(Qt::ShiftModifier | Qt::Key_End);
    QCOMPARE(s.selection(), qMakePair(0, count - 1));
    QCOMPARE(s.memo->FirstVisibleRow(), s.endRow());
}

void TestLogMemo::readOnlyAndUnwrapped()
{
    Shown s;
    // 3018 characters in one line, meant to be far wider than the view.
    const QByteArray longLine = "Deleted: /" + QByteArray(3000, 'x') + "/end.tmp";
    const QByteArrayList lines{"first", longLine, "", "last"};
    s.add(lines);
    // A selected line and a filled clipboard give Delete, Cut and Paste something to act on;
    // without them an editable memo might pass unnoticed.
    s.memo->Select(0, 0);
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClicks(s.memo, QStringLiteral("typed"));
    for (QKeyCombination key : {QKeyCombination(Qt::Key_Delete), QKeyCombination(Qt::Key_Backspace),
                                QKeyCombination(Qt::Key_Return), Qt::ControlModifier | Qt::Key_V,
                                Qt::ControlModifier | Qt::Key_X, Qt::ControlModifier | Qt::Key_Z})
        s.key(key);
    QCOMPARE(MemoLines(*s.form), (QStringList{"first", QString::fromLatin1(longLine), "", "last"}));
    // Simulated key clicks do not pass through an input method, so this other way of entering text
    // is checked by its attribute.
    QVERIFY(!s.memo->testAttribute(Qt::WA_InputMethodEnabled));

    // The long line is one line; the horizontal bar reaches its end.
    QCOMPARE(s.memo->Model()->rowCount(), 4);
    const int width = s.memo->fontMetrics().horizontalAdvance(QString::fromLatin1(longLine));
    QScrollBar* horizontal = s.memo->horizontalScrollBar();
    QVERIFY2(horizontal->maximum() >= width - s.memo->viewport()->width(),
             qPrintable(QStringLiteral("%1 for a line %2 wide").arg(horizontal->maximum()).arg(width)));
    QVERIFY(horizontal->maximum() <= width);
}

void TestLogMemo::selectWithTheMouse()
{
    Shown s;
    // Below the last line, while the lines do not fill the view: the last line.
    s.add(3);
    // A point on the last pixel row of the viewport, well under the three short rows.
    const QPoint bottom(5, s.memo->viewport()->height() - 1);
    s.mouse(QEvent::MouseButtonPress, bottom, Qt::LeftButton, Qt::LeftButton);
    s.mouse(QEvent::MouseButtonRelease, bottom, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(s.selection(), qMakePair(2, 2));

    s.add(47);
    // Adding lines leaves the view at the end, so it is moved back to the top to bring rows 2 to 7
    // under the mouse.
    s.memo->verticalScrollBar()->setValue(0);
    s.mouse(QEvent::MouseButtonPress, s.rowCentre(2), Qt::LeftButton, Qt::LeftButton);
    s.mouse(QEvent::MouseButtonRelease, s.rowCentre(2), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(s.selection(), qMakePair(2, 2));
    // Shift keeps the end fixed by the earlier click on row 2 and moves only the other one, giving
    // 2 to 5.
    s.mouse(QEvent::MouseButtonPress, s.rowCentre(5), Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    s.mouse(QEvent::MouseButtonRelease, s.rowCentre(5), Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    QCOMPARE(s.selection(), qMakePair(2, 5));
    // Line breaks stand between the lines only; none follows the last one.
    QCOMPARE(s.memo->SelectedText(), QStringLiteral("line 2\nline 3\nline 4\nline 5"));

    // Dragging up from a line selects the lines passed over.
    s.mouse(QEvent::MouseButtonPress, s.rowCentre(7), Qt::LeftButton, Qt::LeftButton);
    s.mouse(QEvent::MouseMove, s.rowCentre(6), Qt::NoButton, Qt::LeftButton);
    s.mouse(QEvent::MouseMove, s.rowCentre(4), Qt::NoButton, Qt::LeftButton);
    s.mouse(QEvent::MouseButtonRelease, s.rowCentre(4), Qt::LeftButton, Qt::NoButton);
    // The press on row 7 began a new selection and the drag ended on row 4. The pair is still
    // given lowest row first.
    QCOMPARE(s.selection(), qMakePair(4, 7));
    // A move without the button pressed selects nothing more.
    s.mouse(QEvent::MouseMove, s.rowCentre(1), Qt::NoButton, Qt::NoButton);
    QCOMPARE(s.selection(), qMakePair(4, 7));
}

// Held below the view, the mouse goes on selecting as the lines scroll by.
void TestLogMemo::dragSelectsBeyondTheView()
{
    Shown s;
    s.add(300);
    s.key(Qt::Key_Home);
    QCOMPARE(s.memo->FirstVisibleRow(), 0);
    const int visible = s.memo->VisibleRows();
    s.mouse(QEvent::MouseButtonPress, s.rowCentre(1), Qt::LeftButton, Qt::LeftButton);
    // Twenty pixels under the viewport's lower edge, a place where no row is drawn.
    const QPoint below(10, s.memo->viewport()->height() + 20);
    s.mouse(QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton);
    // Just one move event was sent, so further progress has to come from the memo itself while
    // this macro runs the event loop. With 20 rows in view the current row must pass 23, which
    // cannot be reached without scrolling.
    QTRY_VERIFY(s.memo->CurrentRow() > visible + 3);
    QVERIFY(s.memo->FirstVisibleRow() > 0);
    s.mouse(QEvent::MouseButtonRelease, below, Qt::LeftButton, Qt::NoButton);
    const QPair<int, int> selected = s.selection();
    // The row first pressed stays the fixed end, even after it has scrolled out of view.
    QCOMPARE(selected.first, 1);
    QTest::qWait(200); // released: the scrolling stops
    QCOMPARE(s.selection(), selected);
    QVERIFY(s.memo->CurrentRow() >= s.memo->FirstVisibleRow()
            && s.memo->CurrentRow() < s.memo->FirstVisibleRow() + visible);
}

// The test fills the memo with 100 lines, so the rows are 0 to 99. The columns first and last are
// the expected selection, and current is the end the last key moved.
void TestLogMemo::selectWithTheKeyboard_data()
{
    QTest::addColumn<int>("start"); // the line selected first; -1: none
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("current");

    using Keys = QList<QKeyCombination>;
    const Qt::KeyboardModifier shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::newRow("Down") << 10 << Keys{Qt::Key_Down} << 11 << 11 << 11;
    QTest::newRow("Up") << 10 << Keys{Qt::Key_Up} << 9 << 9 << 9;
    QTest::newRow("Shift+Down three times") << 10 << Keys{shift | Qt::Key_Down, shift | Qt::Key_Down, shift | Qt::Key_Down}
                                            << 10 << 13 << 13;
    // The selection grows upwards from row 10, so the current row is the lower number, 8, and not
    // the last.
    QTest::newRow("Shift+Up twice") << 10 << Keys{shift | Qt::Key_Up, shift | Qt::Key_Up} << 8 << 10 << 8;
    // A plain key starts from the current row, not from the fixed end: two Shift+Down lead from 10
    // to 12, and Down then selects 13 alone.
    QTest::newRow("a plain key after Shift") << 10 << Keys{shift | Qt::Key_Down, shift | Qt::Key_Down, Qt::Key_Down}
                                             << 13 << 13 << 13;
    QTest::newRow("Home") << 10 << Keys{Qt::Key_Home} << 0 << 0 << 0;
    QTest::newRow("End") << 10 << Keys{Qt::Key_End} << 99 << 99 << 99;
    QTest::newRow("Shift+End") << 10 << Keys{shift | Qt::Key_End} << 10 << 99 << 99;
    QTest::newRow("Ctrl+Shift+Home") << 10 << Keys{ctrlShift | Qt::Key_Home} << 0 << 10 << 0;
    QTest::newRow("Ctrl+A") << 10 << Keys{Qt::ControlModifier | Qt::Key_A} << 0 << 99 << 99;
    // Select All fixes row 0 and makes 99 current, so Shift+Up takes one row off the bottom,
    // leaving 0 to 98.
    QTest::newRow("Ctrl+A, then Shift+Up") << 10 << Keys{Qt::ControlModifier | Qt::Key_A, shift | Qt::Key_Up} << 0 << 98 << 98;
    QTest::newRow("Up on the first line") << 0 << Keys{Qt::Key_Up} << 0 << 0 << 0;
    QTest::newRow("Down on the last line") << 99 << Keys{Qt::Key_Down} << 99 << 99 << 99;
    // With no current line the key selects a line instead of moving, so the result is row 0 and
    // not row 1.
    QTest::newRow("the first key picks the first line in sight") << -1 << Keys{Qt::Key_Down} << 0 << 0 << 0;
    // The first press only picks row 0; the second extends from it to row 1.
    QTest::newRow("Shift as the first key") << -1 << Keys{shift | Qt::Key_Down, shift | Qt::Key_Down} << 0 << 1 << 1;
}

void TestLogMemo::selectWithTheKeyboard()
{
    QFETCH(int, start);
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, current);
    Shown s;
    s.add(100);
    // Needed for the rows that start with no selection: they expect the first line in sight to be
    // row 0, but adding the lines has scrolled to the end.
    s.memo->verticalScrollBar()->setValue(0);
    if (start >= 0)
        s.memo->Select(start, start);
    for (QKeyCombination key : keys)
        s.key(key);
    QCOMPARE(s.selection(), qMakePair(first, last));
    QCOMPARE(s.memo->CurrentRow(), current);
    // The line the keyboard moved to is in sight (Select All scrolls nothing).
    if (keys.last() != (Qt::ControlModifier | Qt::Key_A))
        QVERIFY(current >= s.memo->FirstVisibleRow() && current < s.memo->FirstVisibleRow() + s.memo->VisibleRows());
}

void TestLogMemo::pagesWithTheKeyboard()
{
    Shown s;
    s.add(100);
    const int page = s.memo->VisibleRows();
    // Keeps the sums below within the 100 rows: with a page under 50, row 2 * page exists and no
    // step down is cut short at the last row.
    QVERIFY(page > 2 && page < 50);
    s.memo->Select(0, 0);
    s.key(Qt::Key_PageDown);
    QCOMPARE(s.selection(), qMakePair(page, page));
    // With 20 rows in view the fixed end stays at 20 and the current row goes to 40. Showing row
    // 40 at the bottom puts row 21 at the top, which is page + 1.
    s.key(Qt::ShiftModifier | Qt::Key_PageDown);
    QCOMPARE(s.selection(), qMakePair(page, 2 * page));
    QCOMPARE(s.memo->FirstVisibleRow(), page + 1); // the line moved to is the last one in sight
    s.key(Qt::Key_PageUp);
    QCOMPARE(s.selection(), qMakePair(page, page));
    // The first of these two presses goes from row page to row 0, and the second has to stay there
    // instead of going negative.
    s.key(Qt::Key_PageUp);
    s.key(Qt::Key_PageUp);
    QCOMPARE(s.selection(), qMakePair(0, 0));
    QCOMPARE(s.memo->FirstVisibleRow(), 0);
}

void TestLogMemo::selectionIsDrawn()
{
    Shown s;
    QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
    s.add(20);
    s.memo->verticalScrollBar()->setValue(0);
    s.memo->Select(3, 5);
    const QImage image = s.memo->viewport()->grab().toImage();
    // Samples near the left edge, at the row's middle height, to read the background instead of a
    // letter. Row positions are in logical pixels but the image is in device pixels, hence the
    // factor: at a ratio of 2, (1, 30) is read at (2, 60).
    const auto colourOf = [&](int row) { return image.pixelColor(QPoint(1, s.rowCentre(row).y()) * image.devicePixelRatio()); };
    // A palette can have different highlight colours with and without focus, and the test cannot
    // be sure which state the window is in.
    const QPalette::ColorGroup group = s.memo->hasFocus() ? QPalette::Active : QPalette::Inactive;
    const QColor highlight = s.memo->palette().color(group, QPalette::Highlight);
    // If both colours were equal, the checks below would pass with no selection drawn at all.
    QVERIFY(highlight != s.memo->palette().color(group, QPalette::Base));
    for (int row : {3, 4, 5})
        QCOMPARE(colourOf(row), highlight);
    // The rows just outside the selection show that the highlight stops at its edges.
    for (int row : {2, 6})
        QCOMPARE(colourOf(row), s.memo->palette().color(group, QPalette::Base));
}

void TestLogMemo::copy_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("first"); // -1: nothing selected
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("copied"); // "untouched": the clipboard keeps what it held
    // Row 2 is empty, so it shows up as two line breaks in a row.
    QTest::newRow("Ctrl+C") << "keys" << 1 << 3 << QStringLiteral("二行目\n\nfour");
    QTest::newRow("Ctrl+C, one line") << "keys" << 0 << 0 << QStringLiteral("one");
    QTest::newRow("Copy in the menu") << "menu" << 0 << 4 << QStringLiteral("one\n二行目\n\nfour\nfive");
    QTest::newRow("Ctrl+C, nothing selected") << "keys" << -1 << -1 << QStringLiteral("untouched");
}

void TestLogMemo::copy()
{
    QFETCH(QString, way);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, copied);
    Shown s;
    s.add({"one", QStringLiteral("二行目").toUtf8(), "", "four", "five"});
    // The ends are passed in reverse, so rows 1 to 3 are selected as Select(3, 1), and the text
    // must still be copied from top to bottom.
    if (first >= 0)
        s.memo->Select(last, first);
    // A known text put there beforehand makes a copy that does nothing visible as "untouched".
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    if (way == QLatin1String("keys")) {
        s.key(Qt::ControlModifier | Qt::Key_C);
    } else {
        // The caller owns the menu. Its first entry is triggered directly, so no menu has to be
        // opened on screen.
        std::unique_ptr<QMenu> menu(s.memo->CreateContextMenu());
        menu->actions().at(0)->trigger();
    }
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

void TestLogMemo::contextMenu_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QString>("selectAll");
    QTest::newRow("Japanese") << false << QStringLiteral("コピー(&C)") << QStringLiteral("すべてを選択");
    QTest::newRow("English") << true << QStringLiteral("&Copy") << QStringLiteral("Select All");
}

void TestLogMemo::contextMenu()
{
    QFETCH(bool, english);
    QFETCH(QString, copy);
    QFETCH(QString, selectAll);
    // The plain fixture is used because the English module has to be in the program folder before
    // create() builds the window; Shown would create it at once.
    WindowFixture f;
    if (english)
        QVERIFY(QFile::copy(BuiltEnglishModule(), f.program.file("MRGT.ENU")));
    LogMemo& memo = *f.create().MemoLog;

    // Its own entries, then what the window adds to the view (the undo, and the list of
    // earlier runs to undo), after a separator.
    std::unique_ptr<QMenu> empty(memo.CreateContextMenu());
    QCOMPARE(empty->actions().size(), 5);
    QVERIFY(!empty->actions().at(0)->isEnabled()); // nothing to copy
    QVERIFY(!empty->actions().at(1)->isEnabled()); // nothing to select
    QVERIFY(empty->actions().at(2)->isSeparator());
    // Compared as pointers: the menu holds the window's own actions, not copies. The same two are
    // in the next menu as well while this one still exists.
    QCOMPARE(empty->actions().at(3), f.form->UndoAction);
    QCOMPARE(empty->actions().at(4), f.form->UndoEarlierAction);

    memo.Model()->Append({"a", "b", "c"});
    std::unique_ptr<QMenu> menu(memo.CreateContextMenu());
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), 5);
    QCOMPARE(Before(actions[0]->text(), QLatin1Char('\t')), copy);
    // The shortcut follows the tab in the entry's text. It is compared in its native form because
    // its spelling depends on the platform.
    QCOMPARE(actions[0]->text().section(QLatin1Char('\t'), 1), QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText));
    QCOMPARE(Before(actions[1]->text(), QLatin1Char('\t')), selectAll);
    QVERIFY(!actions[0]->isEnabled());
    QVERIFY(actions[1]->isEnabled());
    actions[1]->trigger();
    QCOMPARE(memo.SelectionFirst(), 0);
    QCOMPARE(memo.SelectionLast(), 2);
    // A new menu is made to see the enabled state that belongs to the new selection.
    std::unique_ptr<QMenu> withSelection(memo.CreateContextMenu());
    QVERIFY(withSelection->actions().at(0)->isEnabled());
}

// The wheel, the keys and the bars scroll the lines, up and down and sideways.
void TestLogMemo::scrolls()
{
    Shown s;
    // Every tenth line is 405 characters long, which gives the horizontal bar a range; the others
    // are short.
    QByteArrayList lines;
    for (int i = 0; i < 200; ++i)
        lines.append(i % 10 == 0 ? "wide " + QByteArray(400, 'w') : "line " + QByteArray::number(i));
    s.add(lines);
    QScrollBar* vertical = s.memo->verticalScrollBar();
    QScrollBar* horizontal = s.memo->horizontalScrollBar();
    vertical->setValue(50);

    s.wheel(QPoint(0, -120)); // one notch down
    // At the usual three lines a notch the top row goes from 50 to 53.
    QCOMPARE(s.memo->FirstVisibleRow(), 50 + QApplication::wheelScrollLines());
    s.wheel(QPoint(0, 120));
    QCOMPARE(s.memo->FirstVisibleRow(), 50);

    vertical->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(s.memo->FirstVisibleRow(), 50 + s.memo->VisibleRows());
    // One row back from 50 plus a page, hence the 49 below.
    vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(s.memo->FirstVisibleRow(), 49 + s.memo->VisibleRows());

    QVERIFY(horizontal->maximum() > 0);
    QCOMPARE(horizontal->value(), 0);
    s.key(Qt::Key_Right);
    // The distance of one key press, measured from 0, so that Left can be checked to undo exactly
    // that much without assuming a number of pixels.
    const int step = horizontal->value();
    QVERIFY(step > 0);
    s.wheel(QPoint(-120, 0)); // sideways
    QVERIFY(horizontal->value() > step);
    const int before = horizontal->value();
    s.key(Qt::Key_Left);
    QCOMPARE(horizontal->value(), before - step);
    horizontal->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(horizontal->value(), horizontal->maximum());
    // What is drawn moves with the bar: the first line's text is scrolled out of sight.
    const QImage scrolled = s.memo->viewport()->grab().toImage();
    // Only the horizontal position differs between the two pictures, so a difference must come
    // from the sideways shift.
    horizontal->setValue(0);
    QVERIFY(s.memo->viewport()->grab().toImage() != scrolled);
}

void TestLogMemo::followsTheEnd_data()
{
    QTest::addColumn<QString>("way"); // how the user scrolls up
    QTest::newRow("wheel") << "wheel";
    QTest::newRow("Page Up") << "key";
    QTest::newRow("scroll bar dragged") << "drag";
    QTest::newRow("scroll bar clicked") << "click";
}

void TestLogMemo::followsTheEnd()
{
    QFETCH(QString, way);
    Shown s;
    TForm1& form = *s.form;
    QScrollBar* vertical = s.memo->verticalScrollBar();
    // Lines arrive as a run logs them.
    const auto log = [&](int count) {
        for (int i = 0; i < count; ++i)
            form.AddLog(QStringLiteral("Deleted: %1").arg(s.memo->Model()->rowCount() + i));
        // Hands the waiting lines to the memo now, so that the rows can be checked as soon as the
        // lambda returns.
        form.FlushLog();
        QCoreApplication::processEvents();
    };
    log(3);
    QCOMPARE(s.memo->FirstVisibleRow(), 0); // not yet a screenful
    log(100);
    QCOMPARE(s.memo->FirstVisibleRow(), s.endRow());
    QVERIFY(s.memo->IsAtEnd());

    if (way == QLatin1String("wheel")) {
        s.wheel(QPoint(0, 120));
    } else if (way == QLatin1String("key")) {
        // There are 103 lines by now, so 102 is the last row. With 20 in view the top row is 83
        // and Page Up goes to row 82, just above it, which is enough to leave the end.
        s.memo->Select(102, 102);
        s.key(Qt::Key_PageUp);
    } else if (way == QLatin1String("drag")) {
        // Down, move, up is the order of a real drag. The slider is released before more lines
        // arrive, so the view has to hold its place without the user holding the bar.
        vertical->setSliderDown(true);
        vertical->setSliderPosition(20);
        vertical->setSliderDown(false);
    } else {
        vertical->triggerAction(QAbstractSlider::SliderPageStepSub);
    }
    // Each way scrolls by a different amount, so the place is read here instead of being worked
    // out.
    const int reading = s.memo->FirstVisibleRow();
    QVERIFY(reading < s.endRow());
    log(50);
    QCOMPARE(s.memo->FirstVisibleRow(), reading); // stays where the user reads
    QVERIFY(!s.memo->IsAtEnd());
    log(50);
    QCOMPARE(s.memo->FirstVisibleRow(), reading);

    // Back at the end, the view follows again.
    for (int notch = 0; notch < 1000 && !s.memo->IsAtEnd(); ++notch)
        s.wheel(QPoint(0, -120));
    // The loop above gives up after 1000 notches, so a view that never gets back to the end fails
    // here instead of hanging the test.
    QVERIFY(s.memo->IsAtEnd());
    log(20);
    QCOMPARE(s.memo->FirstVisibleRow(), s.endRow());
    // 3 + 100 + 50 + 50 + 20 lines: those that arrived while the view stood still were kept too.
    QCOMPARE(s.memo->Model()->rowCount(), 223);
}

// Widgets need a QApplication, which this macro creates. The .moc file is included because the
// Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestLogMemo)
#include "tst_logmemo.moc"
