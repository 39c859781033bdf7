/*
 * Drives IniFile against real files and compares exact bytes, error texts, inodes, owners and
 * folder listings afterwards. Tests write a starting file, construct an IniFile on it, change
 * values in memory, call Save and look at the disk again. Where a bad path could block or exhaust
 * memory, or another user or a size limit is needed, LoadAndSave does the load and save in a child
 * process and returns the outcome as one line of text. The order matters: the file has to exist
 * before the IniFile is constructed, because that is when its content is taken. The tests share
 * only the two temporary folders and the path that init sets up anew.
 */
#include "TestSupport.h"

#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <cerrno>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The initialisation file on its own: what a read finds, what a write changes, and that
// a write either replaces the whole file or leaves it alone.
class TestIniFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before each test function and again before each data row, so every row
    // starts with two empty folders and no settings.ini.
    void init();

    // Qt Test pairs a slot with the slot of the same name plus _data: that one fills the table,
    // and the test then runs once per row and fetches the columns by name.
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
    void unwritableFolderAndFileLeaveFileUnchanged();
    void pathThroughARegularFile();
    void folderInPlaceOfTheFile();

    void readOnceSavedOnce();
    void places_data();
    void places();
    void folderTheUserCannotWrite();
    void otherOwner_data();
    void otherOwner();
    void failedSaveLeavesTheFileAsItWas_data();
    void failedSaveLeavesTheFileAsItWas();

private:
    // QTemporaryDir deletes its folder and all that is in it when destroyed, so giving this
    // pointer a new object in init also clears away what the previous test left.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_outside; // stands for any file outside the program's folder
    // Only a name inside m_dir: init creates nothing there, so each test decides what stands at
    // this path, if anything.
    QString m_path;
};

namespace {

const QString S = QStringLiteral("Settings");

// The bytes are returned by value, so a constData() pointer taken from the result is good only
// until the end of the full expression. That is why the calls are written inside the argument
// lists.
QByteArray Path(const QString& path)
{
    return QFile::encodeName(path);
}

// Uses lstat, so a symbolic link is described itself and not its target. A path that can't be
// examined gives inode 0 rather than an error, which lets otherOwner call it even in the row where
// no file exists yet.
struct stat Stat(const QString& path)
{
    struct stat st {};
    if (lstat(Path(path).constData(), &st) != 0)
        st.st_ino = 0;
    return st;
}

// Loads the file and saves Width=800 in a child process (bounded in time and memory), as
// nobody when asked: "<Width as read>; saved" or "<Width as read>; failed: <reason>".
ChildResult LoadAndSave(const QString& path, bool asNobody = false, qint64 sizeLimit = -1)
{
    // A resource limit and a change of user stick to the process that makes them. Doing the work
    // in a child keeps both away from the test process, which still has to write files and clean
    // up.
    return RunInChild(
        [&] {
            // The default of -1 means no limit. Soft and hard limit are set alike, and this comes
            // before the IniFile is made so that the whole load and save run under it.
            if (sizeLimit >= 0) {
                const struct rlimit limit = {rlim_t(sizeLimit), rlim_t(sizeLimit)};
                // Writing past this limit raises SIGXFSZ, which ends a process by default. The
                // write returns EFBIG only where the signal is ignored or handled, and the text
                // expected in failedSaveLeavesTheFileAsItWas depends on that.
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            IniFile ini(path);
            // The test files hold 640 while the default is 300, so the first part of the outcome
            // tells whether the file was really read: "640; ..." if it was, "300; ..." if it was
            // missing or refused.
            QString outcome = ini.ReadString(S, QStringLiteral("Width"), QStringLiteral("300")) + QStringLiteral("; ");
            ini.WriteString(S, QStringLiteral("Width"), QStringLiteral("800"));
            outcome += ini.Save() ? QStringLiteral("saved") : QStringLiteral("failed: ") + ini.ErrorString();
            return outcome.toUtf8();
        },
        asNobody);
}

} // namespace

void TestIniFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_outside = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid() && m_outside->isValid());
    // Other users (nobody, in the rows that run as nobody) may pass through both folders.
    QVERIFY(chmod(Path(m_dir->path()).constData(), 0755) == 0);
    // QTemporaryDir makes its folders with mode 0700, which would stop nobody at the folder before
    // the file's own mode counted. 0755 lets others enter but not create files.
    QVERIFY(chmod(Path(m_outside->path()).constData(), 0755) == 0);
    m_path = m_dir->filePath(QStringLiteral("settings.ini"));
}

