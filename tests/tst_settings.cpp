#include "WindowFixture.h"

#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "platform/IniFile.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QtTest>

#include <optional>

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
    void writeStopsAtTheFailingKey();

private:
    // No test talks to the maker's server.
    StringOverride m_sponsorAddress{sSponsorListUrl, QStringLiteral("https://127.0.0.1:1/list.csv")};
};

namespace {

const QByteArray DefaultFile("[Settings]\nExcludeExtensions=jpg,png,webp\nDeleteSmallImage=0\nWidth=300\nHeight=300\n"
                             "UseRecycleBin=1\nEnableLog=1\n");

// Closes the window as the user would; true when it closed.
bool Close(TForm1& form)
{
    form.show();
    return form.close() && !form.isVisible();
}

// What is at a path, for "unchanged" checks.
QString State(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("folder");
    if (info.isFile())
        return QStringLiteral("file ") + QString::fromLatin1(ReadFile(path).toHex());
    return QStringLiteral("nothing");
}

} // namespace

void TestSettings::cleanup()
{
    FreeResourceModule();
}

void TestSettings::defaultsWithoutFile()
{
    TempProgramFolder folder;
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
    QCOMPARE(ReadFile(folder.file("settings.ini")), DefaultFile);
    QVERIFY(recorder.boxes.isEmpty());
}

void TestSettings::settingsSurviveARestart()
{
    TempProgramFolder folder;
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
    QCOMPARE(ReadFile(folder.file("settings.ini")),
             QByteArray("[Settings]\nExcludeExtensions=gif,写真\nDeleteSmallImage=1\nWidth=640\nHeight=\nUseRecycleBin=0\n"
                        "EnableLog=0\n"));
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
    QTest::newRow("letters in Width") << QByteArray("[Settings]\nWidth=abc\n") << "jpg,png,webp" << "abc" << "300";
    QTest::newRow("empty thresholds") << QByteArray("[Settings]\nWidth=\nHeight=\n") << "jpg,png,webp" << "" << "";
    QTest::newRow("negative and over-long numbers") << QByteArray("[Settings]\nWidth=-5\nHeight=99999999999\n")
                                                    << "jpg,png,webp" << "-5" << "99999999999";
    QTest::newRow("blanks around the value") << QByteArray("[Settings]\nExcludeExtensions=  jpg , png  \nWidth= 1 2 \n")
                                             << "jpg , png" << "1 2" << "300";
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

    TempProgramFolder folder;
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
}

void TestSettings::keepListTrimmedOnSave()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);

    TempProgramFolder folder;
    TForm1 form;
    form.EditExtensions->setText(typed);
    form.EditWidth->setText(QStringLiteral(" 30 ")); // the thresholds are stored unchanged
    QVERIFY(Close(form));
    QCOMPARE(ReadFile(folder.file("settings.ini")),
             "[Settings]\nExcludeExtensions=" + stored.toUtf8()
                 + "\nDeleteSmallImage=0\nWidth= 30 \nHeight=300\nUseRecycleBin=1\nEnableLog=1\n");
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

    TempProgramFolder folder;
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
    TempProgramFolder folder;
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
    QCOMPARE(ReadFile(folder.file("settings.ini")), QByteArray("; Marrowgate\n"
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
                                                               "Width=1\n"));
}

void TestSettings::longValueComesBackCut()
{
    TempProgramFolder folder;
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
    TempProgramFolder folder;
    QVERIFY(WriteFile(folder.file("settings.ini"),
                      Utf16LeFile(QStringLiteral("[Settings]\r\nExcludeExtensions=jpg,写真\r\nEnableLog=0\r\n"))));
    TForm1 form;
    QCOMPARE(form.EditExtensions->text(), QStringLiteral("jpg,写真"));
    QVERIFY(!form.CheckBoxEnableLog->isChecked());
    QVERIFY(Close(form));
    QCOMPARE(ReadFile(folder.file("settings.ini")),
             Utf16LeFile(QStringLiteral("[Settings]\r\nExcludeExtensions=jpg,写真\r\nEnableLog=0\r\nDeleteSmallImage=0\r\n"
                                        "Width=300\r\nHeight=300\r\nUseRecycleBin=1\r\n")));
}

void TestSettings::cannotWrite_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("english");

    QTest::newRow("file in a frozen folder") << "frozen" << false;
    QTest::newRow("file in a frozen folder, English") << "frozen" << true;
    QTest::newRow("no file in a frozen folder") << "frozen, no file" << false;
    QTest::newRow("program folder is a regular file") << "not a folder" << false;
    QTest::newRow("settings.ini is a folder") << "folder" << false;
}

void TestSettings::cannotWrite()
{
    QFETCH(QString, setup);
    QFETCH(bool, english);

    TempProgramFolder folder;
    if (english)
        QVERIFY(QFile::copy(BuiltEnglishModule(), folder.file("MRGT.ENU")));
    if (setup == QLatin1String("not a folder")) {
        QVERIFY(WriteFile(folder.file("file"), "x"));
        SetExeName(folder.file("file/MRGT"));
    } else if (setup == QLatin1String("folder")) {
        QVERIFY(QDir(folder.path()).mkpath("settings.ini/inside"));
    } else if (setup == QLatin1String("frozen")) {
        QVERIFY(WriteFile(folder.file("settings.ini"), "[Settings]\r\nWidth=640\r\n"));
    }
    const QString path = ProgramFolder() + QStringLiteral("settings.ini");
    const QString before = State(path);

    DialogRecorder recorder;
    std::optional<Immutable> frozen;
    if (setup.startsWith(QLatin1String("frozen"))) {
        frozen.emplace(folder.path());
        if (!frozen->isSet())
            QSKIP("this file system does not make folders immutable");
    }
    TForm1 form;
    form.EditWidth->setText(QStringLiteral("800"));
    QVERIFY(Close(form)); // the error is shown, and the window closes all the same

    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, english ? QStringLiteral("Cannot write to %1.").arg(path)
                                             : QStringLiteral("%1 に書き込めません.").arg(path));
    QCOMPARE(recorder.boxes[0].caption, QStringLiteral("Mrgt"));
    QCOMPARE(recorder.boxes[0].icon, Dialogs::Icon::Error);
    QCOMPARE(State(path), before);
}

void TestSettings::writeStopsAtTheFailingKey()
{
    TempProgramFolder folder;
    DialogRecorder recorder;
    TForm1 form;
    form.EditExtensions->setText(QStringLiteral("gif"));
    form.CheckBoxDeleteSmallImage->setChecked(true);
    // A line break, as pasting can bring, cannot be stored in a one-line value.
    form.EditWidth->setText(QStringLiteral("1\n[Other]"));
    QVERIFY(Close(form));
    QCOMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, folder.file("settings.ini") + QStringLiteral(" に書き込めません."));
    // The keys before the failing one are written, the ones after it are not.
    QCOMPARE(ReadFile(folder.file("settings.ini")), QByteArray("[Settings]\nExcludeExtensions=gif\nDeleteSmallImage=1\n"));
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
