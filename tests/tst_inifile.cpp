#include "TestSupport.h"

#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// The initialisation file on its own: what a read finds, what a write changes, and that
// a write either replaces the whole file or leaves it alone.
class TestIniFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void read_data();
    void read();
    void readMissingFile();
    void longValuesAreCut_data();
    void longValuesAreCut();

    void write_data();
    void write();
    void writeCreatesFile();
    void utf16FileStaysUtf16();
    void lineBreaksAreRefused_data();
    void lineBreaksAreRefused();

    void writeReplacesTheFileWhole();
    void writeKeepsModeAndLink();
    void unwritableFolderLeavesFileUnchanged();
    void pathThroughARegularFile();
    void folderInPlaceOfTheFile();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

namespace {

const QString S = QStringLiteral("Settings");

} // namespace

void TestIniFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("settings.ini"));
}

void TestIniFile::read_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // with "300" as the default

    QTest::newRow("plain") << QByteArray("[Settings]\nWidth=640\n") << "Width" << "640";
    QTest::newRow("names in other case") << QByteArray("[sETTINGS]\nwIDTH=640\n") << "Width" << "640";
    QTest::newRow("asked in other case") << QByteArray("[Settings]\nWidth=640\n") << "WIDTH" << "640";
    QTest::newRow("blanks around names and value") << QByteArray("[ Settings ]\n  Width  =  640  \n") << "Width" << "640";
    QTest::newRow("tabs around") << QByteArray("[Settings]\n\tWidth\t=\t640\t\n") << "Width" << "640";
    QTest::newRow("blanks inside kept") << QByteArray("[Settings]\nWidth=6 4 0\n") << "Width" << "6 4 0";
    QTest::newRow("double quotes") << QByteArray("[Settings]\nWidth=\"640\"\n") << "Width" << "640";
    QTest::newRow("single quotes") << QByteArray("[Settings]\nWidth='640'\n") << "Width" << "640";
    QTest::newRow("blanks inside quotes") << QByteArray("[Settings]\nWidth=\" 640 \"\n") << "Width" << " 640 ";
    QTest::newRow("empty quotes") << QByteArray("[Settings]\nWidth=\"\"\n") << "Width" << "";
    QTest::newRow("mixed quotes") << QByteArray("[Settings]\nWidth=\"640'\n") << "Width" << "\"640'";
    QTest::newRow("opening quote only") << QByteArray("[Settings]\nWidth=\"640\n") << "Width" << "\"640";
    QTest::newRow("a lone quote") << QByteArray("[Settings]\nWidth=\"\n") << "Width" << "\"";
    QTest::newRow("empty value") << QByteArray("[Settings]\nWidth=\n") << "Width" << "";
    QTest::newRow("equals sign in value") << QByteArray("[Settings]\nWidth=a=b\n") << "Width" << "a=b";
    QTest::newRow("CR LF") << QByteArray("[Settings]\r\nWidth=640\r\n") << "Width" << "640";
    QTest::newRow("no line end at the end") << QByteArray("[Settings]\nWidth=640") << "Width" << "640";
    QTest::newRow("UTF-8 value") << QByteArray("[Settings]\nWidth=三百\n") << "Width" << "三百";
    QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF[Settings]\nWidth=640\n") << "Width" << "640";
    QTest::newRow("first of two keys") << QByteArray("[Settings]\nWidth=1\nWidth=2\n") << "Width" << "1";
    QTest::newRow("key in another section") << QByteArray("[Other]\nWidth=1\n[Settings]\nHeight=2\n") << "Width" << "300";
    QTest::newRow("key before any section") << QByteArray("Width=1\n[Settings]\n") << "Width" << "300";
    QTest::newRow("commented out") << QByteArray("[Settings]\n;Width=1\n") << "Width" << "300";
    QTest::newRow("only the first section of the name")
        << QByteArray("[Settings]\nHeight=1\n[Settings]\nWidth=2\n") << "Width" << "300";
    QTest::newRow("a longer key name") << QByteArray("[Settings]\nWidthX=1\n") << "Width" << "300";
    QTest::newRow("a longer section name") << QByteArray("[Settings2]\nWidth=1\n") << "Width" << "300";
    QTest::newRow("empty file") << QByteArray() << "Width" << "300";
}

void TestIniFile::read()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QVERIFY(WriteFile(m_path, file));
    QCOMPARE(IniFile(m_path).ReadString(S, key, QStringLiteral("300")), value);
}

