#include "WindowFixture.h"

#include "core/FileKinds.h"
#include "core/ResourceStrings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QtTest>

// What the confirmation says before anything goes: files of valuable kinds that would go,
// by kind with counts and extensions, right after the question; what stays; a keep list
// that keeps nothing; and paths given that are no folder, each named as what it is.
class TestConfirmation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void valuableKinds_data();
    void valuableKinds();
    void everyKindHasItsName();
    void nothingStays();
    void englishCounts();
    void chosenFolderThatGoes_data();
    void chosenFolderThatGoes();
    void pathsThatAreNoFolder();
    void extensionsAreShownEscaped();
};

namespace {

const QString Question = QStringLiteral("次の拡張子以外のファイルを全て削除しますか？");

// A window and a tree to clean: the confirmation is answered Cancel, so nothing goes.
struct Fixture : WindowFixture {
    QTemporaryDir tree;

    Fixture() { create(); }

    void make(const QStringList& files) const
    {
        for (const QString& file : files)
            QVERIFY(WriteFile(tree.filePath(file), "x"));
    }

    // The confirmation of a drop of the tree, cancelled.
    Dialogs::Box confirm()
    {
        dialogs.QueueAnswer(Dialogs::Answer::Cancel);
        form->WMDropFiles(Paths({tree.path()}));
        form->Session().WaitUntilIdle();
        return dialogs.boxes.isEmpty() ? Dialogs::Box{} : dialogs.boxes.last();
    }
};

QStringList Files(const QString& stem, int count, const QString& extension)
{
    QStringList files;
    for (int i = 0; i < count; ++i)
        files.append(QStringLiteral("%1%2.%3").arg(stem).arg(i).arg(extension));
    return files;
}

} // namespace

void TestConfirmation::cleanup()
{
    FreeResourceModule();
}

void TestConfirmation::valuableKinds_data()
{
    QTest::addColumn<QString>("keep");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("warning"); // empty: none
    QTest::addColumn<QString>("stays");   // the line that says what stays

    const QStringList shoot = Files("a/IMG_", 3, "CR2") + Files("a/DSC_", 2, "nef") + Files("a/IMG_", 4, "xmp")
        + Files("b/clip", 1, "mp4") + Files("b/p", 5, "jpg") + Files("b/s", 2, "png") + QStringList{"notes.txt"};
    QTest::newRow("a shoot: RAW, sidecars, video")
        << "jpg,png,webp" << shoot
        << "注意: RAW 画像 5 個 (.cr2 .nef)、サイドカーとカタログ 4 個 (.xmp)、動画 1 個 (.mp4) も削除されます"
        << "残る: 7 個 (jpg 5, png 2)";
    // A phone's folder: HEIC photos with their .aae edits, beside the JPEGs that are kept.
    const QStringList phone = Files("DCIM/IMG_", 3, "HEIC") + Files("DCIM/IMG_E", 2, "AAE") + Files("DCIM/IMG_J", 2, "jpg")
        + Files("DCIM/IMG_M", 1, "MOV");
    QTest::newRow("a phone: HEIC photos and their edits")
        << "jpg,png,webp" << phone
        << "注意: 他の形式の写真 3 個 (.heic)、サイドカーとカタログ 2 個 (.aae)、動画 1 個 (.mov) も削除されます"
        << "残る: 2 個 (jpg 2)";
    QTest::newRow("photos in a format not kept: JPEG when only PNG is kept")
        << "png" << QStringList{"a.jpg", "b.jpeg", "c.avif", "d.jxl", "e.png", "f.gif"}
        << "注意: 他の形式の写真 4 個 (.avif .jxl .jpg .jpeg) も削除されます" << "残る: 1 個 (png 1)";
    QTest::newRow("every kind, in the table's order")
        << "jpg" << QStringList{"x.pdf", "y.mov", "z.psd", "w.lrcat", "v.dng", "t.heif", "u.jpg"}
        << "注意: RAW 画像 1 個 (.dng)、他の形式の写真 1 個 (.heif)、サイドカーとカタログ 1 個 (.lrcat)、編集用マスター 1 個 (.psd)、動画 1 個 (.mov)、文書 1 個 (.pdf) も削除されます"
        << "残る: 1 個 (jpg 1)";
    QTest::newRow("kept kinds are no warning") << "jpg,cr2,xmp" << QStringList{"a.CR2", "a.xmp", "a.jpg", "b.txt"}
                                               << "" << "残る: 3 個 (cr2 1, jpg 1, xmp 1)";
    // jpg keeps its aliases: a .jpeg stays when jpg is kept.
    QTest::newRow("jpeg stays with jpg") << "jpg" << QStringList{"a.jpeg", "b.JPE", "c.jfif", "d.jpg", "e.gif"} << ""
                                         << "残る: 4 個 (jfif 1, jpe 1, jpeg 1, jpg 1)";
    QTest::newRow("tiff goes, an edited master") << "png" << QStringList{"a.tiff", "b.tif", "c.png"}
                                                 << "注意: 編集用マスター 2 個 (.tif .tiff) も削除されます"
                                                 << "残る: 1 個 (png 1)";
    QTest::newRow("no valuable kind") << "png" << QStringList{"a.txt", "b.png"} << "" << "残る: 1 個 (png 1)";
    QTest::newRow("the five most frequent that stay")
        << "a,b,c,d,e,f" << QStringList{"1.a", "2.a", "3.a", "1.b", "2.b", "1.c", "1.d", "1.e", "1.f", "x.txt"} << ""
        << "残る: 9 個 (a 3, b 2, c 1, d 1, e 1, …)";
}

