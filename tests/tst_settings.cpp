#include "WindowFixture.h"

#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScreen>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>

// settings.ini next to the program: loaded when the window is created, saved when it closes.
class TestSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void defaultsWithoutFile();
    void settingsSurviveARestart();
    void textKeys_data();
    void textKeys();
    void keepListTrimmedOnSave_data();
    void keepListTrimmedOnSave();
    void flags_data();
    void flags();
    void otherLinesSurviveASave();
    void longValueComesBackCut();
    void utf16FileStaysUtf16();

    void cannotWrite_data();
    void cannotWrite();
    void frozenFolderWritableFile();
    void lineBreaksNeverReachTheFile();
    void windowPlaceRemembered_data();
    void windowPlaceRemembered();
    void rememberedSizeFitsTheScreen();
    void maximizedComesBack_data();
    void maximizedComesBack();
};

namespace {

const QByteArray DefaultFile("[Settings]\nExcludeExtensions=jpg,png,webp\nDeleteSmallImage=0\nWidth=300\nHeight=300\n"
                             "UseRecycleBin=1\nEnableLog=1\n");

// The file without its [Window] section, which holds the window's place (checked by
// windowPlaceRemembered); a UTF-16 file is read as such.
QByteArray WithoutWindow(const QByteArray& file)
{
    const bool utf16 = file.startsWith("\xff\xfe");
    QString text = utf16 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(file.constData() + 2), (file.size() - 2) / 2)
                         : QString::fromUtf8(file);
    static const QRegularExpression window(QStringLiteral("(^|\n)(\r?\n)*\\[Window\\][^\\[]*"));
    text.replace(window, QStringLiteral("\\1"));
    if (!utf16)
        return text.toUtf8();
    QByteArray bytes("\xff\xfe");
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

// Closes the window as the user would; true when it closed.
bool Close(TForm1& form)
{
    form.show();
    return form.close() && !form.isVisible();
}

} // namespace

void TestSettings::cleanup()
{
    FreeResourceModule();
}

void TestSettings::defaultsWithoutFile()
{
    WindowFixture f; // program folder, box recorder, trash home, sponsor address
    const TempProgramFolder& folder = f.program;
    DialogRecorder recorder;
    TForm1 form;
    QCOMPARE(form.EditExtensions->text(), QStringLiteral("jpg,png,webp"));
    QVERIFY(!form.CheckBoxDeleteSmallImage->isChecked());
    QCOMPARE(form.EditWidth->text(), QStringLiteral("300"));
    QCOMPARE(form.EditHeight->text(), QStringLiteral("300"));
    QVERIFY(form.CheckBoxUseRecycleBin->isChecked());
    QVERIFY(form.CheckBoxEnableLog->isChecked());
    QVERIFY(!QFileInfo::exists(folder.file("settings.ini"))); // loading writes nothing

    QVERIFY(Close(form));
    QCOMPARE(WithoutWindow(ReadFile(folder.file("settings.ini"))), WithoutWindow(DefaultFile));
    QVERIFY(recorder.boxes.isEmpty());
}

void TestSettings::settingsSurviveARestart()
{
    WindowFixture f; // program folder, box recorder, trash home, sponsor address
    const TempProgramFolder& folder = f.program;
    {
        TForm1 form;
        form.EditExtensions->setText(QStringLiteral("gif,写真"));
        form.CheckBoxDeleteSmallImage->setChecked(true);
        form.EditWidth->setText(QStringLiteral("640"));
        form.EditHeight->setText(QString());
        form.CheckBoxUseRecycleBin->setChecked(false);
        form.CheckBoxEnableLog->setChecked(false);
        QVERIFY(Close(form));
    }
    QCOMPARE(WithoutWindow(ReadFile(folder.file("settings.ini"))), WithoutWindow(QByteArray("[Settings]\nExcludeExtensions=gif,写真\nDeleteSmallImage=1\nWidth=640\nHeight=\nUseRecycleBin=0\n"
                        "EnableLog=0\n")));
    TForm1 form;
    QCOMPARE(form.EditExtensions->text(), QStringLiteral("gif,写真"));
    QVERIFY(form.CheckBoxDeleteSmallImage->isChecked());
    QCOMPARE(form.EditWidth->text(), QStringLiteral("640"));
    QCOMPARE(form.EditHeight->text(), QString());
    QVERIFY(!form.CheckBoxUseRecycleBin->isChecked());
    QVERIFY(!form.CheckBoxEnableLog->isChecked());
}

