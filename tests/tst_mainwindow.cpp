/*
 * Drives the real main window and checks its geometry, built-in Japanese texts, colours, tab
 * order, fonts, digit filter, busy state and change to English. A test that needs a window makes
 * its own WindowFixture, puts files beside the program where it needs them, and then calls
 * create(), which picks the language as it builds the form. The loaded language module belongs to
 * the whole process and not to a fixture, so it is freed between tests. Message boxes and beeps
 * are recorded by a DialogRecorder, so a test can count them. The _data functions supply rows, and
 * Qt Test runs the matching test once per row.
 */
#include "WindowFixture.h"

#include "app/LogMemo.h"
#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "log/LineListModel.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <cmath>

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void layout_data();
    void layout();
    void builtInTexts();
    void drawnColours();
    void tabOrder();
    void desktopFontAtTheFormsSizes();
    void hintsStayThirtySeconds();

    void keyFilter_data();
    void keyFilter();
    void loadedTextKeepsItsDigits();

    void busyStateSwitchesSettingControlsOnly();
    void closeAllowedWhenIdle();
    void sessionEndRefusedWhileBusy();
    void destroyFreesLogLines();

    void englishModule_data();
    void englishModule();
    void englishModuleCoversEveryText();
    void damagedModuleKeepsBuiltInTexts();
};

// Qt Test calls this by its name after each test function and after each data row, also when the
// test failed or was skipped.
void TestMainWindow::cleanup()
{
    // A module left loaded would carry its English texts into the next test, where builtInTexts or
    // the row "no module" expects Japanese.
    FreeResourceModule();
}

namespace {

// The smallest size a layout gives the control: its minimum where one is set, else its hint.
QSize Least(const QWidget* control)
{
    // Width and height are decided separately: a control with a minimum width of 40 and no minimum
    // height gives 40 by the height of its hint. A plain widget without a layout has a hint of -1,
    // which any size satisfies.
    const QSize hint = control->minimumSizeHint();
    return QSize(control->minimumWidth() > 0 ? control->minimumWidth() : hint.width(),
                 control->minimumHeight() > 0 ? control->minimumHeight() : hint.height());
}

// The form's controls, top to bottom, with their parents.
const QList<QPair<const char*, const char*>> FormControls = {
    {"GroupBox1", "Form1"},        {"Label1", "GroupBox1"},      {"EditExtensions", "GroupBox1"},
    {"CheckBoxDeleteSmallImage", "GroupBox1"}, {"Label2", "GroupBox1"}, {"Label3", "GroupBox1"},
    {"Label4", "GroupBox1"},       {"EditWidth", "GroupBox1"},   {"Label5", "GroupBox1"},
    {"Label6", "GroupBox1"},       {"EditHeight", "GroupBox1"},  {"Label7", "GroupBox1"},
    {"CheckBoxUseRecycleBin", "GroupBox1"}, {"CheckBoxEnableLog", "GroupBox1"},
    {"GroupBox2", "Form1"},        {"Label10", "GroupBox2"},     {"Label11", "GroupBox2"},
    {"GroupBox3", "Form1"},        {"MemoLog", "GroupBox3"},     {"ProgressBar", "Form1"},
    {"RichEdit1", "Form1"},
};

} // namespace

void TestMainWindow::layout_data()
{
    // One flag is enough, as the test makes a new window for each row: false leaves the size the
    // form opens with, true shrinks it to its minimum.
    QTest::addColumn<bool>("smallest");
    QTest::newRow("the form's size") << false;
    QTest::newRow("the smallest size") << true;
}