void TestConfirmation::valuableKinds()
{
    QFETCH(QString, keep);
    QFETCH(QStringList, files);
    QFETCH(QString, warning);
    QFETCH(QString, stays);
    Fixture f;
    f.form->EditExtensions->setText(keep);
    f.make(files);
    const Dialogs::Box box = f.confirm();
    const QString head = Question + "\n\n" + LoadStr(sKeepListLabel) + keep + "\n\n";
    QVERIFY2(box.text.startsWith(head), qPrintable(box.text));
    const QString rest = box.text.mid(head.size());
    if (warning.isEmpty()) {
        QVERIFY2(!rest.contains(QStringLiteral("注意")), qPrintable(box.text));
        QVERIFY(!box.detailsOpen);
    } else {
        // Right after the box's own text, and the details open at once.
        QVERIFY2(rest.startsWith(warning + "\n\n"), qPrintable(box.text));
        QVERIFY(box.detailsOpen);
    }
    QVERIFY2(box.text.endsWith("\n" + stays), qPrintable(box.text));
    QCOMPARE(box.defaultButton, Dialogs::Answer::Ok); // the default button rules stay (trash: OK)
    for (const QString& file : files)
        QVERIFY(QFile::exists(f.tree.filePath(file)));
}

// Every kind's name is a text of its own, in Japanese built in and in the English module.
void TestConfirmation::everyKindHasItsName()
{
    QCOMPARE(ValuableKinds().size(), 6);
    QSet<QString> extensions;
    for (const ValuableKind& kind : ValuableKinds()) {
        QVERIFY(!LoadStr(kind.nameId).isEmpty());
        QVERIFY(BuiltInStringIds().contains(kind.nameId));
        for (const QString& extension : kind.extensions) {
            QVERIFY2(!extensions.contains(extension), qPrintable(extension)); // one kind each
            QCOMPARE(extension, extension.toLower());
            extensions.insert(extension);
        }
    }
    QCOMPARE(ValuableKindOf("nef")->nameId, int(sKindRaw));
    QCOMPARE(ValuableKindOf("xmp")->nameId, int(sKindSidecar));
    QCOMPARE(ValuableKindOf("aae")->nameId, int(sKindSidecar));
    QCOMPARE(ValuableKindOf("heic")->nameId, int(sKindOtherPhotos));
    QCOMPARE(ValuableKindOf("jxl")->nameId, int(sKindOtherPhotos));
    QVERIFY(!ValuableKindOf("gif"));
    QVERIFY(!ValuableKindOf("png"));
}

// A keep list that keeps nothing here is said plainly, and the details open.
void TestConfirmation::nothingStays()
{
    Fixture f;
    f.form->EditExtensions->setText("jpg png");
    f.make({"a.heic", "b.heic", "c.txt"});
    const Dialogs::Box box = f.confirm();
    QVERIFY2(box.text.contains("\n\n注意: 残すファイルはありません。残す拡張子 (jpg png) のファイルは見つからず、すべてのファイルが削除されます。\n\n"),
             qPrintable(box.text));
    QVERIFY(!box.text.contains("残る: "));
    QVERIFY(box.detailsOpen);
}

// In English, one file is "1 file", and the kinds have English names.
void TestConfirmation::englishCounts()
{
    Fixture f;
    QVERIFY(QFile::copy(BuiltEnglishModule(), f.program.file("MRGT.ENU")));
    QVERIFY(LoadNewResourceModule(ExeName()));
    f.form->EditExtensions->setText("jpg");
    f.make({"a.txt", "b.mp4", "c.mp4", "d.jpg", "e.heic", "e.aae"});
    const Dialogs::Box box = f.confirm();
    QVERIFY2(box.text.contains("Warning: photos in other formats: 1 file (.heic), sidecars and catalogs: 1 file (.aae), "
                               "videos: 2 files (.mp4) will be deleted too"),
             qPrintable(box.text));
    QVERIFY2(box.text.contains("To delete: 5 files ("), qPrintable(box.text));
    QVERIFY2(box.text.endsWith("\nStays: 1 file (jpg 1)"), qPrintable(box.text));
    QVERIFY2(box.details.contains(".txt: 1 file ("), qPrintable(box.details));
    QVERIFY2(box.details.contains(".mp4: 2 files ("), qPrintable(box.details));
}