void TestSettings::textKeys_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("extensions");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");

    QTest::newRow("empty keep list stays empty") << QByteArray("[Settings]\nExcludeExtensions=\n") << "" << "300" << "300";
    // The thresholds hold digits only, whatever the file says.
    QTest::newRow("letters in Width") << QByteArray("[Settings]\nWidth=abc\n") << "jpg,png,webp" << "" << "300";
    QTest::newRow("empty thresholds") << QByteArray("[Settings]\nWidth=\nHeight=\n") << "jpg,png,webp" << "" << "";
    QTest::newRow("negative and over-long numbers") << QByteArray("[Settings]\nWidth=-5\nHeight=99999999999\n")
                                                    << "jpg,png,webp" << "5" << "99999999999";
    QTest::newRow("blanks around the value") << QByteArray("[Settings]\nExcludeExtensions=  jpg , png  \nWidth= 1 2 \n")
                                             << "jpg , png" << "12" << "300";
    QTest::newRow("quoted value") << QByteArray("[Settings]\nExcludeExtensions=\" jpg,png \"\n") << " jpg,png " << "300"
                                  << "300";
    QTest::newRow("names in any case") << QByteArray("[SETTINGS]\nexcludeextensions=gif\nWIDTH=10\nhEiGhT=20\n") << "gif"
                                       << "10" << "20";
    QTest::newRow("Japanese") << QByteArray("[Settings]\nExcludeExtensions=jpg,写真\n") << "jpg,写真" << "300" << "300";
    QTest::newRow("keys of another section") << QByteArray("[Other]\nWidth=10\n") << "jpg,png,webp" << "300" << "300";
}

void TestSettings::textKeys()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, extensions);
    QFETCH(QString, width);
    QFETCH(QString, height);

    WindowFixture f; // program folder, box recorder, trash home, sponsor address
    const TempProgramFolder& folder = f.program;
    QVERIFY(WriteFile(folder.file("settings.ini"), file));
    DialogRecorder recorder;
    {
        TForm1 form;
        QCOMPARE(form.EditExtensions->text(), extensions);
        QCOMPARE(form.EditWidth->text(), width);
        QCOMPARE(form.EditHeight->text(), height);
        QCOMPARE(recorder.beeps, 0); // loaded text passes no key filter
        QVERIFY(Close(form));
    }
    TForm1 again; // what was saved comes back at the next start
    QCOMPARE(again.EditExtensions->text(), extensions.trimmed());
    QCOMPARE(again.EditWidth->text(), width);
    QCOMPARE(again.EditHeight->text(), height);
    QVERIFY(recorder.boxes.isEmpty());
}

void TestSettings::keepListTrimmedOnSave_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");

    QTest::newRow("blanks around, blanks inside") << "  jpg, png ,webp  " << "jpg, png ,webp";
    QTest::newRow("tabs and control characters") << "\t\x01jpg,png\x1f\t" << "jpg,png";
    QTest::newRow("ideographic space is no blank") << "\u3000jpg\u3000" << "\u3000jpg\u3000";
    QTest::newRow("only blanks") << "   " << "";
    QTest::newRow("empty") << "" << "";
    // A pasted list is one line before it is ever stored.
    QTest::newRow("pasted lines") << "jpg\npng\nwebp\n" << "jpg,png,webp";
    QTest::newRow("pasted CR LF lines with blanks") << " jpg \r\n png\r\n" << "jpg,png";
}

void TestSettings::keepListTrimmedOnSave()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);

    WindowFixture f; // program folder, box recorder, trash home, sponsor address
    const TempProgramFolder& folder = f.program;
    TForm1 form;
    form.EditExtensions->setText(typed);
    form.EditWidth->setText(QStringLiteral("030")); // the thresholds are stored unchanged
    QVERIFY(Close(form));
    QCOMPARE(WithoutWindow(ReadFile(folder.file("settings.ini"))), WithoutWindow("[Settings]\nExcludeExtensions=" + stored.toUtf8()
                 + "\nDeleteSmallImage=0\nWidth=030\nHeight=300\nUseRecycleBin=1\nEnableLog=1\n"));
    TForm1 again;
    QCOMPARE(again.EditExtensions->text(), stored);
}

