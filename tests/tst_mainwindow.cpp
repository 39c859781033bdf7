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
#include <QtTest>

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
    void loadedTextIsNotFiltered();

    void busyStateSwitchesSettingControlsOnly();
    void closeDuringARunAsksToStop();
    void closeAllowedWhenIdle();
    void sessionEndRefusedWhileBusy();
    void destroyFreesLogLines();

    void englishModule_data();
    void englishModule();
    void englishModuleCoversEveryText();
    void damagedModuleKeepsBuiltInTexts();
};

void TestMainWindow::cleanup()
{
    FreeResourceModule();
}

void TestMainWindow::layout_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place"); // in units of 120 pixels per inch

    QTest::newRow("GroupBox1") << "Form1" << QRect(9, 9, 804, 302);
    QTest::newRow("Label1") << "GroupBox1" << QRect(23, 30, 763, 19);
    QTest::newRow("EditExtensions") << "GroupBox1" << QRect(50, 58, 321, 28);
    QTest::newRow("CheckBoxDeleteSmallImage") << "GroupBox1" << QRect(23, 110, 763, 21);
    QTest::newRow("Label2") << "GroupBox1" << QRect(48, 139, 738, 19);
    QTest::newRow("Label3") << "GroupBox1" << QRect(66, 169, 365, 19);
    QTest::newRow("Label4") << "GroupBox1" << QRect(453, 169, 45, 19);
    QTest::newRow("EditWidth") << "GroupBox1" << QRect(505, 165, 151, 28);
    QTest::newRow("Label5") << "GroupBox1" << QRect(664, 169, 122, 19);
    QTest::newRow("Label6") << "GroupBox1" << QRect(453, 201, 45, 19);
    QTest::newRow("EditHeight") << "GroupBox1" << QRect(505, 198, 151, 28);
    QTest::newRow("Label7") << "GroupBox1" << QRect(664, 201, 122, 19);
    QTest::newRow("CheckBoxUseRecycleBin") << "GroupBox1" << QRect(23, 240, 763, 21);
    QTest::newRow("CheckBoxEnableLog") << "GroupBox1" << QRect(23, 269, 763, 20);
    QTest::newRow("GroupBox2") << "Form1" << QRect(10, 319, 803, 72);
    QTest::newRow("Label10") << "GroupBox2" << QRect(46, 30, 343, 19);
    QTest::newRow("Label11") << "GroupBox2" << QRect(396, 30, 389, 19);
    QTest::newRow("GroupBox3") << "Form1" << QRect(10, 399, 804, 291);
    QTest::newRow("MemoLog") << "GroupBox3" << QRect(20, 28, 766, 241);
    QTest::newRow("ProgressBar") << "Form1" << QRect(10, 698, 804, 23);
    QTest::newRow("RichEdit1") << "Form1" << QRect(10, 729, 804, 92);
}

void TestMainWindow::layout()
{
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    WindowFixture f;
    TForm1& form = f.create();
    auto* control = form.findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    // Qt's logical pixels are 96 per inch: four fifths of the form's units, give or take rounding.
    const QRect geometry = control->geometry();
    QVERIFY2(qAbs(geometry.x() - place.x() * 0.8) <= 0.5 && qAbs(geometry.y() - place.y() * 0.8) <= 0.5,
             qPrintable(QStringLiteral("at %1,%2").arg(geometry.x()).arg(geometry.y())));
    QVERIFY(qAbs(geometry.width() - place.width() * 0.8) <= 1 && qAbs(geometry.height() - place.height() * 0.8) <= 1);
}

void TestMainWindow::builtInTexts()
{
    WindowFixture f;
    TForm1& form = f.create();
    QCOMPARE(form.windowTitle(), QStringLiteral("Marrowgate  ver 2.2.0"));
    QCOMPARE(form.size(), QSize(658, 666));
    QCOMPARE(form.minimumSize(), form.maximumSize()); // not resizable
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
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
    QVERIFY(form.CheckBoxUseRecycleBin->isChecked());
    QCOMPARE(form.CheckBoxEnableLog->text(), QStringLiteral("ログファイルに削除結果を記録する"));
    QVERIFY(form.CheckBoxEnableLog->isChecked());
    QCOMPARE(Control<QGroupBox>(form, "GroupBox2")->title(), QStringLiteral("(2) 対象フォルダを登録"));
    QCOMPARE(Control<QLabel>(form, "Label10")->text(), QStringLiteral("ここにフォルダ（複数可）をドラッグ＆ドロップ"));
    QVERIFY(Control<QLabel>(form, "Label10")->font().underline());
    QCOMPARE(Control<QLabel>(form, "Label10")->palette().color(QPalette::WindowText), QColor(Qt::red));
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

    QVERIFY(!form.FirstActivationDone);
    QVERIFY(!form.IsProcessing);
    QVERIFY(form.Log && form.Log->LogLines().isEmpty());
    QVERIFY(form.Sponsor().Url().isEmpty());
    // the icon is compiled in: it must reach the window
    QVERIFY(!form.windowIcon().isNull());
    QVERIFY(!form.windowIcon().availableSizes().isEmpty());
}