void TestIniFile::readMissingFile()
{
    const IniFile ini(m_path);
    QCOMPARE(ini.ReadString(S, QStringLiteral("Width"), QStringLiteral("300")), QStringLiteral("300"));
    QVERIFY(ini.ReadString(S, QStringLiteral("Width"), QString()).isEmpty());
    QVERIFY(!QFileInfo::exists(m_path)); // reading creates nothing
    const QString x2100(2100, QLatin1Char('x'));
    QCOMPARE(ini.ReadString(S, QStringLiteral("Width"), x2100), x2100.left(2047)); // the buffer holds 2047
}

void TestIniFile::longValuesAreCut_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("read");

    const QString x2100(2100, QLatin1Char('x'));
    QTest::newRow("2,100 characters") << x2100 << x2100.left(2047);
    QTest::newRow("2,047 characters") << x2100.left(2047) << x2100.left(2047);
    QTest::newRow("2,048 characters") << x2100.left(2048) << x2100.left(2047);
    QTest::newRow("2,100 quoted") << QString(u'"' + x2100 + u'"') << x2100.left(2047);
    // A character outside the BMP that would be split by the cut is left out whole.
    const QString pair = QStringLiteral("\U0001F600");
    QTest::newRow("surrogate pair at the cut") << QString(x2100.left(2046) + pair + u'y') << x2100.left(2046);
}

void TestIniFile::longValuesAreCut()
{
    QFETCH(QString, value);
    QFETCH(QString, read);
    QVERIFY(WriteFile(m_path, "[Settings]\nWidth=" + value.toUtf8() + "\n"));
    IniFile ini(m_path);
    QCOMPARE(ini.ReadString(S, QStringLiteral("Width"), QString()), read);
}

void TestIniFile::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after"); // written value: 640

    QTest::newRow("empty file") << QByteArray() << "Settings" << "Width" << QByteArray("[Settings]\nWidth=640\n");
    QTest::newRow("value replaced") << QByteArray("[Settings]\nWidth=300\n") << "Settings" << "Width"
                                    << QByteArray("[Settings]\nWidth=640\n");
    QTest::newRow("names keep their spelling") << QByteArray("[sETTINGS]\nwIDTH=300\n") << "Settings" << "Width"
                                               << QByteArray("[sETTINGS]\nwIDTH=640\n");
    QTest::newRow("blanks around = kept") << QByteArray("[Settings]\n  Width = 300  \n") << "Settings" << "Width"
                                          << QByteArray("[Settings]\n  Width = 640\n");
    QTest::newRow("quoted value replaced") << QByteArray("[Settings]\nWidth=\"300\"\n") << "Settings" << "Width"
                                           << QByteArray("[Settings]\nWidth=640\n");
    QTest::newRow("empty value filled") << QByteArray("[Settings]\nWidth=\nHeight=1\n") << "Settings" << "Width"
                                        << QByteArray("[Settings]\nWidth=640\nHeight=1\n");
    QTest::newRow("only the first of two keys") << QByteArray("[Settings]\nWidth=1\nWidth=2\n") << "Settings" << "Width"
                                                << QByteArray("[Settings]\nWidth=640\nWidth=2\n");
    QTest::newRow("new key after the last key of its section")
        << QByteArray("[Settings]\nHeight=1\n; note\n\n[Other]\nA=1\n") << "Settings" << "Width"
        << QByteArray("[Settings]\nHeight=1\nWidth=640\n; note\n\n[Other]\nA=1\n");
    QTest::newRow("new key in a section without keys") << QByteArray("[Settings]\n\n[Other]\nA=1\n") << "Settings" << "Width"
                                                        << QByteArray("[Settings]\nWidth=640\n\n[Other]\nA=1\n");
    QTest::newRow("new key after a last line without line end") << QByteArray("[Settings]\nA=1") << "Settings" << "Width"
                                                               << QByteArray("[Settings]\nA=1\nWidth=640\n");
    QTest::newRow("new section at the end") << QByteArray("[Other]\nA=1\n") << "Settings" << "Width"
                                            << QByteArray("[Other]\nA=1\n\n[Settings]\nWidth=640\n");
    QTest::newRow("new section after a blank line") << QByteArray("[Other]\nA=1\n\n") << "Settings" << "Width"
                                                    << QByteArray("[Other]\nA=1\n\n[Settings]\nWidth=640\n");
    QTest::newRow("new section after a last line without line end") << QByteArray("[Other]\nA=1") << "Settings" << "Width"
                                                                    << QByteArray("[Other]\nA=1\n\n[Settings]\nWidth=640\n");
    QTest::newRow("CR LF file") << QByteArray("[Other]\r\nA=1\r\n") << "Settings" << "Width"
                                << QByteArray("[Other]\r\nA=1\r\n\r\n[Settings]\r\nWidth=640\r\n");
    QTest::newRow("mixed line ends: each kept, new lines take the first")
        << QByteArray("; head\r\n[Settings]\nA = \"x\" \nWidth=300") << "Settings" << "Height"
        << QByteArray("; head\r\n[Settings]\nA = \"x\" \nWidth=300\r\nHeight=640\r\n");
    QTest::newRow("other lines kept byte for byte")
        << QByteArray("# not ini\n[Other]\nA=\x82\xA0\n\tjunk line\n[Settings]\nWidth=300\n;c\n[Last]\nB=2") << "Settings"
        << "Width" << QByteArray("# not ini\n[Other]\nA=\x82\xA0\n\tjunk line\n[Settings]\nWidth=640\n;c\n[Last]\nB=2");
    QTest::newRow("UTF-8 byte-order mark kept") << QByteArray("\xEF\xBB\xBF[Settings]\nWidth=300\n") << "Settings" << "Width"
                                                << QByteArray("\xEF\xBB\xBF[Settings]\nWidth=640\n");
    QTest::newRow("key before any section left alone") << QByteArray("Width=300\n[Settings]\n") << "Settings" << "Width"
                                                       << QByteArray("Width=300\n[Settings]\nWidth=640\n");
    QTest::newRow("second section of the name left alone")
        << QByteArray("[Settings]\nA=1\n[Settings]\nWidth=300\n") << "Settings" << "Width"
        << QByteArray("[Settings]\nA=1\nWidth=640\n[Settings]\nWidth=300\n");
    QTest::newRow("commented key left alone") << QByteArray("[Settings]\n;Width=300\n") << "Settings" << "Width"
                                              << QByteArray("[Settings]\nWidth=640\n;Width=300\n");
}