void TestSettings::flags_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("ticked");

    const struct {
        const char* key;
        bool byDefault;
    } flags[] = {{"DeleteSmallImage", false}, {"UseRecycleBin", true}, {"EnableLog", true}};
    enum Expect { IsFalse, IsTrue, IsDefault };
    const struct {
        const char* stored;
        Expect expect;
    } values[] = {{"0", IsFalse},    {"1", IsTrue},        {"2", IsTrue},      {"-1", IsTrue},      {"0x10", IsTrue},
                  {"0x0", IsFalse},  {"0x1", IsTrue},      {"$1F", IsTrue},    {"0X1f", IsTrue},    {"x10", IsTrue},
                  {" 1", IsTrue},    {"True", IsDefault},  {"False", IsDefault}, {"yes", IsDefault}, {"", IsDefault},
                  {"0x", IsDefault}, {"1 ", IsTrue},       {"1a", IsDefault},  {"+0", IsFalse}};
    for (const auto& flag : flags) {
        for (const auto& value : values) {
            const bool ticked = value.expect == IsDefault ? flag.byDefault : value.expect == IsTrue;
            QTest::addRow("%s=\"%s\"", flag.key, value.stored) << flag.key << value.stored << ticked;
        }
    }
}

void TestSettings::flags()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(bool, ticked);

    WindowFixture f; // program folder, box recorder, trash home, sponsor address
    const TempProgramFolder& folder = f.program;
    QVERIFY(WriteFile(folder.file("settings.ini"), "[Settings]\n" + key.toUtf8() + "=" + stored.toUtf8() + "\n"));
    TForm1 form;
    auto* box = form.findChild<QCheckBox*>(QStringLiteral("CheckBox") + key);
    QVERIFY(box);
    QCOMPARE(box->isChecked(), ticked);
    QVERIFY(Close(form));
    QCOMPARE(IniFile(folder.file("settings.ini")).ReadString(QStringLiteral("Settings"), key, QString()),
             ticked ? QStringLiteral("1") : QStringLiteral("0"));
}

void TestSettings::otherLinesSurviveASave()
{
    WindowFixture f; // program folder, box recorder, trash home, sponsor address
    const TempProgramFolder& folder = f.program;
    QVERIFY(WriteFile(folder.file("settings.ini"), "; Marrowgate\n"
                                                   "[Window]\n"
                                                   "Left=10\n"
                                                   "\n"
                                                   "[settings]\n"
                                                   "width = 640\n"
                                                   "Custom=keep me\n"
                                                   "excludeextensions=gif\n"
                                                   "; end of settings\n"
                                                   "\n"
                                                   "[Zeta]\n"
                                                   "Width=1\n"));
    TForm1 form;
    QCOMPARE(form.EditExtensions->text(), QStringLiteral("gif"));
    QCOMPARE(form.EditWidth->text(), QStringLiteral("640"));
    form.EditWidth->setText(QStringLiteral("800"));
    QVERIFY(Close(form));
    // The keys keep the spelling they had; the missing ones follow the section's last key.
    QCOMPARE(WithoutWindow(ReadFile(folder.file("settings.ini"))), WithoutWindow(QByteArray("; Marrowgate\n"
                                                               "[Window]\n"
                                                               "Left=10\n"
                                                               "\n"
                                                               "[settings]\n"
                                                               "width = 800\n"
                                                               "Custom=keep me\n"
                                                               "excludeextensions=gif\n"
                                                               "DeleteSmallImage=0\n"
                                                               "Height=300\n"
                                                               "UseRecycleBin=1\n"
                                                               "EnableLog=1\n"
                                                               "; end of settings\n"
                                                               "\n"
                                                               "[Zeta]\n"
                                                               "Width=1\n")));
}

void TestSettings::longValueComesBackCut()
{
    WindowFixture f; // program folder, box recorder, trash home, sponsor address
    const TempProgramFolder& folder = f.program;
    const QString list = QStringLiteral("jpg,").repeated(525); // 2,100 characters
    QVERIFY(WriteFile(folder.file("settings.ini"), "[Settings]\nExcludeExtensions=" + list.toUtf8() + "\n"));
    TForm1 form;
    QCOMPARE(form.EditExtensions->text().size(), 2047);
    QCOMPARE(form.EditExtensions->text(), list.left(2047));
    QVERIFY(Close(form));
    QCOMPARE(IniFile(folder.file("settings.ini")).ReadString(QStringLiteral("Settings"), QStringLiteral("ExcludeExtensions"), QString()),
             list.left(2047));
}