namespace {

// How many pixels of the widget, as drawn, are close to the colour.
int PixelsOf(QWidget* widget, QColor colour)
{
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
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
    Control<QLabel>(form, "RichEdit1")->setText(QStringLiteral("[PR] banner"));
    QVERIFY(PixelsOf(Control<QLabel>(form, "Label10"), Qt::red) > 20);
    QVERIFY(PixelsOf(Control<QLabel>(form, "RichEdit1"), Qt::blue) > 20);
    QCOMPARE(PixelsOf(Control<QLabel>(form, "RichEdit1"), Qt::red), 0);
    form.RichEdit1MouseEnter();
    QVERIFY(PixelsOf(Control<QLabel>(form, "RichEdit1"), Qt::red) > 20);
    form.RichEdit1MouseLeave();
    QCOMPARE(PixelsOf(Control<QLabel>(form, "RichEdit1"), Qt::red), 0);
}

void TestMainWindow::tabOrder()
{
    WindowFixture f;
    TForm1& form = f.create();
    const QList<QWidget*> expected = {form.EditExtensions, form.CheckBoxDeleteSmallImage, form.EditWidth,
                                      form.EditHeight, form.CheckBoxUseRecycleBin, form.CheckBoxEnableLog,
                                      Control<QLabel>(form, "Label10"), form.MemoLog,
                                      Control<QLabel>(form, "RichEdit1")};
    QStringList chain; // the widgets that Tab reaches, from the first one on
    for (QWidget* widget = form.EditExtensions; chain.size() < expected.size(); widget = widget->nextInFocusChain()) {
        if (widget->focusPolicy() & Qt::TabFocus)
            chain.append(widget->objectName());
    }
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
    QFont serif(QStringLiteral("DejaVu Serif"));
    serif.setPointSize(17);
    QApplication::setFont(serif);
    WindowFixture f;
    TForm1& form = f.create();
    QApplication::setFont(desktop);

    QCOMPARE(form.font().family(), serif.family());
    QCOMPARE(form.font().pixelSize(), 12); // 15 units at 120 pixels per inch
    QCOMPARE(form.EditExtensions->font().family(), serif.family());
    QCOMPARE(form.EditExtensions->font().pixelSize(), 12);
    const QFont link = Control<QLabel>(form, "Label10")->font();
    QCOMPARE(link.family(), serif.family());
    QCOMPARE(link.pixelSize(), 12);
    QVERIFY(link.underline());
    const QFont banner = Control<QLabel>(form, "RichEdit1")->font();
    QCOMPARE(banner.family(), serif.family());
    QCOMPARE(banner.pixelSize(), 13); // 16 units
    QVERIFY(banner.bold() && banner.underline());
}

void TestMainWindow::hintsStayThirtySeconds()
{
    WindowFixture f;
    TForm1& form = f.create();
    QCOMPARE(form.EditExtensions->toolTipDuration(), 30000);
    QCOMPARE(Control<QLabel>(form, "RichEdit1")->toolTipDuration(), 30000);
}

namespace {

struct Key {
    int key;
    QString text;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

void Type(QWidget* widget, const Key& key)
{
    QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers, key.text);
    QApplication::sendEvent(widget, &release);
}

} // namespace

Q_DECLARE_METATYPE(QList<Key>)

void TestMainWindow::keyFilter_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QList<Key>>("keys");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("beeps");

    const Key one{Qt::Key_1, "1"}, two{Qt::Key_2, "2"}, letterA{Qt::Key_A, "a"};
    QTest::newRow("digits then a letter") << "" << QList<Key>{one, two, letterA} << "12" << 1;
    QTest::newRow("full-width three") << "" << QList<Key>{{Qt::Key_unknown, QString(QChar(0xFF13))}} << "" << 1;
    QTest::newRow("backspace") << "300" << QList<Key>{{Qt::Key_Backspace, "\b"}} << "30" << 0;
    QTest::newRow("enter") << "300" << QList<Key>{{Qt::Key_Return, "\r"}} << "300" << 1;
    QTest::newRow("ctrl+v") << "" << QList<Key>{{Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier}} << "" << 1;
    QTest::newRow("blank and sign") << "" << QList<Key>{{Qt::Key_Space, " "}, {Qt::Key_Minus, "-"}, one} << "1" << 2;
    QTest::newRow("arrow keys type nothing") << "12" << QList<Key>{{Qt::Key_Left, ""}, one} << "112" << 0;
}

void TestMainWindow::keyFilter()
{
    QFETCH(QString, before);
    QFETCH(QList<Key>, keys);
    QFETCH(QString, after);
    QFETCH(int, beeps);

    QGuiApplication::clipboard()->setText(QStringLiteral("77"));
    WindowFixture f;
    TForm1& form = f.create();
    for (QLineEdit* edit : {form.EditWidth, form.EditHeight}) {
        DialogRecorder recorder;
        edit->setText(before);
        for (const Key& key : keys)
            Type(edit, key);
        QCOMPARE(edit->text(), after);
        QCOMPARE(recorder.beeps, beeps);
    }
}

