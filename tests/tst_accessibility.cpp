#include "WindowFixture.h"

#include "app/LogMemo.h"
#include "core/ResourceStrings.h"

#include <QAccessible>
#include <QFocusFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

// What a screen reader is told of the window: every control's role and name, the links'
// press action, the log's text; and the focus shows on every control that takes it. The
// tree is read through Qt's accessibility interfaces, the ones its AT-SPI bridge serves.
class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dump();
    void linkPressOpensTheChooser();
    void logExposesItsLines();
    void focusShows_data();
    void focusShows();
};

namespace {

QString RoleName(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Window: return "window";
    case QAccessible::Grouping: return "group";
    case QAccessible::StaticText: return "label";
    case QAccessible::EditableText: return "text";
    case QAccessible::CheckBox: return "check box";
    case QAccessible::Link: return "link";
    case QAccessible::ProgressBar: return "progress bar";
    case QAccessible::Button: return "button";
    default: return QString::number(int(role));
    }
}

// Role, name and states of the interfaces below one, depth first, one a line; hidden
// controls and scroll bars left out.
void Dump(QAccessibleInterface* node, int depth, QStringList& lines)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child || child->state().invisible || child->role() == QAccessible::ScrollBar)
            continue;
        const QObject* object = child->object();
        QString line = QString(depth * 2, ' ') + RoleName(child->role()) + " \"" + child->text(QAccessible::Name) + '"';
        if (object && !object->objectName().isEmpty())
            line += " [" + object->objectName() + ']';
        if (const QAccessibleActionInterface* actions = child->actionInterface()) {
            QStringList names = actions->actionNames();
            names.removeAll(QAccessibleActionInterface::setFocusAction());
            if (!names.isEmpty())
                line += " (" + names.join(", ") + ')';
        }
        lines.append(line);
        if (child->role() != QAccessible::EditableText) // a line edit's parts are no controls
            Dump(child, depth + 1, lines);
    }
}

} // namespace

// Each field has a name of its own (no three fields called after their group), the link
// is a link with a press action, the progress bar and the log have names.
void TestAccessibility::dump()
{
    WindowFixture f;
    TForm1& form = f.create();
    form.show();
    form.ProgressBar->show(); // as in a run, with its stop button
    form.StopButton->show();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form);
    QVERIFY(window);
    QStringList lines;
    Dump(window, 0, lines);
    const QStringList expected = {
        "group \"(1) 条件設定\" [GroupBox1]",
        "  label \"削除対象外とする拡張子（それ以外は全て削除）\" [Label1]",
        "  text \"削除対象外とする拡張子（それ以外は全て削除）\" [EditExtensions]",
        "  check box \"削除対象外の拡張子であっても、表示サイズが小さい画像は削除する\" [CheckBoxDeleteSmallImage] (Toggle)",
        "  label \"画像: jpg, jpeg, png, gif, bmp, webp, avif, heic, hif\" [Label2]",
        "  label \"小さい画像とみなす表示サイズ（閾値）\" [Label3]",
        "  label \"横幅\" [Label4]",
        "  text \"小さい画像とみなす表示サイズ（閾値） 横幅\" [EditWidth]",
        "  label \"px 未満\" [Label5]",
        "  label \"高さ\" [Label6]",
        "  text \"小さい画像とみなす表示サイズ（閾値） 高さ\" [EditHeight]",
        "  label \"px 未満\" [Label7]",
        "  check box \"削除せずにごみ箱に移動する\" [CheckBoxUseRecycleBin] (Toggle)",
        "  check box \"ログファイルに削除結果を記録する\" [CheckBoxEnableLog] (Toggle)",
        "group \"(2) 対象フォルダを登録\" [GroupBox2]",
        "  link \"ここにフォルダ（複数可）をドラッグ＆ドロップ\" [Label10] (Press)",
        "  label \"（アイコンへのドラッグ＆ドロップも可）\" [Label11]",
        "group \"(3) 削除結果\" [GroupBox3]",
        "  text \"(3) 削除結果\" [MemoLog]",
        "progress bar \"進行状況\" [ProgressBar]",
        "button \"中止\" [StopButton] (Press)",
        "link \"" + LoadStr(sSponsorDefaultText) + "\" [RichEdit1] (Press)", // the banner's line
    };
    QCOMPARE(lines, expected);
    // The hints are read too.
    QCOMPARE(QAccessible::queryAccessibleInterface(form.EditExtensions)->text(QAccessible::Description), LoadStr(sKeepListHint));
}

void TestAccessibility::linkPressOpensTheChooser()
{
    WindowFixture f;
    TForm1& form = f.create();
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(Control<QLabel>(form, "Label10"));
    QCOMPARE(link->role(), QAccessible::Link);
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(f.dialogs.choosers, QStringList{LoadStr(sChooseFoldersCaption)});
}

void TestAccessibility::logExposesItsLines()
{
    WindowFixture f;
    TForm1& form = f.create();
    form.AddLog(QStringLiteral("Starting processing folder: /tmp/a"));
    form.AddLog(QStringLiteral("Deleted: /tmp/a/b.txt"));
    form.FlushLog();
    QAccessibleInterface* log = QAccessible::queryAccessibleInterface(form.MemoLog);
    QVERIFY(log->state().readOnly && log->state().multiLine);
    QAccessibleTextInterface* text = log->textInterface();
    QVERIFY(text);
    const QString all = QStringLiteral("Starting processing folder: /tmp/a\nDeleted: /tmp/a/b.txt");
    QCOMPARE(text->characterCount(), int(all.size()));
    QCOMPARE(text->text(0, text->characterCount()), all);
    QCOMPARE(text->text(35, 42), QStringLiteral("Deleted"));
}

void TestAccessibility::focusShows_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("the log") << "MemoLog";
    QTest::newRow("the banner") << "RichEdit1";
    QTest::newRow("the link") << "Label10";
    QTest::newRow("a field") << "EditWidth";
}

// With the focus, each control looks different from without it.
void TestAccessibility::focusShows()
{
    QFETCH(QString, name);
    WindowFixture f;
    TForm1& form = f.create();
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QWidget* control = form.findChild<QWidget*>(name);
    form.EditExtensions->setFocus();
    QCoreApplication::processEvents();
    const QRect around = control->geometry().adjusted(-4, -4, 4, 4);
    const QImage without = form.grab(QRect(control->parentWidget()->mapTo(&form, around.topLeft()), around.size())).toImage();
    control->setFocus();
    QCoreApplication::processEvents();
    QVERIFY(control->hasFocus());
    const QImage with = form.grab(QRect(control->parentWidget()->mapTo(&form, around.topLeft()), around.size())).toImage();
    QVERIFY(with != without);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