// The value 300 in a row means that the key must not be found. An empty value is a different
// result: the key was found and holds nothing, so the default must not step in.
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
    // Blanks are trimmed outside the quotes first and the quotes removed afterwards, so the blanks
    // between them survive. Quoting is thus the way to keep a value's outer blanks.
    QTest::newRow("blanks inside quotes") << QByteArray("[Settings]\nWidth=\" 640 \"\n") << "Width" << " 640 ";
    QTest::newRow("empty quotes") << QByteArray("[Settings]\nWidth=\"\"\n") << "Width" << "";
    // Quotes are dropped only as a matching pair. Here the first character is a double quote and
    // the last a single one, so all five characters come back.
    QTest::newRow("mixed quotes") << QByteArray("[Settings]\nWidth=\"640'\n") << "Width" << "\"640'";
    QTest::newRow("opening quote only") << QByteArray("[Settings]\nWidth=\"640\n") << "Width" << "\"640";
    // First and last character are the same one here. A check for equal ends alone would strip it
    // twice, so a pair needs a length of at least two.
    QTest::newRow("a lone quote") << QByteArray("[Settings]\nWidth=\"\n") << "Width" << "\"";
    QTest::newRow("empty value") << QByteArray("[Settings]\nWidth=\n") << "Width" << "";
    QTest::newRow("equals sign in value") << QByteArray("[Settings]\nWidth=a=b\n") << "Width" << "a=b";
    QTest::newRow("CR LF") << QByteArray("[Settings]\r\nWidth=640\r\n") << "Width" << "640";
    QTest::newRow("no line end at the end") << QByteArray("[Settings]\nWidth=640") << "Width" << "640";
    QTest::newRow("UTF-8 value") << QByteArray("[Settings]\nWidth=三百\n") << "Width" << "三百";
    // If the mark were taken as part of the first line, that line would no longer start with a
    // bracket, the section would be missed and the default 300 returned.
    QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBF[Settings]\nWidth=640\n") << "Width" << "640";
    QTest::newRow("first of two keys") << QByteArray("[Settings]\nWidth=1\nWidth=2\n") << "Width" << "1";
    QTest::newRow("key in another section") << QByteArray("[Other]\nWidth=1\n[Settings]\nHeight=2\n") << "Width" << "300";
    QTest::newRow("key before any section") << QByteArray("Width=1\n[Settings]\n") << "Width" << "300";
    QTest::newRow("commented out") << QByteArray("[Settings]\n;Width=1\n") << "Width" << "300";
    // The search ends with the first [Settings] section even though the key stands in the second.
    // Writing follows the same rule, otherwise a value just written could not be read back.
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
    // The object is built after the file is written, since later changes to the file no longer
    // reach it. The default goes in with each row, so rows expecting 300 test the fallback itself.
    QCOMPARE(IniFile(m_path).ReadString(S, key, QStringLiteral("300")), value);
}

void TestIniFile::readMissingFile()
{
    const IniFile ini(m_path);
    QCOMPARE(ini.ReadString(S, QStringLiteral("Width"), QStringLiteral("300")), QStringLiteral("300"));
    QVERIFY(ini.ReadString(S, QStringLiteral("Width"), QString()).isEmpty());
    QVERIFY(!QFileInfo::exists(m_path)); // reading creates nothing
    // The limit applies to the default as well as to values from the file: 2,100 characters go in
    // and the first 2,047 come out.
    const QString x2100(2100, QLatin1Char('x'));
    QCOMPARE(ini.ReadString(S, QStringLiteral("Width"), x2100), x2100.left(2047)); // the buffer holds 2047
}

void TestIniFile::longValuesAreCut_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("read");

    // The rows sit on both sides of the limit: 2,047 characters come back whole, while 2,048 lose
    // exactly one.
    const QString x2100(2100, QLatin1Char('x'));
    QTest::newRow("2,100 characters") << x2100 << x2100.left(2047);
    QTest::newRow("2,047 characters") << x2100.left(2047) << x2100.left(2047);
    QTest::newRow("2,048 characters") << x2100.left(2048) << x2100.left(2047);
    // The quotes go before the cut. Cutting first would leave the opening quote plus 2,046
    // characters, with no closing quote to match it.
    QTest::newRow("2,100 quoted") << QString(u'"' + x2100 + u'"') << x2100.left(2047);
    // A character outside the BMP that would be split by the cut is left out whole.
    const QString pair = QStringLiteral("\U0001F600");
    // The 2,046 letters leave room for one more UTF-16 unit, but the character needs two. Filling
    // the last place would leave half a pair, so the result is one unit shorter than the limit.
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