// Wherever the window is resized to (never below its minimum), every control lies whole
// inside its parent and the window, none covers another, none is cut below its own
// minimum, and the order of the form stays: top to bottom, left to right.
void TestMainWindow::layout()
{
    QFETCH(bool, smallest);
    WindowFixture f;
    TForm1& form = f.create();
    // The window must be showing before it is resized and measured; the layout of a hidden window
    // may not have been carried out yet.
    form.show();
    if (smallest)
        form.resize(form.minimumSize());
    QCOMPARE(form.size(), smallest ? form.minimumSize() : QSize(658, 666));
    // Layout requests are posted events. Handling them here makes the geometries read below the
    // final ones.
    QCoreApplication::processEvents();

    QHash<QString, QRect> placed; // in the window's coordinates
    for (const auto& [name, parent] : FormControls) {
        auto* control = form.findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(control, name);
        // findChild() searches at any depth, so the name alone would also find a control that had
        // moved to another group box. The parent is therefore checked as well.
        QCOMPARE(control->parentWidget()->objectName(), QLatin1String(parent));
        // geometry() counts from the parent's corner and is compared with the parent's own
        // rectangle. For the window the corner is mapped first, which also catches a parent that
        // itself sticks out.
        const QRect inParent = control->geometry();
        QVERIFY2(control->parentWidget()->rect().contains(inParent), name);
        const QRect inForm(control->mapTo(&form, QPoint(0, 0)), control->size());
        QVERIFY2(form.rect().contains(inForm), name);
        QVERIFY2(control->width() >= Least(control).width() && control->height() >= Least(control).height(), name);
        placed.insert(QLatin1String(name), inForm);
    }
    for (const auto& [a, parentA] : FormControls) {
        for (const auto& [b, parentB] : FormControls) {
            // Only controls with the same parent are compared, since a group box rightly covers
            // its own children. Ordering the names takes each pair once and leaves out a control
            // paired with itself: Label1 with Label2 is checked, Label2 with Label1 is not.
            if (qstrcmp(a, b) < 0 && qstrcmp(parentA, parentB) == 0)
                QVERIFY2(!placed[QLatin1String(a)].intersects(placed[QLatin1String(b)]), qPrintable(QStringLiteral("%1 covers %2").arg(a, b)));
        }
    }
    // bottom() of a QRect is its last row of pixels, so neighbours may touch: a box at 0 with
    // height 10 has bottom 9, and the next may start at 10.
    const QStringList column = {"GroupBox1", "GroupBox2", "GroupBox3", "ProgressBar", "RichEdit1"};
    for (int i = 1; i < column.size(); ++i)
        QVERIFY(placed[column[i - 1]].bottom() < placed[column[i]].top());
    // One control stands for each row inside GroupBox1; the others of its row are compared from
    // left to right below.
    const QStringList rows = {"Label1", "CheckBoxDeleteSmallImage", "Label2", "EditWidth", "CheckBoxUseRecycleBin"};
    for (int i = 1; i < rows.size(); ++i)
        QVERIFY(placed[rows[i - 1]].bottom() < placed[rows[i]].top());
    for (const QStringList& row : {QStringList{"Label1", "EditExtensions"},
                                   QStringList{"Label3", "Label4", "EditWidth", "Label5", "Label6", "EditHeight", "Label7"},
                                   QStringList{"CheckBoxUseRecycleBin", "CheckBoxEnableLog"}, QStringList{"Label10", "Label11"}}) {
        for (int i = 1; i < row.size(); ++i)
            QVERIFY(placed[row[i - 1]].right() < placed[row[i]].left());
    }
    // The log shows a few lines, the banner its text.
    QVERIFY(form.MemoLog->VisibleRows() >= 3);
    // The height a wrapped text needs grows as the label gets narrower, so it is asked for the
    // width the label really has in this row.
    auto* banner = Control<QLabel>(form, "RichEdit1");
    QVERIFY(banner->height() >= banner->heightForWidth(banner->width()));
}