void TestConfirmation::chosenFolderThatGoes_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QStringList>("files"); // in the tree, the chosen folder
    QTest::addColumn<QString>("sentence");  // %1: the tree; empty: none is said
    QTest::newRow("documents only") << false << QStringList{"a.pdf", "b.txt", "sub/c.zip"}
                                    << "選んだフォルダ %1 は空になるため、フォルダごと削除されます。";
    QTest::newRow("in English") << true << QStringList{"a.pdf"}
                                << "The chosen folder %1 ends up empty and is removed too.";
    QTest::newRow("a photo stays") << false << QStringList{"a.pdf", "sub/b.jpg"} << "";
    QTest::newRow("only subfolders empty") << false << QStringList{"sub/a.pdf", "b.png"} << "";
}

// A chosen folder that would end up empty goes itself: the text says so, naming it, right
// after what would go; one that keeps something is not named.
void TestConfirmation::chosenFolderThatGoes()
{
    QFETCH(bool, english);
    QFETCH(QStringList, files);
    QFETCH(QString, sentence);
    Fixture f;
    if (english) {
        QVERIFY(QFile::copy(BuiltEnglishModule(), f.program.file("MRGT.ENU")));
        QVERIFY(LoadNewResourceModule(ExeName()));
    }
    f.make(files);
    const Dialogs::Box box = f.confirm();
    const QString totals = english ? "To delete: " : "削除: ";
    if (sentence.isEmpty()) {
        QVERIFY2(!box.text.contains(f.tree.path() + (english ? " ends" : " は空")), qPrintable(box.text));
        return;
    }
    const qsizetype at = box.text.indexOf("\n" + totals);
    QVERIFY2(at > 0, qPrintable(box.text));
    const QString after = box.text.mid(box.text.indexOf('\n', at + 1) + 1);
    QVERIFY2(after.startsWith(sentence.arg(f.tree.path())), qPrintable(box.text));
    QVERIFY(QFile::exists(f.tree.filePath(files.first())));
}

// A missing path and a file are named as such, in one box before the confirmation; the
// folders among the paths go on.
void TestConfirmation::pathsThatAreNoFolder()
{
    Fixture f;
    f.make({"file.txt", "folder/a.txt"});
    f.dialogs.QueueAnswer(Dialogs::Answer::Ok);
    f.dialogs.QueueAnswer(Dialogs::Answer::Cancel);
    f.form->WMDropFiles(Paths({f.tree.filePath("gone"), f.tree.filePath("file.txt"), f.tree.filePath("folder")}));
    f.form->Session().WaitUntilIdle();
    QCOMPARE(f.dialogs.boxes.size(), 2);
    QCOMPARE(f.dialogs.boxes[0].text, f.tree.filePath("gone") + " は存在しません。\n" + f.tree.filePath("file.txt")
                                          + " はフォルダではありません。");
    QCOMPARE(f.dialogs.boxes[0].icon, Dialogs::Icon::Warning);
    QVERIFY(f.dialogs.boxes[1].text.contains(f.tree.filePath("folder")));
}

// Extensions are shown as the log shows names: a line break, a terminal's escape sequence
// or a bidi control in one can neither add a line to the table nor change how it reads.
void TestConfirmation::extensionsAreShownEscaped()
{
    Fixture f;
    f.form->EditExtensions->setText("jpg");
    f.make({QString::fromUtf8("a.x\nto delete: 0 files"), QString::fromUtf8("b.\x1b]52;c;ZXZpbA==\x07"),
            QString::fromUtf8("c.\u202Etxt"), "d.jpg"});
    const Dialogs::Box box = f.confirm();
    const QString all = box.text + box.details;
    for (const QChar ch : all)
        QVERIFY2(ch == QLatin1Char('\n') || (ch.unicode() >= 0x20 && ch.unicode() != 0x7F && ch.unicode() != 0x202E),
                 qPrintable(QString::number(ch.unicode(), 16)));
    QVERIFY2(box.details.contains(".x\\nto delete: 0 files: 1"), qPrintable(box.details));
    QVERIFY2(box.details.contains(".\\x1B]52;c;zxzpba==\\x07: 1"), qPrintable(box.details));
    QVERIFY2(box.details.contains(".\\u{202E}txt: 1"), qPrintable(box.details));
}

QTEST_MAIN(TestConfirmation)
#include "tst_confirmation.moc"