// The after column holds the exact bytes expected, so each row also checks that nothing but the
// one key's line, or the lines added for it, has changed.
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
    // Only the text from the value to the end of the line is replaced. The indent and the blank
    // after the equals sign stay, the two blanks behind 300 go.
    QTest::newRow("blanks around = kept") << QByteArray("[Settings]\n  Width = 300  \n") << "Settings" << "Width"
                                          << QByteArray("[Settings]\n  Width = 640\n");
    QTest::newRow("quoted value replaced") << QByteArray("[Settings]\nWidth=\"300\"\n") << "Settings" << "Width"
                                           << QByteArray("[Settings]\nWidth=640\n");
    QTest::newRow("empty value filled") << QByteArray("[Settings]\nWidth=\nHeight=1\n") << "Settings" << "Width"
                                        << QByteArray("[Settings]\nWidth=640\nHeight=1\n");
    QTest::newRow("only the first of two keys") << QByteArray("[Settings]\nWidth=1\nWidth=2\n") << "Settings" << "Width"
                                                << QByteArray("[Settings]\nWidth=640\nWidth=2\n");
    // The key goes right behind Height=1 and not at the end of the section, so the note and the
    // blank line that lead over to [Other] stay where they are.
    QTest::newRow("new key after the last key of its section")
        << QByteArray("[Settings]\nHeight=1\n; note\n\n[Other]\nA=1\n") << "Settings" << "Width"
        << QByteArray("[Settings]\nHeight=1\nWidth=640\n; note\n\n[Other]\nA=1\n");
    QTest::newRow("new key in a section without keys") << QByteArray("[Settings]\n\n[Other]\nA=1\n") << "Settings" << "Width"
                                                        << QByteArray("[Settings]\nWidth=640\n\n[Other]\nA=1\n");
    // The unfinished line must be ended first, or the result would be A=1Width=640 on a single
    // line. The added line gets a line end of its own.
    QTest::newRow("new key after a last line without line end") << QByteArray("[Settings]\nA=1") << "Settings" << "Width"
                                                               << QByteArray("[Settings]\nA=1\nWidth=640\n");
    QTest::newRow("new section at the end") << QByteArray("[Other]\nA=1\n") << "Settings" << "Width"
                                            << QByteArray("[Other]\nA=1\n\n[Settings]\nWidth=640\n");
    // A blank line is put before a new section only when there is none yet: compared with the row
    // before it, the input has one more line end and the output is the same.
    QTest::newRow("new section after a blank line") << QByteArray("[Other]\nA=1\n\n") << "Settings" << "Width"
                                                    << QByteArray("[Other]\nA=1\n\n[Settings]\nWidth=640\n");
    QTest::newRow("new section after a last line without line end") << QByteArray("[Other]\nA=1") << "Settings" << "Width"
                                                                    << QByteArray("[Other]\nA=1\n\n[Settings]\nWidth=640\n");
    QTest::newRow("CR LF file") << QByteArray("[Other]\r\nA=1\r\n") << "Settings" << "Width"
                                << QByteArray("[Other]\r\nA=1\r\n\r\n[Settings]\r\nWidth=640\r\n");
    // The first line ends in CR LF, so that pair closes the unfinished Width=300 and ends the new
    // Height line, while the two lines between them keep their plain LF.
    QTest::newRow("mixed line ends: each kept, new lines take the first")
        << QByteArray("; head\r\n[Settings]\nA = \"x\" \nWidth=300") << "Settings" << "Height"
        << QByteArray("; head\r\n[Settings]\nA = \"x\" \nWidth=300\r\nHeight=640\r\n");
    // The bytes after A= are not valid UTF-8. Decoding the whole file and encoding it again would
    // alter them, so untouched lines must pass through as raw bytes. The last line also stays
    // without a line end, as nothing is added after it.
    QTest::newRow("other lines kept byte for byte")
        << QByteArray("# not ini\n[Other]\nA=\x82\xA0\n\tjunk line\n[Settings]\nWidth=300\n;c\n[Last]\nB=2") << "Settings"
        << "Width" << QByteArray("# not ini\n[Other]\nA=\x82\xA0\n\tjunk line\n[Settings]\nWidth=640\n;c\n[Last]\nB=2");
    QTest::newRow("UTF-8 byte-order mark kept") << QByteArray("\xEF\xBB\xBF[Settings]\nWidth=300\n") << "Settings" << "Width"
                                                << QByteArray("\xEF\xBB\xBF[Settings]\nWidth=640\n");
    QTest::newRow("key before any section left alone") << QByteArray("Width=300\n[Settings]\n") << "Settings" << "Width"
                                                       << QByteArray("Width=300\n[Settings]\nWidth=640\n");
    // The second section already has a Width, but reading never gets that far. Changing it there
    // would leave the new value invisible, so the key is added to the first section.
    QTest::newRow("second section of the name left alone")
        << QByteArray("[Settings]\nA=1\n[Settings]\nWidth=300\n") << "Settings" << "Width"
        << QByteArray("[Settings]\nA=1\nWidth=640\n[Settings]\nWidth=300\n");
    // A commented line does not count as a key, so the section is treated as having none and the
    // new line goes directly under the header, above the comment.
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
    // The same object must see its own unsaved change, while the bytes on disk are still the old
    // ones. The last line of the test asks a fresh object, which can know the value only from the
    // file.
    QCOMPARE(ini.ReadString(section, key, QString()), QStringLiteral("640"));
    QCOMPARE(ReadFile(m_path), before); // changed in memory only, until the save
    QVERIFY2(ini.Save(), qPrintable(ini.ErrorString()));
    QCOMPARE(ReadFile(m_path), after);
    QCOMPARE(IniFile(m_path).ReadString(section, key, QString()), QStringLiteral("640"));
}