void TestIniFile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);
    QVERIFY(WriteFile(m_path, before));
    IniFile ini(m_path);
    QVERIFY(ini.WriteString(section, key, QStringLiteral("640")));
    QCOMPARE(ReadFile(m_path), after);
    QCOMPARE(ini.ReadString(section, key, QString()), QStringLiteral("640"));
}

void TestIniFile::writeCreatesFile()
{
    IniFile ini(m_path);
    QVERIFY(ini.WriteString(S, QStringLiteral("ExcludeExtensions"), QStringLiteral("jpg,写真")));
    QVERIFY(ini.WriteString(S, QStringLiteral("Width"), QStringLiteral("300")));
    QVERIFY(ini.WriteString(QStringLiteral("Other"), QStringLiteral("A"), QStringLiteral("1")));
    QVERIFY(ini.WriteString(S, QStringLiteral("Height"), QStringLiteral("")));
    // UTF-8 without byte-order mark, LF line ends, keys in the order they were written.
    QCOMPARE(ReadFile(m_path), QByteArray("[Settings]\nExcludeExtensions=jpg,写真\nWidth=300\nHeight=\n\n[Other]\nA=1\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"settings.ini"}); // no temporary file left behind
}

void TestIniFile::utf16FileStaysUtf16()
{
    QVERIFY(WriteFile(m_path, Utf16LeFile(QStringLiteral("[Other]\r\nA=あ\r\n\r\n[Settings]\r\nWidth=300\r\n"))));
    IniFile ini(m_path);
    QCOMPARE(ini.ReadString(QStringLiteral("Other"), QStringLiteral("A"), QString()), QStringLiteral("あ"));
    QVERIFY(ini.WriteString(S, QStringLiteral("Width"), QStringLiteral("640")));
    QVERIFY(ini.WriteString(S, QStringLiteral("ExcludeExtensions"), QStringLiteral("jpg,写真")));
    QVERIFY(ini.WriteString(QStringLiteral("New"), QStringLiteral("B"), QStringLiteral("\U0001F600")));
    QCOMPARE(ReadFile(m_path),
             Utf16LeFile(QStringLiteral("[Other]\r\nA=あ\r\n\r\n[Settings]\r\nWidth=640\r\nExcludeExtensions=jpg,写真\r\n"
                                    "\r\n[New]\r\nB=\U0001F600\r\n")));
    QCOMPARE(ini.ReadString(S, QStringLiteral("ExcludeExtensions"), QString()), QStringLiteral("jpg,写真"));

    // A file that holds only the byte-order mark is UTF-16 too.
    QVERIFY(WriteFile(m_path, QByteArray("\xFF\xFE", 2)));
    QVERIFY(ini.WriteString(S, QStringLiteral("Width"), QStringLiteral("1")));
    QCOMPARE(ReadFile(m_path), Utf16LeFile(QStringLiteral("[Settings]\nWidth=1\n")));
}

void TestIniFile::lineBreaksAreRefused_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("LF in value") << "Settings" << "Width" << "1\n[Other]";
    QTest::newRow("CR in value") << "Settings" << "Width" << "1\r2";
    QTest::newRow("LF in key") << "Settings" << "Wi\ndth" << "1";
    QTest::newRow("LF in section") << "Sett\nings" << "Width" << "1";
}

void TestIniFile::lineBreaksAreRefused()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QByteArray before("[Settings]\nWidth=300\n");
    QVERIFY(WriteFile(m_path, before));
    QVERIFY(!IniFile(m_path).WriteString(section, key, value));
    QCOMPARE(ReadFile(m_path), before);
}