void TestSettings::utf16FileStaysUtf16()
{
    WindowFixture f; // program folder, box recorder, trash home, sponsor address
    const TempProgramFolder& folder = f.program;
    QVERIFY(WriteFile(folder.file("settings.ini"),
                      Utf16LeFile(QStringLiteral("[Settings]\r\nExcludeExtensions=jpg,写真\r\nEnableLog=0\r\n"))));
    TForm1 form;
    QCOMPARE(form.EditExtensions->text(), QStringLiteral("jpg,写真"));
    QVERIFY(!form.CheckBoxEnableLog->isChecked());
    QVERIFY(Close(form));
    QCOMPARE(WithoutWindow(ReadFile(folder.file("settings.ini"))), WithoutWindow(Utf16LeFile(QStringLiteral("[Settings]\r\nExcludeExtensions=jpg,写真\r\nEnableLog=0\r\nDeleteSmallImage=0\r\n"
                                        "Width=300\r\nHeight=300\r\nUseRecycleBin=1\r\n"))));
}

void TestSettings::cannotWrite_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("width");  // what the window shows after loading
    QTest::addColumn<QString>("reason"); // what the box names after the path

    const QString notRegular = QStringLiteral("not a regular file");
    QTest::newRow("file and folder frozen") << "frozen" << false << "640" << SystemErrorText(EPERM);
    QTest::newRow("file and folder frozen, English") << "frozen" << true << "640" << SystemErrorText(EPERM);
    QTest::newRow("no file in a frozen folder") << "frozen, no file" << false << "300" << SystemErrorText(EPERM);
    QTest::newRow("program folder is a regular file") << "not a folder" << false << "300" << SystemErrorText(ENOTDIR);
    QTest::newRow("settings.ini is a folder") << "folder" << false << "300" << notRegular;
    QTest::newRow("settings.ini is a FIFO") << "fifo" << false << "300" << notRegular;
    QTest::newRow("settings.ini is a link to /dev/zero") << "zero" << false << "300" << notRegular;
    QTest::newRow("settings.ini is a dangling link") << "dangling" << false << "300"
                                                     << QStringLiteral("symbolic link to a missing file");
    QTest::newRow("read-only settings.ini") << "read-only" << false << "640" << QStringLiteral("read-only file");
    // Not a settings file: the window keeps its defaults and the file is kept as it is.
    QTest::newRow("100 MB settings.ini") << "100 MB" << false << "300"
                                         << QStringLiteral("larger than 1 MiB, not a settings file");
    QTest::newRow("100 MB settings.ini, English") << "100 MB" << true << "300"
                                                  << QStringLiteral("larger than 1 MiB, not a settings file");
}