void TestIniFile::writeCreatesFile()
{
    IniFile ini(m_path);
    QVERIFY(ini.WriteString(S, QStringLiteral("ExcludeExtensions"), QStringLiteral("jpg,写真")));
    QVERIFY(ini.WriteString(S, QStringLiteral("Width"), QStringLiteral("300")));
    QVERIFY(ini.WriteString(QStringLiteral("Other"), QStringLiteral("A"), QStringLiteral("1")));
    // Height is written after [Other] has been started, yet it must join the other [Settings]
    // keys. Its empty value is stored as "Height=" and does not remove or skip the key.
    QVERIFY(ini.WriteString(S, QStringLiteral("Height"), QStringLiteral("")));
    QVERIFY(!QFileInfo::exists(m_path));
    QVERIFY(ini.Save());
    // UTF-8 without byte-order mark, LF line ends, keys in the order they were written.
    QCOMPARE(ReadFile(m_path), QByteArray("[Settings]\nExcludeExtensions=jpg,写真\nWidth=300\nHeight=\n\n[Other]\nA=1\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"settings.ini"}); // no temporary file left behind
}

void TestIniFile::utf16FileStaysUtf16()
{
    // With a UTF-16 file, lines must be found and added in 16-bit units. A single line written as
    // UTF-8 would make the rest of the file unreadable.
    QVERIFY(WriteFile(m_path, Utf16LeFile(QStringLiteral("[Other]\r\nA=あ\r\n\r\n[Settings]\r\nWidth=300\r\n"))));
    IniFile ini(m_path);
    QCOMPARE(ini.ReadString(QStringLiteral("Other"), QStringLiteral("A"), QString()), QStringLiteral("あ"));
    QVERIFY(ini.WriteString(S, QStringLiteral("Width"), QStringLiteral("640")));
    QVERIFY(ini.WriteString(S, QStringLiteral("ExcludeExtensions"), QStringLiteral("jpg,写真")));
    // This character lies outside the BMP, so it takes two UTF-16 units in the file, and both must
    // be written.
    QVERIFY(ini.WriteString(QStringLiteral("New"), QStringLiteral("B"), QStringLiteral("\U0001F600")));
    QVERIFY(ini.Save());
    QCOMPARE(ReadFile(m_path),
             Utf16LeFile(QStringLiteral("[Other]\r\nA=あ\r\n\r\n[Settings]\r\nWidth=640\r\nExcludeExtensions=jpg,写真\r\n"
                                    "\r\n[New]\r\nB=\U0001F600\r\n")));
    QCOMPARE(IniFile(m_path).ReadString(S, QStringLiteral("ExcludeExtensions"), QString()), QStringLiteral("jpg,写真"));

    // A file that holds only the byte-order mark is UTF-16 too.
    QVERIFY(WriteFile(m_path, QByteArray("\xFF\xFE", 2)));
    IniFile markOnly(m_path);
    QVERIFY(markOnly.WriteString(S, QStringLiteral("Width"), QStringLiteral("1")));
    QVERIFY(markOnly.Save());
    // There is no earlier line whose ending could be copied, so LF is used as in a new file, here
    // in 16-bit form.
    QCOMPARE(ReadFile(m_path), Utf16LeFile(QStringLiteral("[Settings]\nWidth=1\n")));
}

void TestIniFile::lineBreaksAreRefused_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Stored as it is, this value would end its own line and begin a section named Other at the
    // next read. One setting could then alter the structure of the file.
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
    IniFile ini(m_path);
    QVERIFY(!ini.WriteString(section, key, value));
    QVERIFY(ini.ErrorString().contains(QLatin1String("line break")));
    // A refused write leaves nothing pending and does not spoil the object: Save still succeeds
    // and the file keeps its old bytes.
    QVERIFY(ini.Save()); // what was refused never reaches the file
    QCOMPARE(ReadFile(m_path), before);
}

void TestIniFile::writeReplacesTheFileWhole()
{
    // A second name for the old file still shows the old bytes: the write made a new file
    // and renamed it into place rather than rewriting the old one where it lies.
    const QByteArray before("[Settings]\nWidth=300\n");
    QVERIFY(WriteFile(m_path, before));
    const QString second = m_dir->filePath(QStringLiteral("second-name"));
    // A hard link is a second name for the same inode. Rewriting in place would change what both
    // names show, whereas a rename moves only m_path to the new inode.
    QCOMPARE(::link(QFile::encodeName(m_path).constData(), QFile::encodeName(second).constData()), 0);
    IniFile ini(m_path);
    QVERIFY(ini.WriteString(S, QStringLiteral("Width"), QStringLiteral("640")));
    QVERIFY(ini.Save());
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
    IniFile ini(m_path);
    QCOMPARE(ini.ReadString(S, QStringLiteral("Width"), QString()), QStringLiteral("300")); // read through the link
    QVERIFY(ini.WriteString(S, QStringLiteral("Width"), QStringLiteral("640")));
    QVERIFY(ini.Save());
    // Renaming a new file onto m_path itself would replace the link with a regular file and leave
    // the target with its old value. The replacement therefore has to happen at the link's target.
    QVERIFY(QFileInfo(m_path).isSymLink());
    QCOMPARE(ReadFile(target), QByteArray("[Settings]\nWidth=640\n"));
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
    // The mask removes the file type bits and leaves the permission bits. They must still be 0600
    // after the save, so that a file private to its owner does not become readable by others.
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
}

void TestIniFile::unwritableFolderAndFileLeaveFileUnchanged()
{
    const QByteArray before("[Settings]\nWidth=300\n");
    QVERIFY(WriteFile(m_path, before));
    // Both have to be frozen. With the folder alone frozen, a save could still rewrite the file
    // where it lies, which is what folderTheUserCannotWrite expects. The immutable flag also holds
    // against root, which mode bits do not.
    Immutable frozenFile(m_path);
    Immutable frozen(m_dir->path());
    if (!frozen.isSet() || !frozenFile.isSet())
        QSKIP("this file system does not make files and folders immutable");
    IniFile ini(m_path);
    QVERIFY(ini.WriteString(S, QStringLiteral("Width"), QStringLiteral("640")));
    QVERIFY(!ini.Save());
    QCOMPARE(ini.ErrorString(), SystemErrorText(EPERM));
    QCOMPARE(ReadFile(m_path), before);
    QCOMPARE(IniFile(m_path).ReadString(S, QStringLiteral("Width"), QString()), QStringLiteral("300"));
    QCOMPARE(Entries(m_dir->path()), QStringList{"settings.ini"});
}

void TestIniFile::pathThroughARegularFile()
{
    // A regular file where the folder should be: nothing can be created, root or not.
    QVERIFY(WriteFile(m_dir->filePath(QStringLiteral("file")), "x"));
    IniFile ini(m_dir->filePath(QStringLiteral("file/settings.ini")));
    // Loading reports nothing by itself: the read just gives the default, and the reason comes out
    // only when Save fails.
    QCOMPARE(ini.ReadString(S, QStringLiteral("Width"), QStringLiteral("300")), QStringLiteral("300"));
    QVERIFY(ini.WriteString(S, QStringLiteral("Width"), QStringLiteral("640")));
    QVERIFY(!ini.Save());
    QCOMPARE(ini.ErrorString(), SystemErrorText(ENOTDIR));
    QCOMPARE(ReadFile(m_dir->filePath(QStringLiteral("file"))), QByteArray("x"));
}

void TestIniFile::folderInPlaceOfTheFile()
{
    // The folder is given content of its own, so the last check can show that the failed save
    // neither removed nor emptied it.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("settings.ini/inside")));
    IniFile ini(m_path);
    QCOMPARE(ini.ReadString(S, QStringLiteral("Width"), QStringLiteral("300")), QStringLiteral("300"));
    QVERIFY(ini.WriteString(S, QStringLiteral("Width"), QStringLiteral("640")));
    QVERIFY(!ini.Save());
    QCOMPARE(ini.ErrorString(), QStringLiteral("not a regular file"));
    QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("settings.ini/inside"))).isDir());
}