void TestIniFile::writeReplacesTheFileWhole()
{
    // A second name for the old file still shows the old bytes: the write made a new file
    // and renamed it into place rather than rewriting the old one where it lies.
    const QByteArray before("[Settings]\nWidth=300\n");
    QVERIFY(WriteFile(m_path, before));
    const QString second = m_dir->filePath(QStringLiteral("second-name"));
    QCOMPARE(::link(QFile::encodeName(m_path).constData(), QFile::encodeName(second).constData()), 0);
    QVERIFY(IniFile(m_path).WriteString(S, QStringLiteral("Width"), QStringLiteral("640")));
    QCOMPARE(ReadFile(m_path), QByteArray("[Settings]\nWidth=640\n"));
    QCOMPARE(ReadFile(second), before);
}

void TestIniFile::writeKeepsModeAndLink()
{
    // settings.ini as a link to a file elsewhere, readable by its owner only.
    const QString target = m_dir->filePath(QStringLiteral("elsewhere/real.ini"));
    QVERIFY(WriteFile(target, "[Settings]\nWidth=300\n"));
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(QFile::link(target, m_path));
    QVERIFY(IniFile(m_path).WriteString(S, QStringLiteral("Width"), QStringLiteral("640")));
    QVERIFY(QFileInfo(m_path).isSymLink());
    QCOMPARE(ReadFile(target), QByteArray("[Settings]\nWidth=640\n"));
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
}

void TestIniFile::unwritableFolderLeavesFileUnchanged()
{
    const QByteArray before("[Settings]\nWidth=300\n");
    QVERIFY(WriteFile(m_path, before));
    Immutable frozen(m_dir->path());
    if (!frozen.isSet())
        QSKIP("this file system does not make folders immutable");
    IniFile ini(m_path);
    QVERIFY(!ini.WriteString(S, QStringLiteral("Width"), QStringLiteral("640")));
    QVERIFY(!ini.WriteString(S, QStringLiteral("Height"), QStringLiteral("640")));
    QCOMPARE(ReadFile(m_path), before);
    QCOMPARE(ini.ReadString(S, QStringLiteral("Width"), QString()), QStringLiteral("300"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"settings.ini"});
}

void TestIniFile::pathThroughARegularFile()
{
    // A regular file where the folder should be: nothing can be created, root or not.
    QVERIFY(WriteFile(m_dir->filePath(QStringLiteral("file")), "x"));
    IniFile ini(m_dir->filePath(QStringLiteral("file/settings.ini")));
    QVERIFY(!ini.WriteString(S, QStringLiteral("Width"), QStringLiteral("640")));
    QCOMPARE(ini.ReadString(S, QStringLiteral("Width"), QStringLiteral("300")), QStringLiteral("300"));
    QCOMPARE(ReadFile(m_dir->filePath(QStringLiteral("file"))), QByteArray("x"));
}

void TestIniFile::folderInPlaceOfTheFile()
{
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("settings.ini/inside")));
    IniFile ini(m_path);
    QCOMPARE(ini.ReadString(S, QStringLiteral("Width"), QStringLiteral("300")), QStringLiteral("300"));
    QVERIFY(!ini.WriteString(S, QStringLiteral("Width"), QStringLiteral("640")));
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("settings.ini/inside"))).isDir());
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