void TestMainWindow::loadedTextIsNotFiltered()
{
    WindowFixture f;
    TForm1& form = f.create();
    DialogRecorder recorder;
    form.EditWidth->setText(QStringLiteral("abc"));
    QCOMPARE(form.EditWidth->text(), QStringLiteral("abc"));
    QCOMPARE(recorder.beeps, 0);
}

void TestMainWindow::busyStateSwitchesSettingControlsOnly()
{
    WindowFixture f;
    TForm1& form = f.create();
    const QList<QWidget*> settings = {form.EditExtensions, form.CheckBoxDeleteSmallImage, form.EditWidth,
                                      form.EditHeight, form.CheckBoxUseRecycleBin, form.CheckBoxEnableLog};
    form.MemoLog->Model()->Append({"kept"});

    form.SetBusyState(true);
    QVERIFY(form.IsProcessing);
    QVERIFY(form.ProgressBar->isVisibleTo(&form));
    for (QWidget* widget : form.findChildren<QWidget*>()) {
        const bool isSetting = settings.contains(widget) || settings.contains(widget->parentWidget());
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
void TestMainWindow::closeDuringARunAsksToStop()
{
    WindowFixture f;
    TForm1& form = f.create();
    form.show();
    DialogRecorder recorder;
    recorder.QueueAnswer(Dialogs::Answer::No);
    form.SetBusyState(true);
    QVERIFY(!form.close());
    QVERIFY(form.isVisible());
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QStringLiteral("処理を中止しますか？"));
    QCOMPARE(recorder.boxes[0].buttons, Dialogs::Buttons::YesNo);
    QVERIFY(form.IsProcessing);
}

void TestMainWindow::closeAllowedWhenIdle()
{
    WindowFixture f;
    TForm1& form = f.create();
    form.show();
    DialogRecorder recorder;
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
    QVERIFY(form.QueryEndSession());
    QVERIFY(recorder.boxes.isEmpty());
    form.SetBusyState(true);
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
    form.FormDestroy(); // a second call finds nothing to free
    QVERIFY(!form.Log);
}

void TestMainWindow::englishModule_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("modules"); // copies of the English module
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<bool>("english");

    QTest::newRow("MRGT with MRGT.ENU") << "MRGT" << QStringList{"MRGT.ENU"} << QStringList{} << true;
    QTest::newRow("no module") << "MRGT" << QStringList{} << QStringList{} << false;
    QTest::newRow("a folder named MRGT.ENU") << "MRGT" << QStringList{} << QStringList{"MRGT.ENU"} << false;
    QTest::newRow("renamed program, MRGT.ENU only") << "Other" << QStringList{"MRGT.ENU"} << QStringList{} << false;
    QTest::newRow("renamed program, its own .ENU") << "Other" << QStringList{"MRGT.ENU", "Other.ENU"} << QStringList{} << true;
    QTest::newRow("renamed program, its own .EN") << "Other" << QStringList{"MRGT.ENU", "Other.EN"} << QStringList{} << true;
    QTest::newRow("program with an extension") << "Other.bin" << QStringList{"MRGT.ENU", "Other.ENU"} << QStringList{} << true;
    QTest::newRow("own module without MRGT.ENU") << "Other" << QStringList{"Other.ENU"} << QStringList{} << false;
}

void TestMainWindow::englishModule()
{
    QFETCH(QString, program);
    QFETCH(QStringList, modules);
    QFETCH(QStringList, folders);
    QFETCH(bool, english);

    WindowFixture f(program);
    for (const QString& module : modules)
        QVERIFY(QFile::copy(BuiltEnglishModule(), f.program.file(module)));
    for (const QString& name : folders)
        QVERIFY(QDir(f.program.path()).mkdir(name));

    DialogRecorder& recorder = f.dialogs;
    TForm1& form = f.create();
    QCOMPARE(Control<QGroupBox>(form, "GroupBox1")->title(), english ? QStringLiteral("(1) Conditions") : QStringLiteral("(1) 条件設定"));
    QCOMPARE(Control<QLabel>(form, "Label4")->text(), english ? QStringLiteral("W") : QStringLiteral("横幅"));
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
    QVERIFY(LoadNewResourceModule(ExeName()));
    for (int id : BuiltInStringIds()) {
        const QString text = LoadStr(id);
        QVERIFY2(!text.isEmpty(), qPrintable(QString::number(id)));
        for (QChar ch : text)
            QVERIFY2(ch.unicode() < 0x3000, qPrintable(QStringLiteral("%1 is not English: %2").arg(id).arg(text)));
    }
}

void TestMainWindow::damagedModuleKeepsBuiltInTexts()
{
    WindowFixture f;
    QVERIFY(WriteFile(f.program.file("MRGT.ENU"), "not a language module"));
    TForm1& form = f.create();
    QCOMPARE(Control<QGroupBox>(form, "GroupBox1")->title(), QStringLiteral("(1) 条件設定"));
    QVERIFY(f.dialogs.boxes.isEmpty());
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