// The close shows one error box that names the file and the reason, and the window closes
// all the same; whatever stands at the file's place is left as it was, and nothing hangs.
void TestSettings::cannotWrite()
{
    QFETCH(QString, setup);
    QFETCH(bool, english);
    QFETCH(QString, width);
    QFETCH(QString, reason);

    WindowFixture f; // program folder, box recorder, trash home, sponsor address
    const TempProgramFolder& folder = f.program;
    if (english)
        QVERIFY(QFile::copy(BuiltEnglishModule(), folder.file("MRGT.ENU")));
    const QString file = folder.file("settings.ini");
    const QByteArray settings("[Settings]\r\nWidth=640\r\n");
    if (setup == QLatin1String("not a folder")) {
        QVERIFY(WriteFile(folder.file("file"), "x"));
        SetExeName(folder.file("file/MRGT"));
    } else if (setup == QLatin1String("folder")) {
        QVERIFY(QDir(folder.path()).mkpath("settings.ini/inside"));
    } else if (setup == QLatin1String("frozen") || setup == QLatin1String("read-only")) {
        QVERIFY(WriteFile(file, settings));
    } else if (setup == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0644), 0);
    } else if (setup == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), file));
    } else if (setup == QLatin1String("dangling")) {
        QVERIFY(QFile::link(folder.file("elsewhere/settings.ini"), file));
    } else if (setup == QLatin1String("100 MB")) {
        QFile big(file);
        QVERIFY(big.open(QIODevice::WriteOnly));
        big.write(settings);
        const QByteArray block = QByteArray("; a comment line of a file far too big to be settings\r\n").repeated(1000);
        while (big.size() < 100'000'000)
            big.write(block);
    }
    if (setup == QLatin1String("read-only"))
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QString path = ProgramFolder() + QStringLiteral("settings.ini");
    const QString before = DescribePlace(path);

    DialogRecorder recorder;
    Immutable frozenFile;
    Immutable frozen;
    if (setup.startsWith(QLatin1String("frozen"))) {
        if ((setup == QLatin1String("frozen") && !frozenFile.Set(file)) || !frozen.Set(folder.path()))
            QSKIP("this file system does not make files and folders immutable");
    }
    {
        Watchdog watchdog(QStringLiteral("loading and saving settings.ini: ") + QTest::currentDataTag());
        TForm1 form;
        QCOMPARE(form.EditWidth->text(), width);
        form.EditWidth->setText(QStringLiteral("800"));
        QVERIFY(Close(form)); // the error is shown, and the window closes all the same
    }

    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, english ? QStringLiteral("Cannot write to %1: %2.").arg(path, reason)
                                             : QStringLiteral("%1 に書き込めません: %2.").arg(path, reason));
    QCOMPARE(recorder.boxes[0].caption, QStringLiteral("Mrgt"));
    QCOMPARE(recorder.boxes[0].icon, Dialogs::Icon::Error);
    QCOMPARE(DescribePlace(path), before);
}