void TestIniFile::readOnceSavedOnce()
{
    QVERIFY(WriteFile(m_path, "[Settings]\nWidth=300\nHeight=200\n"));
    IniFile ini(m_path);
    // What the object read stays what it reads, whatever happens to the file meanwhile.
    QVERIFY(WriteFile(m_path, "[Settings]\nWidth=1\n"));
    QCOMPARE(ini.ReadString(S, QStringLiteral("Width"), QString()), QStringLiteral("300"));
    QCOMPARE(ini.ReadString(S, QStringLiteral("Height"), QString()), QStringLiteral("200"));
    QVERIFY(QFile::remove(m_path));
    QCOMPARE(ini.ReadString(S, QStringLiteral("Height"), QString()), QStringLiteral("200"));

    // Six changes, no write until the one save.
    QVERIFY(WriteFile(m_path, "[Settings]\nWidth=300\n"));
    IniFile changes(m_path);
    const struct stat before = Stat(m_path);
    // Width is already in the file and keeps its place at the top. The other five are new and
    // follow in the order of this list, as the expected bytes below show.
    for (const char* key : {"ExcludeExtensions", "DeleteSmallImage", "Width", "Height", "UseRecycleBin", "EnableLog"})
        QVERIFY(changes.WriteString(S, QLatin1String(key), QStringLiteral("7")));
    QCOMPARE(ReadFile(m_path), QByteArray("[Settings]\nWidth=300\n"));
    // An unchanged inode shows that none of the six calls put a new file in place, which equal
    // bytes alone would not prove.
    QCOMPARE(Stat(m_path).st_ino, before.st_ino);
    QVERIFY(changes.Save());
    QCOMPARE(ReadFile(m_path), QByteArray("[Settings]\nWidth=7\nExcludeExtensions=7\nDeleteSmallImage=7\nHeight=7\n"
                                          "UseRecycleBin=7\nEnableLog=7\n"));
}

