#include "WindowFixture.h"

#include "app/LogMemo.h"
#include "core/ResourceStrings.h"
#include "platform/Dialogs.h"

#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

// The window and its boxes on the screen this test is run with (ctest runs it on screens of
// 1600x1000 and 1366x768 pixels, at scales 1, 1.5 and 2): the window fits with every
// control shown, down to its smallest size, and a box with its details open stays on the
// screen.
class TestWindowFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void windowFits_data();
    void windowFits();
    void boxWithDetailsFits();
    void placedForALargerScreen_data();
    void placedForALargerScreen();
    void confirmationFits();
};

namespace {

QRect Available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The smallest size a layout gives the control: its minimum where one is set, else its hint.
QSize Least(const QWidget* control)
{
    const QSize hint = control->minimumSizeHint();
    return QSize(control->minimumWidth() > 0 ? control->minimumWidth() : hint.width(),
                 control->minimumHeight() > 0 ? control->minimumHeight() : hint.height());
}

QString Describe(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

void TestWindowFit::initTestCase()
{
    qInfo("screen %s (logical), scale %s", qPrintable(Describe(Available())), qgetenv("QT_SCALE_FACTOR").constData());
}

void TestWindowFit::windowFits_data()
{
    QTest::addColumn<bool>("smallest");
    QTest::newRow("as it opens") << false;
    QTest::newRow("at its smallest") << true;
}

void TestWindowFit::windowFits()
{
    QFETCH(bool, smallest);
    WindowFixture f;
    TForm1& form = f.create();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (smallest)
        form.resize(form.minimumSize());
    QCoreApplication::processEvents();
    // The smallest window fits too, so the user can always make it fit.
    const QSize frame = form.frameGeometry().size() - form.size();
    QVERIFY2(form.minimumWidth() + frame.width() <= Available().width()
                 && form.minimumHeight() + frame.height() <= Available().height(),
             qPrintable(QStringLiteral("minimum %1x%2, frame %3x%4").arg(form.minimumWidth()).arg(form.minimumHeight())
                            .arg(frame.width()).arg(frame.height())));
    QVERIFY2(Available().contains(form.frameGeometry()), qPrintable(Describe(form.frameGeometry())));
    // Every control lies whole inside the window, no smaller than it needs.
    for (QWidget* control : form.findChildren<QWidget*>()) {
        if (control->objectName().isEmpty() || !control->isVisibleTo(&form) || control->isWindow()
            || control->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QRect inForm(control->mapTo(&form, QPoint(0, 0)), control->size());
        QVERIFY2(form.rect().contains(inForm), qPrintable(control->objectName() + QLatin1Char(' ') + Describe(inForm)));
        QVERIFY2(control->height() >= Least(control).height(), qPrintable(control->objectName()));
    }
    QVERIFY(form.MemoLog->VisibleRows() >= 3);
    auto* banner = Control<QLabel>(form, "RichEdit1");
    banner->setText(QStringLiteral("[PR] 今爆売れしてるのは何？楽天市場の売れ筋ランキングをチェックしよう！"));
    QCoreApplication::processEvents();
    QVERIFY2(banner->height() >= banner->heightForWidth(banner->width()), qPrintable(Describe(banner->geometry())));
}

// A confirmation with a warning, ten folders and a long table in its details, shown by the
// real box with its details open.
void TestWindowFit::boxWithDetailsFits()
{
    WindowFixture f;
    TForm1& form = f.create();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const auto recorder = Dialogs::SetMessageBoxHandler({}); // the real box
    QStringList folders, table;
    for (int i = 0; i < 10; ++i)
        folders.append(QStringLiteral("/home/user/Pictures/2024/%1 撮影の写真フォルダ").arg(i));
    for (int i = 0; i < 200; ++i)
        table.append(QStringLiteral(".ext%1: %2 個 (%3 MB)").arg(i).arg(i * 7).arg(i));
    Dialogs::Box box{LoadStr(sConfirmQuestion) + QStringLiteral("\n\n") + LoadStr(sKeepListLabel) + QStringLiteral("jpg,png,webp\n\n")
                         + QStringLiteral("注意: RAW 画像 312 個 (.cr2 .nef)、サイドカー 310 個 (.xmp)、動画 4 個 (.mp4) も削除されます\n\n")
                         + folders.join(QLatin1Char('\n')),
                     LoadStr(sConfirmCaption), Dialogs::Buttons::OkCancel, Dialogs::Icon::Warning};
    box.details = table.join(QLatin1Char('\n'));
    box.detailsOpen = true;
    QRect shown;
    bool detailsShown = false;
    QTimer::singleShot(0, this, [&] {
        auto* shownBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!shownBox)
            return;
        QCoreApplication::processEvents();
        shown = shownBox->frameGeometry();
        const auto* details = shownBox->findChild<QTextEdit*>();
        detailsShown = details && details->isVisible();
        shownBox->reject();
    });
    QCOMPARE(Dialogs::MessageBox(box), Dialogs::Answer::Cancel);
    Dialogs::SetMessageBoxHandler(recorder);
    QVERIFY(detailsShown);
    QVERIFY2(Available().contains(shown), qPrintable(Describe(shown)));
}

// A window remembered on a larger screen (settings.ini from another machine, a screen
// since unplugged) is moved and shrunk onto this one, with room for its title bar and
// borders (the window system adds them; offscreen it adds none, so the room kept for them
// is counted here).
void TestWindowFit::placedForALargerScreen_data()
{
    QTest::addColumn<QByteArray>("place");
    QTest::newRow("its corner on this screen") << QByteArray("Left=300\nTop=200\nWidth=1500\nHeight=950\n");
    QTest::newRow("its corner beyond it") << QByteArray("Left=1700\nTop=900\nWidth=1800\nHeight=1000\n");
    QTest::newRow("maximized there") << QByteArray("Left=0\nTop=0\nWidth=2560\nHeight=1400\nMaximized=0\n");
}

void TestWindowFit::placedForALargerScreen()
{
    QFETCH(QByteArray, place);
    WindowFixture f;
    QVERIFY(WriteFile(f.program.file("settings.ini"), "[Window]\n" + place));
    TForm1& form = f.create();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCoreApplication::processEvents();
    const QRect withFrame = form.geometry().adjusted(-4, -32, 4, 4); // the frame allowed for before it is known
    qInfo("placed at %s, at least %dx%d", qPrintable(Describe(form.geometry())), form.minimumWidth(), form.minimumHeight());
    QVERIFY2(Available().contains(withFrame), qPrintable(Describe(withFrame) + " on " + Describe(Available())));
}

// The real confirmation of a phone's folder, with its warning, the chosen folder that goes,
// and its details open: on the screen whole, its text not cut, its details scrolling inside.
void TestWindowFit::confirmationFits()
{
    WindowFixture f;
    TForm1& form = f.create();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTemporaryDir tree;
    const QString docs = tree.filePath("Documents to clean up, scanned in 2024");
    for (int i = 0; i < 40; ++i) {
        QVERIFY(WriteFile(tree.filePath(QStringLiteral("DCIM/IMG_%1.HEIC").arg(1000 + i)), "x"));
        QVERIFY(WriteFile(tree.filePath(QStringLiteral("DCIM/IMG_E%1.AAE").arg(1000 + i)), "x"));
        QVERIFY(WriteFile(tree.filePath(QStringLiteral("DCIM/x.ext%1").arg(i)), "x"));
    }
    QVERIFY(WriteFile(tree.filePath("DCIM/keep.jpg"), "x"));
    QVERIFY(WriteFile(docs + "/編集用マスター.psd", "x"));
    const auto recorder = Dialogs::SetMessageBoxHandler({}); // the real box
    QRect shown;
    QString problem = QStringLiteral("no box");
    QTimer poll; // the box comes once the preview has walked the folders
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        QCoreApplication::processEvents();
        shown = box->geometry(); // its inside: the frame is allowed for below
        const auto* details = box->findChild<QTextEdit*>();
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!details || !details->isVisible())
            problem = QStringLiteral("the details are not open");
        else if (!label || label->height() < label->heightForWidth(label->width()))
            problem = QStringLiteral("the text is cut");
        else
            problem.clear();
        box->reject();
    });
    poll.start(10);
    form.WMDropFiles(Paths({tree.filePath("DCIM"), docs}));
    form.Session().WaitUntilIdle();
    Dialogs::SetMessageBoxHandler(recorder);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // With room for the title bar and borders the window system adds (offscreen: none, so
    // the room the box keeps for them is counted here).
    const QRect withFrame = shown.adjusted(-4, -32, 4, 4);
    QVERIFY2(Available().contains(withFrame), qPrintable(Describe(withFrame) + " on " + Describe(Available())));
}

QTEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