// The folder takes no new file but settings.ini itself is writable: the close saves it where
// it lies, without a word.
void TestSettings::frozenFolderWritableFile()
{
    WindowFixture f; // program folder, box recorder, trash home, sponsor address
    const TempProgramFolder& folder = f.program;
    const QString file = folder.file("settings.ini");
    QVERIFY(WriteFile(file, "; mine\n[Settings]\nWidth=640\n"));
    Immutable frozen(folder.path());
    if (!frozen.isSet()) {
        if (RunningAsRoot())
            QSKIP("this file system does not make folders immutable");
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
    }
    struct stat before;
    QCOMPARE(stat(QFile::encodeName(file).constData(), &before), 0);
    DialogRecorder recorder;
    {
        TForm1 form;
        QCOMPARE(form.EditWidth->text(), QStringLiteral("640"));
        form.EditWidth->setText(QStringLiteral("800"));
        QVERIFY(Close(form));
    }
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(recorder.boxes.isEmpty());
    struct stat after;
    QCOMPARE(stat(QFile::encodeName(file).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino); // the same file
    QCOMPARE(WithoutWindow(ReadFile(file)), WithoutWindow(QByteArray("; mine\n[Settings]\nWidth=800\nExcludeExtensions=jpg,png,webp\nDeleteSmallImage=0\n"
                                        "Height=300\nUseRecycleBin=1\nEnableLog=1\n")));
}

// A line break, as pasting brings, never reaches the file: the keep list becomes one
// comma-separated line, the thresholds keep their digits, and the save cannot fail on it.
void TestSettings::lineBreaksNeverReachTheFile()
{
    WindowFixture f; // program folder, box recorder, trash home, sponsor address
    const TempProgramFolder& folder = f.program;
    DialogRecorder recorder;
    {
        TForm1 form;
        form.EditExtensions->setText(QStringLiteral("gif\npng\n"));
        form.CheckBoxDeleteSmallImage->setChecked(true);
        form.EditWidth->setText(QStringLiteral("1\n[Other]"));
        form.EditHeight->setText(QStringLiteral("2\r\n3"));
        QVERIFY(Close(form));
    }
    QVERIFY(recorder.boxes.isEmpty());
    QCOMPARE(WithoutWindow(ReadFile(folder.file("settings.ini"))),
             QByteArray("[Settings]\nExcludeExtensions=gif,png\nDeleteSmallImage=1\nWidth=1\nHeight=23\nUseRecycleBin=1\n"
                        "EnableLog=1\n"));
}

// The window's place and size go to a section of their own, after the six keys; at the
// next start the window comes back there. A place on no screen is not taken; nor is a
// section that does not hold numbers.
void TestSettings::windowPlaceRemembered_data()
{
    QTest::addColumn<QByteArray>("window"); // the [Window] section as written by hand; empty: saved by a first start
    QTest::addColumn<bool>("placed");       // the window comes back at 40,50 sized 620x600
    QTest::addColumn<QSize>("size");        // else its size: the one remembered, or the form's

    const QSize remembered(620, 600), form(658, 666);
    QTest::newRow("saved by the window") << QByteArray() << true << remembered;
    QTest::newRow("on the screen") << QByteArray("Left=40\nTop=50\nWidth=620\nHeight=600\n") << true << remembered;
    QTest::newRow("far right of every screen") << QByteArray("Left=5000\nTop=50\nWidth=620\nHeight=600\n") << false
                                               << remembered;
    QTest::newRow("above every screen") << QByteArray("Left=40\nTop=-900\nWidth=620\nHeight=600\n") << false
                                        << remembered;
    QTest::newRow("not numbers") << QByteArray("Left=a\nTop=b\nWidth=620\nHeight=600\n") << false << form;
    QTest::newRow("a key missing") << QByteArray("Left=40\nTop=50\nWidth=620\n") << false << form;
}

void TestSettings::windowPlaceRemembered()
{
    QFETCH(QByteArray, window);
    QFETCH(bool, placed);
    QFETCH(QSize, size);

    WindowFixture f; // program folder, box recorder, trash home, sponsor address
    const TempProgramFolder& folder = f.program;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(screen.contains(QRect(40, 50, 620 + 8, 600 + 36)));
    if (window.isEmpty()) {
        TForm1 form;
        form.setGeometry(40, 50, 620, 600);
        QVERIFY(Close(form));
        const QByteArray file = ReadFile(folder.file("settings.ini"));
        QVERIFY(file.startsWith(DefaultFile)); // the six keys first, as ever
        QCOMPARE(file.mid(DefaultFile.size()), QByteArray("\n[Window]\nLeft=40\nTop=50\nWidth=620\nHeight=600\nMaximized=0\n"));
    } else {
        QVERIFY(WriteFile(folder.file("settings.ini"), DefaultFile + "[Window]\n" + window));
    }
    TForm1 form;
    if (placed) {
        QCOMPARE(form.geometry(), QRect(40, 50, 620, 600));
    } else {
        // Centred on the screen, with its remembered size.
        QCOMPARE(form.size(), size);
        form.show();
        QVERIFY(screen.contains(form.frameGeometry()));
    }
}

// A remembered size bigger than the screen (a screen that was bigger) is cut to fit it.
void TestSettings::rememberedSizeFitsTheScreen()
{
    WindowFixture f; // program folder, box recorder, trash home, sponsor address
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(WriteFile(f.program.file("settings.ini"), DefaultFile + "[Window]\nLeft=10\nTop=40\nWidth=5000\nHeight=4000\n"));
    TForm1 form;
    form.show();
    QVERIFY(form.width() < screen.width() && form.height() < screen.height());
    QVERIFY2(screen.contains(form.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(form.frameGeometry().x()).arg(form.frameGeometry().y()).arg(form.frameGeometry().width()).arg(form.frameGeometry().height())));
}

void TestSettings::maximizedComesBack_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("maximized");
    const QByteArray place("[Window]\nLeft=40\nTop=50\nWidth=620\nHeight=600\n");
    QTest::newRow("maximized") << DefaultFile + place + "Maximized=1\n" << true;
    QTest::newRow("not maximized") << DefaultFile + place + "Maximized=0\n" << false;
    QTest::newRow("the key of another section") << "[Settings]\nMaximized=1\n" + place << false;
}

// Maximized when it was; its place as it is when not maximized comes back all the same.
void TestSettings::maximizedComesBack()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, maximized);
    WindowFixture f; // program folder, box recorder, trash home, sponsor address
    QVERIFY(WriteFile(f.program.file("settings.ini"), file));
    TForm1 form;
    QCOMPARE(bool(form.windowState() & Qt::WindowMaximized), maximized);
    QCOMPARE(form.normalGeometry().isValid() ? form.normalGeometry() : form.geometry(), QRect(40, 50, 620, 600));
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