void TestIniFile::places_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("outcome"); // Width as read; what the save gave

    QTest::newRow("regular file") << "regular" << "640; saved";
    // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero in the next
    // row never ends. The file type has to be known before any reading starts, and the child's
    // bounds turn a mistake into a failure instead of a hang.
    QTest::newRow("FIFO") << "fifo" << "300; failed: not a regular file";
    QTest::newRow("link to /dev/zero") << "zero" << "300; failed: not a regular file";
    QTest::newRow("folder") << "folder" << "300; failed: not a regular file";
    QTest::newRow("socket") << "socket" << "300; failed: not a regular file";
    // Never made at a link's target: who set the link may not mean that place.
    QTest::newRow("dangling link") << "dangling" << "300; failed: symbolic link to a missing file";
    // A link to settings kept elsewhere (a dotfile manager) is followed, for reading and writing.
    QTest::newRow("link to an outside file") << "outside" << "640; saved";
    QTest::newRow("link to a link to an outside file") << "link to link" << "640; saved";
    // Renaming a new file over this one needs only a writable folder, and root may write it in any
    // case. The refusal must come from looking at the file's mode, not from a failing system call.
    QTest::newRow("read-only file") << "read-only" << "640; failed: read-only file";
    QTest::newRow("immutable file") << "immutable" << "640; failed: " + SystemErrorText(EPERM);
    // The limit itself is still allowed. 640 and 800 are equally long, so the saved file is
    // exactly at the limit again and the final read accepts it.
    QTest::newRow("exactly 1 MiB") << "1 MiB" << "640; saved";
    QTest::newRow("1 MiB and one byte") << "1 MiB + 1" << "300; failed: larger than 1 MiB, not a settings file";
    QTest::newRow("100 MB") << "100 MB" << "300; failed: larger than 1 MiB, not a settings file";
}