namespace {

// The contrast ratio of two colours, as WCAG defines it.
double Contrast(const QColor& a, const QColor& b)
{
    // Relative luminance from 0 for black to 1 for white: each channel is made linear first, then
    // weighted, green counting most and blue least.
    const auto luminance = [](const QColor& c) {
        // Stored channel values are not proportional to light: 0.5 becomes (0.555 / 1.055) to the
        // power 2.4, about 0.21.
        const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    // The lighter colour goes on top, so the order of the arguments does not matter and the ratio
    // is at least 1. Black and white give 1.05 / 0.05 = 21.
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

} // namespace

// No module is put beside the program, so these are the texts compiled in. They are written out
// here and not loaded by id, so that a changed resource shows up as a failure.
void TestMainWindow::builtInTexts()
{
    WindowFixture f;
    TForm1& form = f.create();
    QCOMPARE(form.windowTitle(), QStringLiteral("Marrowgate  ver 2.2.0"));
    QCOMPARE(form.size(), QSize(658, 666)); // the form's size, where the screen has room for it
    // Resizable, down to a minimum that still shows every control.
    QVERIFY(form.minimumWidth() < form.width() && form.minimumHeight() < form.height());
    // QWIDGETSIZE_MAX is Qt's value for "no maximum set".
    QCOMPARE(form.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QVERIFY(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(Control<QGroupBox>(form, "GroupBox1")->title(), QStringLiteral("(1) 条件設定"));
    QCOMPARE(Control<QLabel>(form, "Label1")->text(), QStringLiteral("削除対象外とする拡張子（それ以外は全て削除）"));
    QCOMPARE(form.EditExtensions->text(), QStringLiteral("jpg,png,webp"));
    QCOMPARE(form.EditExtensions->toolTip(), QStringLiteral("削除せずに残したい拡張子をコンマ区切りで入力してください。"));
    QCOMPARE(form.CheckBoxDeleteSmallImage->text(), QStringLiteral("削除対象外の拡張子であっても、表示サイズが小さい画像は削除する"));
    QVERIFY(!form.CheckBoxDeleteSmallImage->isChecked());
    QCOMPARE(Control<QLabel>(form, "Label2")->text(), QStringLiteral("画像: jpg, jpeg, png, gif, bmp, webp, avif, heic, hif"));
    QCOMPARE(Control<QLabel>(form, "Label3")->text(), QStringLiteral("小さい画像とみなす表示サイズ（閾値）"));
    QCOMPARE(Control<QLabel>(form, "Label4")->text(), QStringLiteral("横幅"));
    QCOMPARE(form.EditWidth->text(), QStringLiteral("300"));
    QCOMPARE(Control<QLabel>(form, "Label5")->text(), QStringLiteral("px 未満"));
    QCOMPARE(Control<QLabel>(form, "Label6")->text(), QStringLiteral("高さ"));
    QCOMPARE(form.EditHeight->text(), QStringLiteral("300"));
    QCOMPARE(Control<QLabel>(form, "Label7")->text(), QStringLiteral("px 未満"));
    QCOMPARE(form.CheckBoxUseRecycleBin->text(), QStringLiteral("削除せずにごみ箱に移動する"));
    // The cautious defaults: files go to the recycle bin and the results are logged, while the
    // rule for small images starts switched off.
    QVERIFY(form.CheckBoxUseRecycleBin->isChecked());
    QCOMPARE(form.CheckBoxEnableLog->text(), QStringLiteral("ログファイルに削除結果を記録する"));
    QVERIFY(form.CheckBoxEnableLog->isChecked());
    QCOMPARE(Control<QGroupBox>(form, "GroupBox2")->title(), QStringLiteral("(2) 対象フォルダを登録"));
    QCOMPARE(Control<QLabel>(form, "Label10")->text(), QStringLiteral("ここにフォルダ（複数可）をドラッグ＆ドロップ"));
    QVERIFY(Control<QLabel>(form, "Label10")->font().underline());
    // Red, and dark enough to read: a contrast of 4.5:1 at least against the window.
    const QColor linkRed = Control<QLabel>(form, "Label10")->palette().color(QPalette::WindowText);
    // Pure red would not do on a white window: its luminance is 0.2126, which gives 1.05 / 0.2626,
    // about 4.0. A darker red is needed to reach 4.5, yet it must still look red.
    QVERIFY(linkRed.red() > 150 && linkRed.green() == 0 && linkRed.blue() == 0);
    QVERIFY(Contrast(linkRed, Control<QLabel>(form, "Label10")->palette().color(QPalette::Window)) >= 4.5);
    QCOMPARE(Control<QLabel>(form, "Label11")->text(), QStringLiteral("（アイコンへのドラッグ＆ドロップも可）"));
    QCOMPARE(Control<QGroupBox>(form, "GroupBox3")->title(), QStringLiteral("(3) 削除結果"));
    // Read-only and unwrapped by nature (tst_logmemo): both bars always, no input method.
    QCOMPARE(form.MemoLog->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(form.MemoLog->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(!form.MemoLog->testAttribute(Qt::WA_InputMethodEnabled));
    QCOMPARE(form.MemoLog->Model()->rowCount(), 0);
    QVERIFY(form.ProgressBar->isHidden());
    QVERIFY(Control<QLabel>(form, "RichEdit1")->font().bold() && Control<QLabel>(form, "RichEdit1")->font().underline());
    QCOMPARE(Control<QLabel>(form, "RichEdit1")->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QCOMPARE(Control<QLabel>(form, "RichEdit1")->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(form.acceptDrops());

    // Building the form must neither count as its first activation nor start a run; both flags
    // change later.
    QVERIFY(!form.FirstActivationDone);
    QVERIFY(!form.IsProcessing);
    QVERIFY(form.Log && form.Log->LogLines().isEmpty());
    QVERIFY(form.Sponsor().Url().isEmpty());
    // the icon is compiled in: it must reach the window
    QVERIFY(!form.windowIcon().isNull());
    // An icon made from a file that cannot be read may still not be null, but it has no sizes to
    // offer. This shows that there is a picture in it.
    QVERIFY(!form.windowIcon().availableSizes().isEmpty());
}

namespace {

// How many pixels of the widget, as drawn, are close to the colour.
int PixelsOf(QWidget* widget, QColor colour)
{
    // grab() draws the widget into a pixmap, so the window need not be shown.
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The differences of the three channels are added up, so softened edges and darker
            // shades still count: (180, 0, 0) is 75 away from pure red. Blue is 510 away from red
            // and cannot be mistaken for it.
            if (qAbs(pixel.red() - colour.red()) + qAbs(pixel.green() - colour.green()) + qAbs(pixel.blue() - colour.blue()) < 90)
                ++count;
        }
    }
    return count;
}

} // namespace

void TestMainWindow::drawnColours()
{
    WindowFixture f;
    TForm1& form = f.create();
    // The banner needs a text, because only glyphs and their underline bring pixels in the text
    // colour.
    Control<QLabel>(form, "RichEdit1")->setText(QStringLiteral("[PR] banner"));
    QVERIFY(PixelsOf(Control<QLabel>(form, "Label10"), Qt::red) > 20);
    QVERIFY(PixelsOf(Control<QLabel>(form, "RichEdit1"), Qt::blue) > 20);
    QCOMPARE(PixelsOf(Control<QLabel>(form, "RichEdit1"), Qt::red), 0);
    // The handlers are called directly, so the result does not depend on where the real pointer
    // is.
    form.RichEdit1MouseEnter();
    QVERIFY(PixelsOf(Control<QLabel>(form, "RichEdit1"), Qt::red) > 20);
    form.RichEdit1MouseLeave();
    // Leaving must bring the first colour back completely; not one red pixel may remain.
    QCOMPARE(PixelsOf(Control<QLabel>(form, "RichEdit1"), Qt::red), 0);
}

void TestMainWindow::tabOrder()
{
    WindowFixture f;
    TForm1& form = f.create();
    // The order a user meets when pressing Tab, with both label links in it so that they can be
    // reached without a mouse.
    const QList<QWidget*> expected = {form.EditExtensions, form.CheckBoxDeleteSmallImage, form.EditWidth,
                                      form.EditHeight, form.CheckBoxUseRecycleBin, form.CheckBoxEnableLog,
                                      Control<QLabel>(form, "Label10"), form.MemoLog,
                                      form.StopButton, // while it shows
                                      Control<QLabel>(form, "RichEdit1")};
    QStringList chain; // the widgets that Tab reaches, from the first one on
    // The focus chain is a ring through the widgets of the window, including those that take no
    // focus. The walk ends once as many stops are found as expected, so a missing one shows as a
    // wrong name further on.
    for (QWidget* widget = form.EditExtensions; chain.size() < expected.size(); widget = widget->nextInFocusChain()) {
        // A focus policy is a set of bits: StrongFocus contains TabFocus, ClickFocus does not.
        if (widget->focusPolicy() & Qt::TabFocus)
            chain.append(widget->objectName());
    }
    // Names are compared in place of pointers, so that a failure prints something readable.
    QStringList names;
    for (QWidget* widget : expected)
        names.append(widget->objectName());
    QCOMPARE(chain, names);
    for (QWidget* noFocus : {static_cast<QWidget*>(Control<QLabel>(form, "Label1")), static_cast<QWidget*>(Control<QLabel>(form, "Label11")),
                             static_cast<QWidget*>(Control<QGroupBox>(form, "GroupBox1")),
                             static_cast<QWidget*>(form.ProgressBar)})
        QCOMPARE(noFocus->focusPolicy(), Qt::NoFocus);
}

void TestMainWindow::desktopFontAtTheFormsSizes()
{
    // Whatever the desktop's interface font is, the form uses it at its own pixel sizes.
    const QFont desktop = QApplication::font();
    // The font is changed before create(), because the form takes it over while it is built. The
    // odd size of 17 points must not come through: only the family may.
    QFont serif(QStringLiteral("DejaVu Serif"));
    serif.setPointSize(17);
    QApplication::setFont(serif);
    WindowFixture f;
    TForm1& form = f.create();
    // Put back before the first check, since a failing check leaves the function at once and would
    // pass the serif font on to later tests.
    QApplication::setFont(desktop);

    QCOMPARE(form.font().family(), serif.family());
    // The conversion is 15 * 96 / 120 = 12.
    QCOMPARE(form.font().pixelSize(), 12); // 15 units at 120 pixels per inch
    QCOMPARE(form.EditExtensions->font().family(), serif.family());
    QCOMPARE(form.EditExtensions->font().pixelSize(), 12);
    const QFont link = Control<QLabel>(form, "Label10")->font();
    QCOMPARE(link.family(), serif.family());
    QCOMPARE(link.pixelSize(), 12);
    QVERIFY(link.underline());
    const QFont banner = Control<QLabel>(form, "RichEdit1")->font();
    QCOMPARE(banner.family(), serif.family());
    // Here 16 * 96 / 120 = 12.8, rounded to 13.
    QCOMPARE(banner.pixelSize(), 13); // 16 units
    QVERIFY(banner.bold() && banner.underline());
}

// Durations are in milliseconds. Left at -1, Qt would work the time out from the length of the
// text.
void TestMainWindow::hintsStayThirtySeconds()
{
    WindowFixture f;
    TForm1& form = f.create();
    QCOMPARE(form.EditExtensions->toolTipDuration(), 30000);
    QCOMPARE(Control<QLabel>(form, "RichEdit1")->toolTipDuration(), 30000);
}

namespace {

// One key stroke as Qt delivers it. The text is separate from the key code, because a stroke can
// have a character without a known key, or a key such as an arrow without any text.
struct Key {
    int key;
    QString text;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Sends press and release straight to the widget and returns when both are handled, so neither
// focus nor a visible window is needed.
void Type(QWidget* widget, const Key& key)
{
    QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers, key.text);
    QApplication::sendEvent(widget, &release);
}

} // namespace

// Lets QList<Key> be stored in a QVariant, which addColumn() and QFETCH need. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(QList<Key>)

void TestMainWindow::keyFilter_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QList<Key>>("keys");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("beeps");

    const Key one{Qt::Key_1, "1"}, two{Qt::Key_2, "2"}, letterA{Qt::Key_A, "a"};
    QTest::newRow("digits then a letter") << "" << QList<Key>{one, two, letterA} << "12" << 1;
    // U+FF13 is a digit by Unicode's rules, but the boxes take only the plain digits 0 to 9, so it
    // is refused with a beep.
    QTest::newRow("full-width three") << "" << QList<Key>{{Qt::Key_unknown, QString(QChar(0xFF13))}} << "" << 1;
    // Backspace carries a control character as its text and still has to edit, silently.
    QTest::newRow("backspace") << "300" << QList<Key>{{Qt::Key_Backspace, "\b"}} << "30" << 0;
    // Enter is refused like a letter: the text stays and one beep sounds.
    QTest::newRow("enter") << "300" << QList<Key>{{Qt::Key_Return, "\r"}} << "300" << 1;
    // Shortcuts edit as anywhere else; what they bring keeps its digits only.
    QTest::newRow("ctrl+v") << "" << QList<Key>{{Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier}} << "640" << 0;
    QTest::newRow("shift+insert") << "1" << QList<Key>{{Qt::Key_Insert, "", Qt::ShiftModifier}} << "1640" << 0;
    // Ctrl+A selects the whole of "300", so the digit replaces it and leaves "1".
    QTest::newRow("ctrl+a then a digit") << "300" << QList<Key>{{Qt::Key_A, QString(QChar(0x01)), Qt::ControlModifier}, one}
                                         << "1" << 0;
    // Each refused character beeps on its own: the blank and the sign make two, the digit none.
    QTest::newRow("blank and sign") << "" << QList<Key>{{Qt::Key_Space, " "}, {Qt::Key_Minus, "-"}, one} << "1" << 2;
    // The cursor starts behind "12"; Left puts it between the digits, so typing 1 there gives
    // "112".
    QTest::newRow("arrow keys type nothing") << "12" << QList<Key>{{Qt::Key_Left, ""}, one} << "112" << 0;
}

void TestMainWindow::keyFilter()
{
    QFETCH(QString, before);
    QFETCH(QList<Key>, keys);
    QFETCH(QString, after);
    QFETCH(int, beeps);

    // What the two paste rows bring in: the blank, the letter and the line break fall away and
    // "640" is left. Behind an existing "1" it makes "1640".
    QGuiApplication::clipboard()->setText(QStringLiteral("64 0x\n"));
    WindowFixture f;
    TForm1& form = f.create();
    for (QLineEdit* edit : {form.EditWidth, form.EditHeight}) {
        // A new recorder for each box starts its count of beeps at zero.
        DialogRecorder recorder;
        edit->setText(before);
        for (const Key& key : keys)
            Type(edit, key);
        QCOMPARE(edit->text(), after);
        QCOMPARE(recorder.beeps, beeps);
    }
}

// Whatever way text reaches the boxes (the settings file, a paste, a drop), they keep its
// digits only, silently: only typing beeps.
void TestMainWindow::loadedTextKeepsItsDigits()
{
    WindowFixture f;
    TForm1& form = f.create();
    DialogRecorder recorder;
    // setText() sends no key events, so a filter on typing alone would let these letters through.
    form.EditWidth->setText(QStringLiteral("abc"));
    QCOMPARE(form.EditWidth->text(), QString());
    form.EditHeight->setText(QStringLiteral(" 1\n2x3"));
    QCOMPARE(form.EditHeight->text(), QStringLiteral("123"));
    QCOMPARE(recorder.beeps, 0);
}

void TestMainWindow::busyStateSwitchesSettingControlsOnly()
{
    WindowFixture f;
    TForm1& form = f.create();
    const QList<QWidget*> settings = {form.EditExtensions, form.CheckBoxDeleteSmallImage, form.EditWidth,
                                      form.EditHeight, form.CheckBoxUseRecycleBin, form.CheckBoxEnableLog};
    // A line already in the log shows at the end that switching the state on and off does not
    // clear it.
    form.MemoLog->Model()->Append({"kept"});

    form.SetBusyState(true);
    QVERIFY(form.IsProcessing);
    // The window was never shown, so isVisible() would be false in any case. isVisibleTo() asks
    // whether the bar would show along with the form.
    QVERIFY(form.ProgressBar->isVisibleTo(&form));
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        // A disabled control also disables the widgets inside it, so direct children of a setting
        // control count as settings too.
        const bool isSetting = settings.contains(widget) || settings.contains(widget->parentWidget());
        // Exactly the settings are disabled. The group boxes around them have to stay enabled,
        // since disabling one would take its labels along.
        QVERIFY2(widget->isEnabled() != isSetting, qPrintable(widget->objectName()));
    }
    QVERIFY(form.isEnabled());

    form.SetBusyState(false);
    QVERIFY(!form.IsProcessing);
    QVERIFY(!form.ProgressBar->isVisibleTo(&form));
    for (QWidget* widget : form.findChildren<QWidget*>())
        QVERIFY2(widget->isEnabled(), qPrintable(widget->objectName()));
    QCOMPARE(MemoLines(form), QStringList{"kept"});
}

// During a run the close button asks whether to stop the run; the window never closes in
// the middle of it.
void TestMainWindow::closeAllowedWhenIdle()
{
    WindowFixture f;
    TForm1& form = f.create();
    form.show();
    DialogRecorder recorder;
    // Going busy and idle again shows that no trace of a finished run still blocks closing.
    form.SetBusyState(true);
    form.SetBusyState(false);
    QVERIFY(form.close());
    QVERIFY(!form.isVisible());
    QVERIFY(recorder.boxes.isEmpty());
}

void TestMainWindow::sessionEndRefusedWhileBusy()
{
    WindowFixture f;
    TForm1& form = f.create();
    DialogRecorder recorder;
    // While idle the session may end without a question; a box here would hold up the user's
    // logout.
    QVERIFY(form.QueryEndSession());
    QVERIFY(recorder.boxes.isEmpty());
    form.SetBusyState(true);
    // During a run the answer is no, and exactly one box tells the user why.
    QVERIFY(!form.QueryEndSession());
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].caption, QStringLiteral("注意"));
}

void TestMainWindow::destroyFreesLogLines()
{
    WindowFixture f;
    TForm1& form = f.create();
    form.FormDestroy();
    QVERIFY(!form.Log);
    // FormDestroy() has to leave Log null, as the first call here does, so that it can be called
    // twice.
    form.FormDestroy(); // a second call finds nothing to free
    QVERIFY(!form.Log);
}

void TestMainWindow::englishModule_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("modules"); // copies of the English module
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<bool>("english");

    // The rows add up to one rule: English needs a file MRGT.ENU and also a module named after the
    // running program. For the program MRGT the one file does both.
    QTest::newRow("MRGT with MRGT.ENU") << "MRGT" << QStringList{"MRGT.ENU"} << QStringList{} << true;
    QTest::newRow("no module") << "MRGT" << QStringList{} << QStringList{} << false;
    QTest::newRow("a folder named MRGT.ENU") << "MRGT" << QStringList{} << QStringList{"MRGT.ENU"} << false;
    QTest::newRow("renamed program, MRGT.ENU only") << "Other" << QStringList{"MRGT.ENU"} << QStringList{} << false;
    QTest::newRow("renamed program, its own .ENU") << "Other" << QStringList{"MRGT.ENU", "Other.ENU"} << QStringList{} << true;
    QTest::newRow("renamed program, its own .EN") << "Other" << QStringList{"MRGT.ENU", "Other.EN"} << QStringList{} << true;
    // The module's name takes the place of the program's extension: Other.bin looks for Other.ENU,
    // not for Other.bin.ENU.
    QTest::newRow("program with an extension") << "Other.bin" << QStringList{"MRGT.ENU", "Other.ENU"} << QStringList{} << true;
    QTest::newRow("own module without MRGT.ENU") << "Other" << QStringList{"Other.ENU"} << QStringList{} << false;
}

void TestMainWindow::englishModule()
{
    QFETCH(QString, program);
    QFETCH(QStringList, modules);
    QFETCH(QStringList, folders);
    QFETCH(bool, english);

    // The files are copied between making the fixture and create(), the only moment when the
    // folder exists and no language has been chosen yet.
    WindowFixture f(program);
    for (const QString& module : modules)
        QVERIFY(QFile::copy(BuiltEnglishModule(), f.program.file(module)));
    for (const QString& name : folders)
        QVERIFY(QDir(f.program.path()).mkdir(name));

    DialogRecorder& recorder = f.dialogs;
    TForm1& form = f.create();
    QCOMPARE(Control<QGroupBox>(form, "GroupBox1")->title(), english ? QStringLiteral("(1) Conditions") : QStringLiteral("(1) 条件設定"));
    QCOMPARE(Control<QLabel>(form, "Label4")->text(), english ? QStringLiteral("W") : QStringLiteral("横幅"));
    // A close request is answered with a box only during a run. The box is wanted here because its
    // caption comes from the same module as the form's texts.
    form.SetBusyState(true);
    bool canClose = true;
    form.FormCloseQuery(canClose);
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].caption, english ? QStringLiteral("Warning") : QStringLiteral("注意"));
    // Qt's own texts, such as the buttons of the boxes, follow the language.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
             english ? QStringLiteral("Cancel") : QStringLiteral("キャンセル"));
}