// What stands at settings.ini's place: nothing hangs, nothing is read without end, nothing
// but the settings file (or the file a link to it names) changes.
void TestIniFile::places()
{
    QFETCH(QString, place);
    QFETCH(QString, outcome);

    const QByteArray settings("[Settings]\nWidth=640\n");
    const QString outside = m_outside->filePath(QStringLiteral("outside.ini"));
    QVERIFY(WriteFile(outside, settings));
    Immutable immutable;
    // Whole comment lines are added while they fit, then semicolons fill the rest. For size 100:
    // the settings take 21 bytes, one 66-byte line makes 87, a second would make 153, so 13
    // semicolons follow. All padding is comment text, so Width stays the only key.
    auto padded = [&](qint64 size) { // a settings file of the given size, Width first
        QByteArray bytes = settings;
        const QByteArray line("; padding padding padding padding padding padding padding padding\n");
        bytes.reserve(size);
        while (bytes.size() + line.size() <= size)
            bytes += line;
        bytes += QByteArray(size - bytes.size(), ';');
        return bytes;
    };
    const PlaceMade made = MakePlace(place, m_path, settings, outside, immutable);
    if (made == PlaceMade::Unsupported)
        QSKIP("this file system does not make files immutable");
    QVERIFY(made == PlaceMade::Made);
    // The size rows get their content only after MakePlace has succeeded, because these writes
    // replace whatever it put at m_path.
    if (place == QLatin1String("1 MiB"))
        QVERIFY(WriteFile(m_path, padded(IniFile::MaxFileSize)));
    if (place == QLatin1String("1 MiB + 1"))
        QVERIFY(WriteFile(m_path, padded(IniFile::MaxFileSize + 1)));
    if (place == QLatin1String("100 MB"))
        QVERIFY(WriteFile(m_path, padded(100'000'000)));

    // In these two rows the save must land in the outside file. In all others, including the link
    // to /dev/zero and the dangling one, that file must stay untouched.
    const bool followed = place == QLatin1String("outside") || place == QLatin1String("link to link");
    const bool saved = outcome.endsWith(QLatin1String("saved"));
    // The state of both places and both folder listings is recorded before the child runs, because
    // the checks below compare against it.
    const QString placeBefore = DescribePlace(m_path);
    const QString outsideBefore = DescribePlace(outside);
    const QStringList outsideEntries = Entries(m_outside->path());
    const QStringList entries = Entries(m_dir->path());

    const ChildResult result = LoadAndSave(m_path);
    QVERIFY2(result.status == ChildResult::Returned, qPrintable(result.describe()));
    QCOMPARE(QString::fromUtf8(result.output), outcome);
    // Only a file saved directly at m_path may differ afterwards. With a followed link the change
    // is in the target, so m_path goes to the other branch and must still be the same link.
    if (saved && !followed) {
        QCOMPARE(IniFile(m_path).ReadString(S, QStringLiteral("Width"), QString()), QStringLiteral("800"));
    } else {
        QCOMPARE(DescribePlace(m_path), placeBefore); // a link stays the link it was
    }
    if (followed) {
        QCOMPARE(ReadFile(outside), QByteArray("[Settings]\nWidth=800\n"));
    } else {
        QCOMPARE(DescribePlace(outside), outsideBefore);
    }
    // For a followed link a temporary file would be made beside the target, so this folder is
    // checked for leftovers as well.
    QCOMPARE(Entries(m_outside->path()), outsideEntries);
    QCOMPARE(Entries(m_dir->path()), entries); // nothing made beside it either
}

// The folder takes no new file, the file itself is writable: it is rewritten where it lies
// and keeps its owner.
void TestIniFile::folderTheUserCannotWrite()
{
    QVERIFY(WriteFile(m_path, "; mine\n[Settings]\nWidth=640\nHeight=200\n"));
    // Mode 0666 lets nobody write the file although the folder takes no new entries from that
    // user. This leaves rewriting in place as the one way to save.
    QVERIFY(chmod(Path(m_path).constData(), 0666) == 0);
    // Root may write any folder: the save then runs as nobody, in root's folder.
    const bool asNobody = RunningAsRoot();
    if (!asNobody)
        QVERIFY(chmod(Path(m_dir->path()).constData(), 0555) == 0);
    const struct stat before = Stat(m_path);

    const ChildResult result = LoadAndSave(m_path, asNobody);
    // The mode is put back before the first check, because a failing check returns from the
    // function at once and the folder would then stay closed to cleanup and later steps.
    chmod(Path(m_dir->path()).constData(), 0755);
    QVERIFY2(result.status == ChildResult::Returned, qPrintable(result.describe()));
    QCOMPARE(result.output, QByteArray("640; saved"));
    QCOMPARE(ReadFile(m_path), QByteArray("; mine\n[Settings]\nWidth=800\nHeight=200\n"));
    const struct stat after = Stat(m_path);
    // The same inode proves that the old file was rewritten and not replaced. Owner and mode stay
    // with it for that reason.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(Entries(m_dir->path()), QStringList{"settings.ini"});

    // A shorter file is cut to its new length.
    QVERIFY(WriteFile(m_path, "[Settings]\nWidth=640      \n"));
    const ChildResult shorter = LoadAndSave(m_path, asNobody);
    QCOMPARE(shorter.output, QByteArray("640; saved"));
    QCOMPARE(ReadFile(m_path), QByteArray("[Settings]\nWidth=800\n"));
}

void TestIniFile::otherOwner_data()
{
    QTest::addColumn<QString>("fileOwner"); // "" for no file
    QTest::addColumn<QString>("folderOwner");
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<QString>("ownerAfter");
    QTest::addColumn<bool>("replaced"); // a new file renamed into place

    // A run through sudo must not take the user's settings away from the user.
    QTest::newRow("root saves the user's file") << "nobody" << "root" << false << "nobody" << true;
    QTest::newRow("root makes the file in the user's folder") << "" << "nobody" << false << "nobody" << true;
    // A user who may write root's file (mode 666) in the user's own folder: it stays root's.
    QTest::newRow("the user saves root's file") << "root" << "nobody" << true << "root" << false;
}

void TestIniFile::otherOwner()
{
    QFETCH(QString, fileOwner);
    QFETCH(QString, folderOwner);
    QFETCH(bool, asNobody);
    QFETCH(QString, ownerAfter);
    QFETCH(bool, replaced);
    if (!RunningAsRoot())
        QSKIP("files of another owner need root to set up");

    // Every name but "nobody" gives 0, which is root. That covers the empty fileOwner too, but no
    // file is made or chowned in that row.
    auto uidOf = [](const QString& who) { return who == QLatin1String("nobody") ? NobodyUid() : 0u; };
    auto gidOf = [](const QString& who) { return who == QLatin1String("nobody") ? NobodyGid() : 0u; };
    QVERIFY(chown(Path(m_dir->path()).constData(), uidOf(folderOwner), gidOf(folderOwner)) == 0);
    if (!fileOwner.isEmpty()) {
        QVERIFY(WriteFile(m_path, "[Settings]\nWidth=640\n"));
        QVERIFY(chown(Path(m_path).constData(), uidOf(fileOwner), gidOf(fileOwner)) == 0);
        // The two modes differ on purpose: 0666 is what allows nobody to write root's file, and
        // 0640 is an uncommon mode that a replacement must take over from the old file.
        QVERIFY(chmod(Path(m_path).constData(), fileOwner == QLatin1String("root") ? 0666 : 0640) == 0);
    }
    const struct stat before = Stat(m_path);

    const ChildResult result = LoadAndSave(m_path, asNobody);
    QVERIFY2(result.status == ChildResult::Returned, qPrintable(result.describe()));
    QCOMPARE(result.output, fileOwner.isEmpty() ? QByteArray("300; saved") : QByteArray("640; saved"));
    QCOMPARE(ReadFile(m_path), QByteArray("[Settings]\nWidth=800\n"));
    const struct stat after = Stat(m_path);
    QCOMPARE(after.st_uid, uidOf(ownerAfter));
    QCOMPARE(after.st_gid, gidOf(ownerAfter));
    // Without a file beforehand there is no mode or inode to compare with, so the replaced column
    // has no effect in that row.
    if (!fileOwner.isEmpty()) {
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_ino != before.st_ino, replaced);
    }
    QCOMPARE(Entries(m_dir->path()), QStringList{"settings.ini"});
}

void TestIniFile::failedSaveLeavesTheFileAsItWas_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("folderWritable");

    // Each row leads to a different way of saving: an existing file in a writable folder is
    // replaced, in a closed folder it is rewritten, and a missing file is created. Each must undo
    // its own half-done work.
    QTest::newRow("a new file renamed over it") << true << true;
    QTest::newRow("rewritten where it lies") << true << false;
    QTest::newRow("new file") << false << true;
}

// A file-size limit stands for a full disk: the write fails part of the way.
void TestIniFile::failedSaveLeavesTheFileAsItWas()
{
    QFETCH(bool, exists);
    QFETCH(bool, folderWritable);

    if (exists) {
        QVERIFY(WriteFile(m_path, "[Settings]\nWidth=640\n"));
        QVERIFY(chmod(Path(m_path).constData(), 0666) == 0);
    }
    // Mode bits don't hold root back, so a closed folder is had in one of two ways: as root the
    // child becomes nobody, otherwise the folder loses its write permission for the user running
    // the test.
    const bool asNobody = !folderWritable && RunningAsRoot();
    if (!folderWritable && !asNobody)
        QVERIFY(chmod(Path(m_dir->path()).constData(), 0555) == 0);
    const QString before = DescribePlace(m_path, false); // a rewrite put back still counts as a write

    // The text to be saved, [Settings] and Width=800 with their line ends, is 21 bytes long. A
    // limit of 10 lets the write begin and then fails it before the end. Reading is not affected,
    // so the outcome still starts with 640 where a file exists.
    const ChildResult result = LoadAndSave(m_path, asNobody, 10);
    chmod(Path(m_dir->path()).constData(), 0755);
    QVERIFY2(result.status == ChildResult::Returned, qPrintable(result.describe()));
    QCOMPARE(QString::fromUtf8(result.output), (exists ? "640; failed: " : "300; failed: ") + SystemErrorText(EFBIG));
    QCOMPARE(DescribePlace(m_path, false), before);
    // A half-written temporary file or a partly created settings.ini would appear here. In the row
    // without a file the folder must be empty again.
    QCOMPARE(Entries(m_dir->path()), exists ? QStringList{"settings.ini"} : QStringList());
}

// Provides a main with a QCoreApplication, so the tests run without a display. The .moc include
// after it is needed because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