void TestMainWindow::englishModuleCoversEveryText()
{
    TempProgramFolder program;
    QVERIFY(QFile::copy(BuiltEnglishModule(), program.file("MRGT.ENU")));
    // No window is needed: the module is loaded directly, and LoadStr() then answers from it.
    QVERIFY(LoadNewResourceModule(ExeName()));
    for (int id : BuiltInStringIds()) {
        const QString text = LoadStr(id);
        QVERIFY2(!text.isEmpty(), qPrintable(QString::number(id)));
        // Kana and Chinese characters lie above U+3000, so a text left in Japanese is caught,
        // while typographic signs such as U+2026 still pass.
        for (QChar ch : text)
            QVERIFY2(ch.unicode() < 0x3000, qPrintable(QStringLiteral("%1 is not English: %2").arg(id).arg(text)));
    }
}

void TestMainWindow::damagedModuleKeepsBuiltInTexts()
{
    WindowFixture f;
    // The name is right and the content is not, so only reading the file can tell that it is no
    // module.
    QVERIFY(WriteFile(f.program.file("MRGT.ENU"), "not a language module"));
    TForm1& form = f.create();
    QCOMPARE(Control<QGroupBox>(form, "GroupBox1")->title(), QStringLiteral("(1) 条件設定"));
    // The fall back to Japanese is silent: a start with a damaged module shows no box.
    QVERIFY(f.dialogs.boxes.isEmpty());
}

// Makes a full QApplication, which widgets need. The .moc file is included because a class with
// Q_OBJECT is defined in this source file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
