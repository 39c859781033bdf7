// marrowgate-cli as a user runs it: the built program copied into a temporary program
// folder (its settings.ini, log and undo record beside it), started with no display and
// no terminal, on trees made here.

#include "WindowFixture.h"

#include "core/TextFunctions.h"
#include "engine/TrashUndo.h"
#include "engine/UndoHistory.h"
#include "platform/RegularFile.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QtTest>

#include "TrashCli.h"

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The built marrowgate-cli in a program folder of its own, with its own trash home and
// runtime folder; English unless told otherwise.
struct CliCopy {
    // Removed with everything in it when the CliCopy goes, so the log, the undo records and the
    // trash must be read while the object lives.
    QTemporaryDir dir;
    // Goes into LANG by environment(), so it must be set before the run it is meant for. C.UTF-8
    // asks for no particular language but keeps file names and output in UTF-8.
    QString language = QStringLiteral("C.UTF-8");

    // A failed QVERIFY here returns from the constructor alone: the failure is recorded, yet the
    // test that made the object goes on with a half-made program folder. The same holds for the
    // checks in start(), settings() and the tree makers below.
    CliCopy()
    {
        QVERIFY(QFile::copy(QStringLiteral(MARROWGATE_CLI), program()));
        QVERIFY(QFile::copy(BuiltEnglishModule(), dir.filePath(QStringLiteral("MRGT.ENU"))));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("data"))));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("run"))));
        // The XDG base directory rules want the runtime folder open to its owner and to nobody
        // else (mode 0700), and Qt warns about one that is not. mkpath() follows the umask, so the
        // mode is set here by hand.
        QFile::setPermissions(dir.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString program() const { return dir.filePath(QStringLiteral("marrowgate-cli")); }
    QString file(const QString& name) const { return dir.filePath(name); }
    QString dataHome() const { return dir.filePath(QStringLiteral("data")); }

    // No display, no terminal: as under cron or on a server.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Whatever the machine running the tests has set must not leak in: the two display
        // variables and QT_QPA_PLATFORM would offer a window system, and LC_ALL, LC_MESSAGES and
        // LANGUAGE would each win over the LANG set next.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("LANG"), language);
        // Puts the home trash at data/Trash inside the program folder, where trashed() looks, so a
        // run never adds to the trash of the person running the tests.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
        return environment;
    }

    // Sets just the environment and standard input, so a caller may prepare the process first with
    // an output file or a child modifier, as the full-disk, broken-pipe and open-file-limit tests
    // do. The null device as input means that nobody can answer a question.
    void start(QProcess& process, const QStringList& arguments) const
    {
        process.setProcessEnvironment(environment());
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(program(), arguments);
        QVERIFY(process.waitForStarted());
    }

    struct Result {
        // Stays -1 when the program crashed or did not end in time. No row expects that code, so
        // comparing it with an expected exit code fails the test.
        int code = -1;
        QByteArray out;
        QByteArray err;
    };

    // Runs the program to its end and collects both streams. QProcess keeps reading them while it
    // waits, so long output does not block the child. After two minutes, or after a crash, the
    // untouched Result comes back with code -1 and empty output; a child still running is killed
    // when the QProcess is destroyed.
    Result run(const QStringList& arguments) const
    {
        QProcess process;
        Result result;
        start(process, arguments);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
            return result;
        result.code = process.exitCode();
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    // Writes the whole settings file, section header included, so it must come before the run that
    // should see it. Without this call the program folder has no settings.ini and the program's
    // own defaults apply.
    void settings(const QByteArray& text) const { QVERIFY(WriteFile(file(QStringLiteral("settings.ini")), text)); }

    // The texts of the log file's lines, without their timestamps.
    QStringList logLines() const { return LogLines(file(QStringLiteral("mrgt_log.txt"))); }
    // The records of trash runs, and the newest that can be undone.
    QString records() const { return file(QStringLiteral("mrgt_undo")); }
    // Empty when no run is left to undo.
    QString lastRecord() const
    {
        const std::optional<RecordedRun> last = UndoHistory::Last(records(), QString());
        return last ? last->path : QString();
    }
    // Counts what lies directly in the trash's files folder. A trash that was never made gives an
    // empty list, so a permanent run compares equal to 0 without a special case. Names that begin
    // with a dot are not listed.
    QStringList trashed() const
    {
        return QDir(dataHome() + QStringLiteral("/Trash/files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    // Static, so that the log written by the window's program folder can be cut the same way and
    // compared with this one.
    static QStringList LogLines(const QString& path)
    {
        QString text = QString::fromUtf8(ReadFile(path));
        // A byte order mark still in front would push the first line one character to the right,
        // and the cut below would leave a stray space before its text.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        QStringList lines;
        // Lines end in CR LF, and a lone line feed would stay inside its line. The stamp takes 10
        // characters of date, a space, 8 of time and a space, 20 in all; a line shorter than that
        // comes out empty.
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            lines.append(line.mid(20)); // without "yyyy-mm-dd hh:nn:ss "
        return lines;
    }
};

// Bytes that are no UTF-8 turn into replacement characters, which is good enough for messages.
// Where the exact bytes of a name matter, listsFiles() compares the QByteArray itself.
QString Text(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes);
}

// The small tree of most tests: two texts, a document, a photo, a log, two images of
// known sizes, and a folder that ends up empty.
void MakeTree(const QString& root)
{
    // FullTree lists exactly what is made here, and the numbers in the tests follow from it: 8
    // files in 2 folders, 5 of them neither jpg nor png. A file added, renamed or resized here
    // changes those expectations too.
    QVERIFY(QDir().mkpath(root + QStringLiteral("/sub")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/only")));
    // The lengths are counted by jsonShape(): 4 and 2 bytes of txt, 8 of doc, 1 each of log and
    // tmp, 16 together.
    QVERIFY(WriteFile(root + QStringLiteral("/a.txt"), "aaaa"));
    QVERIFY(WriteFile(root + QStringLiteral("/b.doc"), "bbbbbbbb"));
    // Plain text under an image's name: no dimensions can be read from it, so the small-image rows
    // expect it to stay whatever limits they give.
    QVERIFY(WriteFile(root + QStringLiteral("/c.jpg"), "not really a photo"));
    QVERIFY(WriteFile(root + QStringLiteral("/sub/d.txt"), "dd"));
    QVERIFY(WriteFile(root + QStringLiteral("/sub/e.log"), "e"));
    QVERIFY(WriteFile(root + QStringLiteral("/only/f.tmp"), "f"));
    // At 40x30 this one falls under the 100x100 limit used below, while the 400x300 one made next
    // does not.
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::red);
    QVERIFY(small.save(root + QStringLiteral("/sub/small.png")));
    QImage big(400, 300, QImage::Format_RGB32);
    big.fill(Qt::blue);
    QVERIFY(big.save(root + QStringLiteral("/big.png")));
}

// What TreeEntries() gives for an untouched MakeTree(): paths relative to the root, folders ending
// in a slash, in sorted order ("b.doc" before "big.png", as the dot sorts before the letter). The
// lists are compared entry by entry, so the order counts.
const QStringList FullTree = {QStringLiteral("a.txt"),     QStringLiteral("b.doc"),        QStringLiteral("big.png"),
                              QStringLiteral("c.jpg"),     QStringLiteral("only/"),        QStringLiteral("only/f.tmp"),
                              QStringLiteral("sub/"),      QStringLiteral("sub/d.txt"),    QStringLiteral("sub/e.log"),
                              QStringLiteral("sub/small.png")};

// Printed both by --undo and by --history when no run is left; the tests trim the output before
// comparing.
const QString UndoNothing = QStringLiteral("There is no move to the trash to undo.");

// Leaves out folders, which the program's counts of removed files do not include. FullTree has 10
// entries, 2 of them folders, and gives 8.
int Files(const QStringList& entries)
{
    return int(std::count_if(entries.cbegin(), entries.cend(), [](const QString& entry) { return !entry.endsWith(QLatin1Char('/')); }));
}

// Columns a line takes on a terminal: East Asian wide characters take two.
int Columns(const QString& line)
{
    // Works on UTF-16 units, so a character outside the basic plane counts one for each of its two
    // surrogates, 2 in all. "使い方: " takes 3 x 2 + 2 = 8 columns.
    int columns = 0;
    for (const QChar ch : line) {
        const ushort c = ch.unicode();
        // The range from FF00 ends at FF60 because the half-width katakana that follow take a
        // single column.
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
            || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
            || (c >= 0xFFE0 && c <= 0xFFE6);
        columns += wide ? 2 : 1;
    }
    return columns;
}

} // namespace

// Qt Test calls the private slots in the order declared here. A slot whose name ends in _data
// fills a table, and the slot of the same name without the ending runs once for each row. Each
// test makes its own CliCopy and its own tree, so no test depends on what another left behind and
// they can be run singly.
class TestCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void optionSets_data();
    void optionSets();
    void undoPutsBackTheLastTrashRun();
    void exitCodes_data();
    void exitCodes();
    void failedFileGivesOne();
    void jsonShape();
    void jsonOfADryRunHasNoResult();
    void previewWarnsOfValuableKinds();
    void namesTheChosenFolderThatGoes();
    void listsFiles_data();
    void listsFiles();
    void noTerminalRefusesUnlessYes();
    void terminalIsAsked_data();
    void terminalIsAsked();
    void interruptKeepsLogAndUndoRecord_data();
    void interruptKeepsLogAndUndoRecord();
    void sameRunAsTheWindow();
    void killedRunLeavesRecordAndLog();
    void twoProgramsAtOnceLoseNothing();
    void heldRecordIsRefused();
    void unwritableRecordFailsTheRun();
    void historyListsUndoableRuns();
    void helpFitsEightyColumns_data();
    void helpFitsEightyColumns();
    void languageFollowsTheLocale();
    void runsWithoutWindowSystem();
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void brokenPipeStopsTheRun();
    void moreFoldersThanDescriptors();
    void namesCannotDriveTheTerminal();
};

// Each row gives the text of settings.ini (empty for no such file), the options, what is left of
// the tree, how many entries the trash holds afterwards, and whether a log was written.
void TestCli::optionSets_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("inTrash");
    QTest::addColumn<bool>("logged");

    // What a run leaves when it keeps jpg and png: sub/ stays for the sake of small.png, while
    // only/ goes because its one file went. The 5 files that go are a.txt, b.doc, d.txt, e.log and
    // f.tmp.
    const QStringList keptByDefault = {QStringLiteral("big.png"), QStringLiteral("c.jpg"), QStringLiteral("sub/"),
                                       QStringLiteral("sub/small.png")};
    // -y takes the place of an answer but does not weaken -n: nothing moves, and no log file is
    // made either.
    QTest::newRow("dry run changes nothing") << QByteArray() << QStringList{"-n", "-y"} << FullTree << 0 << false;
    QTest::newRow("dry run, even permanent") << QByteArray() << QStringList{"--dry-run", "-p", "-y"} << FullTree << 0 << false;
    // With no settings.ini in the folder this row shows the defaults: jpg and png are kept, files
    // go to the trash, and the run is logged.
    QTest::newRow("settings' keep list, trash") << QByteArray() << QStringList{"-y"} << keptByDefault << 5 << true;
    // -k replaces the default list rather than adding to it, so c.jpg and both png images go here.
    // sub/ stays because it still holds d.txt and e.log.
    QTest::newRow("keep list given")
        << QByteArray() << QStringList{"-y", "-p", "-k", "txt,log"}
        << QStringList{"a.txt", "sub/", "sub/d.txt", "sub/e.log"} << 0 << true;
    QTest::newRow("keep list after =, grouped short options")
        << QByteArray() << QStringList{"-yp", "--keep=doc"} << QStringList{"b.doc"} << 0 << true;
    // ExcludeExtensions is the keep list and UseRecycleBin=0 means a permanent removal without -p,
    // hence no entry in the trash. only/ stays this time, as f.tmp is kept.
    QTest::newRow("settings' keep list and mode")
        << QByteArray("[Settings]\nExcludeExtensions=doc,tmp\nUseRecycleBin=0\n") << QStringList{"-y"}
        << QStringList{"b.doc", "only/", "only/f.tmp"} << 0 << true;
    QTest::newRow("--trash over the settings' mode")
        << QByteArray("[Settings]\nUseRecycleBin=0\n") << QStringList{"-y", "--trash", "-k", "png,jpg"} << keptByDefault
        << 5 << true;
    // The size limit wins over the keep list: small.png goes although png is kept, and sub/ goes
    // after it, being empty then.
    QTest::newRow("small images given")
        << QByteArray() << QStringList{"-y", "-p", "-s", "100x100"}
        << QStringList{"big.png", "c.jpg"} << 0 << true;
    // One side under its limit is enough. big.png is 400x300: its width is below 500 though its
    // height is well above 10, and it goes, as does small.png. c.jpg has no readable size and
    // stays.
    QTest::newRow("small images from the settings")
        << QByteArray("[Settings]\nDeleteSmallImage=1\nWidth=500\nHeight=10\n") << QStringList{"-y", "-p"}
        << QStringList{"c.jpg"} << 0 << true;
    QTest::newRow("--no-log")
        << QByteArray() << QStringList{"-y", "-p", "--no-log"} << keptByDefault << 0 << false;
    QTest::newRow("log off in the settings")
        << QByteArray("[Settings]\nEnableLog=0\n") << QStringList{"-y", "-p"} << keptByDefault << 0 << false;
}

void TestCli::optionSets()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, left);
    QFETCH(int, inTrash);
    QFETCH(bool, logged);
    CliCopy cli;
    // The file is written just for the rows that have a text for it; the others test the program
    // with no settings file at all.
    if (!settings.isEmpty())
        cli.settings(settings);
    QTemporaryDir tree;
    MakeTree(tree.path());

    // The folder is appended to the fetched list itself, so from here on arguments holds the
    // options followed by the path.
    const CliCopy::Result result = cli.run(arguments << tree.path());
    QVERIFY2(result.code == 0, qPrintable(Text(result.err)));
    QCOMPARE(TreeEntries(tree.path()), left);
    // Each moved file is one entry of its own. Emptied folders are removed and not moved, which is
    // why 5 files from three folders give 5 entries.
    QCOMPARE(cli.trashed().size(), inTrash);
    QCOMPARE(QFileInfo::exists(cli.file(QStringLiteral("mrgt_log.txt"))), logged);
    if (logged)
        QVERIFY(cli.logLines().contains(QStringLiteral("Starting processing folder: ") + tree.path()));
    // The run is told in the confirmation's words, then counted.
    QVERIFY2(Text(result.out).contains(QStringLiteral("Extensions to keep: ")), result.out.constData());
    // A trash run's files were moved, and the counts say so.
    const QString removed = inTrash > 0 ? QStringLiteral("Moved to the trash: %1, failed: 0, skipped: 0")
                                        : QStringLiteral("Removed: %1, failed: 0, skipped: 0");
    // A dry run removes nothing and so has no such line. For the row that keeps txt and log, left
    // has 4 entries of which 3 are files, and the text looked for is "Removed: 5, failed: 0,
    // skipped: 0".
    if (!arguments.contains(QStringLiteral("-n")) && !arguments.contains(QStringLiteral("--dry-run")))
        QVERIFY2(Text(result.out).contains(removed.arg(Files(FullTree) - Files(left))), result.out.constData());
}

// Walks one record through its life: made by a trash run, counted by a dry undo, left alone by an
// unconfirmed one, used up by a confirmed one, and then gone.
void TestCli::undoPutsBackTheLastTrashRun()
{
    CliCopy cli;
    QTemporaryDir tree;
    MakeTree(tree.path());
    QCOMPARE(cli.run({"-y", "--trash", "-k", "jpg", tree.path()}).code, 0);
    QCOMPARE(TreeEntries(tree.path()), QStringList{"c.jpg"});

    // A dry undo needs no --yes, since it just counts: 8 files less the c.jpg that was kept make
    // 7. The record must survive it for the real undo further down.
    CliCopy::Result result = cli.run({"--undo", "-n"});
    QCOMPARE(result.code, 0);
    QVERIFY2(Text(result.out).contains(QStringLiteral("7 files that the last trash run moved can be put back.")),
             result.out.constData());
    QCOMPARE(TreeEntries(tree.path()), QStringList{"c.jpg"});

    // Without a terminal the undo is asked for with --yes too.
    QCOMPARE(cli.run({"--undo"}).code, 3);
    result = cli.run({"--undo", "-y"});
    QVERIFY2(result.code == 0, result.err.constData());
    // FullTree includes only/ and sub/, which the cleanup had removed: the undo makes the folders
    // again as well as putting the files back.
    QCOMPARE(TreeEntries(tree.path()), FullTree);
    QVERIFY(cli.trashed().isEmpty());
    QVERIFY(cli.logLines().contains(QStringLiteral("Restored: ") + tree.filePath(QStringLiteral("sub/small.png"))));

    // Spent: nothing more to put back.
    result = cli.run({"--undo", "-y"});
    // Having nothing to undo is no error: the message goes to standard output and the exit code is
    // 0.
    QCOMPARE(result.code, 0);
    QCOMPARE(Text(result.out).trimmed(), UndoNothing);
    QCOMPARE(TreeEntries(tree.path()), FullTree);
}

// In these rows 2 stands for a command line that cannot be understood, 3 for a folder or a run
// that is refused, and 1 for an undo whose run is not found. The message is a fragment to look for
// on standard error; an empty one is not checked.
void TestCli::exitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    // "TREE" stands for the test's tree.
    QTest::newRow("done") << QStringList{"-y", "-p", "TREE"} << 0 << QString();
    // There is no -y here and no terminal, and still the code is 0: all six extensions of the tree
    // are kept, so there is nothing to confirm.
    QTest::newRow("nothing to do") << QStringList{"-p", "-k", "txt,doc,jpg,png,log,tmp", "TREE"} << 0 << QString();
    QTest::newRow("unknown option") << QStringList{"--force", "TREE"} << 2 << QStringLiteral("unknown option: --force");
    // In a group of short options each letter is judged by itself: y is accepted and the message
    // names -x alone.
    QTest::newRow("unknown short option") << QStringList{"-yx", "TREE"} << 2 << QStringLiteral("unknown option: -x");
    QTest::newRow("no folder") << QStringList{"-y"} << 2 << QStringLiteral("no folder given");
    QTest::newRow("keep without its list") << QStringList{"TREE", "-k"} << 2 << QStringLiteral("option -k needs a value");
    QTest::newRow("both modes") << QStringList{"-p", "--trash", "TREE"} << 2
                                << QStringLiteral("--permanent and --trash cannot go together");
    QTest::newRow("bad size") << QStringList{"-s", "300", "TREE"} << 2 << QStringLiteral("not a size in pixels");
    // A side of 0 is refused as a bad size; it does not mean "no limit on this side".
    QTest::newRow("zero size") << QStringList{"-s", "0x300", "TREE"} << 2 << QStringLiteral("not a size in pixels");
    QTest::newRow("value on a flag") << QStringList{"--yes=no", "TREE"} << 2 << QStringLiteral("takes no value");
    QTest::newRow("undo with two runs") << QStringList{"--undo", "1", "TREE"} << 2
                                        << QStringLiteral("--undo takes one run at most");
    // -y is not taken for the value of --undo, but the path after it is taken as the run to undo.
    // The line is well formed, so the failed search gives 1 and not the 2 of a usage error.
    QTest::newRow("undo of no such run") << QStringList{"--undo", "-y", "TREE"} << 1 << QStringLiteral("There is no run ");
    QTest::newRow("missing folder") << QStringList{"-y", "-p", "TREE/none"} << 3 << QStringLiteral("does not exist");
    QTest::newRow("a file") << QStringList{"-y", "-p", "TREE/a.txt"} << 3 << QStringLiteral("is not a folder");
    // Each "/." names the same folder again, so the path still means the tree, but 2100 of them
    // add 4200 characters, more than the 4096 that Linux allows in a path. Opening it fails with
    // that error, which must not be reported as a missing folder.
    QTest::newRow("a folder that cannot be opened")
        << QStringList{"-y", "-p", "TREE" + QStringLiteral("/.").repeated(2100)} << 3
        << QStringLiteral("cannot be opened (File name too long)");
    // Refused even as a dry run. The -n also means that nothing could go from the root if the
    // refusal ever failed.
    QTest::newRow("the root folder") << QStringList{"-n", "/"} << 3 << QStringLiteral("cannot be cleaned");
    QTest::newRow("no confirmation") << QStringList{"-p", "TREE"} << 3 << QStringLiteral("no terminal");
}

void TestCli::exitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    CliCopy cli;
    QTemporaryDir tree;
    MakeTree(tree.path());
    // Replaces the word inside longer arguments too, so "TREE/none" and the path with the many
    // dots get the real folder in front.
    arguments.replaceInStrings(QStringLiteral("TREE"), tree.path());

    const CliCopy::Result result = cli.run(arguments);
    QCOMPARE(result.code, code);
    if (!message.isEmpty())
        QVERIFY2(Text(result.err).contains(message), result.err.constData());
    // Errors in the command line itself also point the user to --help.
    if (code == 2)
        QVERIFY2(Text(result.err).contains(QStringLiteral("--help")), result.err.constData());
    // Whatever the reason for a code other than 0 in these rows, the tree must be exactly as it
    // was made.
    if (code != 0)
        QCOMPARE(TreeEntries(tree.path()), FullTree);
}

// One file that cannot be removed does not stop the run: the others still go, the file is listed
// with its reason, and the exit code turns from 0 to 1.
void TestCli::failedFileGivesOne()
{
    CliCopy cli;
    QTemporaryDir tree;
    MakeTree(tree.path());
    Immutable stuck;
    // The flag needs support from the file system and a privilege that an ordinary user lacks, so
    // in many places this test is skipped.
    if (!stuck.Set(tree.filePath(QStringLiteral("b.doc"))))
        QSKIP("this file system cannot make a file immutable");
    const CliCopy::Result result = cli.run({"-y", "-p", "--json", tree.path()});
    // Comes before the checks, any of which may return from the test: an immutable file cannot be
    // deleted, and the temporary folder could not be cleared with it inside.
    stuck.Release();
    QCOMPARE(result.code, 1);
    QVERIFY(TreeEntries(tree.path()).contains(QStringLiteral("b.doc")));
    QVERIFY(!TreeEntries(tree.path()).contains(QStringLiteral("a.txt")));
    const QJsonObject json = QJsonDocument::fromJson(result.out).object();
    const QJsonObject run = json.value(QStringLiteral("result")).toObject();
    QCOMPARE(run.value(QStringLiteral("failed")).toInt(), 1);
    QCOMPARE(run.value(QStringLiteral("removed")).toInt(), 4); // a.txt, sub/d.txt, sub/e.log, only/f.tmp
    const QJsonArray problems = run.value(QStringLiteral("problems")).toArray();
    QCOMPARE(problems.size(), 1);
    QVERIFY2(problems.at(0).toString().startsWith(tree.filePath(QStringLiteral("b.doc")) + QStringLiteral(": ")),
             qPrintable(problems.at(0).toString()));
    QCOMPARE(json.value(QStringLiteral("exitCode")).toInt(), 1);
}

// Checks the object member by member on a run in which one folder is cleaned and another refused,
// so that the preview, the refusals and the result all have something to say.
void TestCli::jsonShape()
{
    CliCopy cli;
    QTemporaryDir tree;
    MakeTree(tree.path());
    // Measured now because the run removes the image, and not written as a number because the size
    // depends on the PNG encoder.
    const qint64 smallBytes = QFileInfo(tree.filePath(QStringLiteral("sub/small.png"))).size();
    const CliCopy::Result result = cli.run({"--json", "-y", "-p", "-k", "jpg,png", "-s", "100x100", tree.path(), "/nowhere"});
    QCOMPARE(result.code, 3); // /nowhere is refused; the tree is cleaned all the same

    // Standard output holds the one object and nothing else.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(result.out, &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString() + "\n" + Text(result.out)));
    QVERIFY(document.isObject());
    const QJsonObject json = document.object();
    QCOMPARE(json.value(QStringLiteral("action")).toString(), QStringLiteral("clean"));
    QCOMPARE(json.value(QStringLiteral("exitCode")).toInt(), 3);
    QCOMPARE(json.value(QStringLiteral("confirmed")).toBool(), true);

    const QJsonObject options = json.value(QStringLiteral("options")).toObject();
    QCOMPARE(options.value(QStringLiteral("keep")).toString(), QStringLiteral("jpg,png"));
    QCOMPARE(options.value(QStringLiteral("mode")).toString(), QStringLiteral("permanent"));
    QCOMPARE(options.value(QStringLiteral("smallImages")).toObject().value(QStringLiteral("width")).toInt(), 100);
    QCOMPARE(options.value(QStringLiteral("dryRun")).toBool(), false);
    QCOMPARE(options.value(QStringLiteral("logFile")).toString(), cli.file(QStringLiteral("mrgt_log.txt")));

    const QJsonArray refused = json.value(QStringLiteral("refused")).toArray();
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.at(0).toObject().value(QStringLiteral("path")).toString(), QStringLiteral("/nowhere"));
    QCOMPARE(refused.at(0).toObject().value(QStringLiteral("reason")).toString(), QStringLiteral("missing"));

    const QJsonObject preview = json.value(QStringLiteral("preview")).toObject();
    const QJsonArray folders = preview.value(QStringLiteral("folders")).toArray();
    QCOMPARE(folders.size(), 1);
    const QJsonObject folder = folders.at(0).toObject();
    QCOMPARE(folder.value(QStringLiteral("path")).toString(), tree.path());
    // Of the 8 files, 5 go by their extension and small.png by its size, which makes 6; big.png
    // and c.jpg stay. The 2 empty folders are sub and only.
    QCOMPARE(folder.value(QStringLiteral("files")).toInt(), 8);
    QCOMPARE(folder.value(QStringLiteral("goes")).toInt(), 6);
    QCOMPARE(folder.value(QStringLiteral("stays")).toInt(), 2);
    QCOMPARE(folder.value(QStringLiteral("smallImages")).toInt(), 1);
    QCOMPARE(folder.value(QStringLiteral("emptyFolders")).toInt(), 2);
    QCOMPARE(folder.value(QStringLiteral("skipped")).toBool(), false);
    // Compared as a QJsonValue, since toBool() would turn a missing member into false as well.
    QCOMPARE(folder.value(QStringLiteral("removedItself")), QJsonValue(false)); // it keeps two files
    // A missing member reads as undefined, for which isNull() is false. The member must therefore
    // be there and hold null; the same goes for the other isNull() checks on this object.
    QVERIFY(folder.value(QStringLiteral("noTrash")).isNull());
    // Collected into a map, so this comparison does not depend on the order of the rows.
    QMap<QString, QPair<int, qint64>> byExtension;
    for (const QJsonValue& row : folder.value(QStringLiteral("byExtension")).toArray())
        byExtension.insert(row.toObject().value(QStringLiteral("extension")).toString(),
                           {row.toObject().value(QStringLiteral("files")).toInt(),
                            qint64(row.toObject().value(QStringLiteral("bytes")).toDouble())});
    // Files and bytes of what goes: txt is a.txt with 4 bytes and d.txt with 2, hence 2 files and
    // 6 bytes. Without the image the bytes come to 6 + 8 + 1 + 1 = 16.
    const QMap<QString, QPair<int, qint64>> expected = {
        {QStringLiteral("txt"), {2, 6}}, {QStringLiteral("doc"), {1, 8}}, {QStringLiteral("log"), {1, 1}},
        {QStringLiteral("tmp"), {1, 1}}, {QStringLiteral("png"), {1, smallBytes}}};
    QCOMPARE(byExtension, expected);
    QCOMPARE(folder.value(QStringLiteral("bytes")).toInt(), 16 + smallBytes);
    // The refused folder adds nothing here, so the totals equal the figures of the one folder that
    // is cleaned.
    const QJsonObject totals = preview.value(QStringLiteral("totals")).toObject();
    QCOMPARE(totals.value(QStringLiteral("goes")).toInt(), 6);
    QCOMPARE(totals.value(QStringLiteral("stays")).toInt(), 2);
    // Largest first.
    QCOMPARE(totals.value(QStringLiteral("byExtension")).toArray().at(0).toObject().value(QStringLiteral("extension")).toString(),
             smallBytes > 8 ? QStringLiteral("png") : QStringLiteral("doc"));

    const QJsonObject run = json.value(QStringLiteral("result")).toObject();
    QCOMPARE(run.value(QStringLiteral("removed")).toInt(), 6);
    QCOMPARE(run.value(QStringLiteral("failed")).toInt(), 0);
    QCOMPARE(run.value(QStringLiteral("skipped")).toInt(), 1); // /nowhere
    QCOMPARE(run.value(QStringLiteral("stayed")).toInt(), 2);
    QCOMPARE(run.value(QStringLiteral("stopped")).toBool(), false);
    QCOMPARE(run.value(QStringLiteral("trash")).toBool(), false);
    QVERIFY(run.value(QStringLiteral("seconds")).isDouble());
    QVERIFY(run.value(QStringLiteral("seconds")).toDouble() >= 0);
    QCOMPARE(run.value(QStringLiteral("problems")).toArray().size(), 0);
    QVERIFY(run.value(QStringLiteral("logError")).isNull());
    QVERIFY(run.value(QStringLiteral("record")).isNull()); // a permanent run makes none
    QVERIFY(run.value(QStringLiteral("recordError")).isNull());
    // sub/ is gone as well: its two text files went by extension and its image by size.
    QCOMPARE(TreeEntries(tree.path()), (QStringList{"big.png", "c.jpg"}));
}

void TestCli::jsonOfADryRunHasNoResult()
{
    CliCopy cli;
    QTemporaryDir tree;
    MakeTree(tree.path());
    // No -k and no mode are given, so the options and counts below show the defaults: the trash as
    // mode, and 5 files that would go.
    const CliCopy::Result result = cli.run({"--json", "-n", tree.path()});
    QCOMPARE(result.code, 0);
    const QJsonObject json = QJsonDocument::fromJson(result.out).object();
    QVERIFY2(!json.isEmpty(), result.out.constData());
    // The member is there and null, so a reader can tell "not run" from a run that removed
    // nothing.
    QVERIFY(json.value(QStringLiteral("result")).isNull());
    QCOMPARE(json.value(QStringLiteral("confirmed")).toBool(), false);
    QCOMPARE(json.value(QStringLiteral("options")).toObject().value(QStringLiteral("mode")).toString(), QStringLiteral("trash"));
    QCOMPARE(json.value(QStringLiteral("preview")).toObject().value(QStringLiteral("totals")).toObject().value(QStringLiteral("goes")).toInt(), 5);
    QCOMPARE(TreeEntries(tree.path()), FullTree);
}

// The preview names the valuable kinds that would go, as the window's confirmation does.
void TestCli::previewWarnsOfValuableKinds()
{
    CliCopy cli;
    QTemporaryDir tree;
    // Two names differ in nothing but the case of their extension and must be counted as one kind,
    // hence "2 files (.cr2)" below. c.jpg is kept, and notes.txt goes without being named in the
    // warning.
    for (const char* name : {"a.cr2", "b.CR2", "a.xmp", "a.aae", "c.jpg", "d.heic", "notes.txt"})
        QVERIFY(WriteFile(tree.filePath(QLatin1String(name)), "x"));
    const CliCopy::Result result = cli.run({"-n", "-k", "jpg", tree.path()});
    QCOMPARE(result.code, 0);
    const QString out = QString::fromUtf8(result.out);
    QVERIFY2(out.contains(QStringLiteral("Warning: camera RAW images: 2 files (.cr2), photos in other formats: 1 file (.heic), "
                                         "sidecars and catalogs: 2 files (.xmp .aae) will be deleted too")),
             qPrintable(out));
    QVERIFY(out.contains(QStringLiteral(".cr2: 2 files (2 bytes)")));
    // One file and one byte take the singular, two the plural.
    QVERIFY(out.contains(QStringLiteral(".heic: 1 file (1 byte)")));
}

// A folder that holds nothing to keep goes itself: the preview names it, and so do the counts.
void TestCli::namesTheChosenFolderThatGoes()
{
    CliCopy cli;
    QTemporaryDir tree;
    // The chosen folder lies one level below the temporary one, so that it can vanish while its
    // parent is still there to be cleaned up.
    const QString docs = tree.filePath(QStringLiteral("Docs"));
    // Docs and Docs/sub are not made beforehand: the test relies on WriteFile() to make missing
    // folders.
    QVERIFY(WriteFile(docs + QStringLiteral("/a.pdf"), "x"));
    QVERIFY(WriteFile(docs + QStringLiteral("/sub/b.txt"), "x"));
    const CliCopy::Result result = cli.run({"-y", "-p", "-k", "jpg", docs});
    QVERIFY2(result.code == 0, result.err.constData());
    // The line breaks around the text demand a line of its own. This one is the announcement in
    // the preview ("ends up empty"); the next check looks for the report after the run ("ended up
    // empty").
    QVERIFY2(Text(result.out).contains(QStringLiteral("\nThe chosen folder %1 ends up empty and is removed too.\n").arg(docs)),
             result.out.constData());
    QVERIFY2(Text(result.out).contains(QStringLiteral("\nThe chosen folder %1 ended up empty and was removed.\n").arg(docs)),
             result.out.constData());
    QVERIFY(!QFileInfo::exists(docs));
}

void TestCli::listsFiles_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("form"); // lines, nul or json
    QTest::addColumn<bool>("removes");
    QTest::newRow("dry run") << QStringList{"-n", "--list"} << "lines" << false;
    QTest::newRow("run") << QStringList{"-y", "-p", "--list"} << "lines" << true;
    // -0 asks for the list by itself, without --list beside it.
    QTest::newRow("dry run, -0") << QStringList{"-n", "-0"} << "nul" << false;
    // -v would normally print progress, but it must not mix anything into the names on standard
    // output.
    QTest::newRow("trash run, --null --verbose") << QStringList{"-y", "--trash", "--null", "-v"} << "nul" << true;
    QTest::newRow("dry run, JSON") << QStringList{"-n", "--json", "--list"} << "json" << false;
    QTest::newRow("run, JSON") << QStringList{"-y", "-p", "--json", "--list"} << "json" << true;
}

// --list prints each file that would go (a dry run) or went, one a line, escaped as the
// log shows names; -0 gives the raw names, each ended by NUL; with --json, a files array.
// Standard output holds the list alone.
void TestCli::listsFiles()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, form);
    QFETCH(bool, removes);
    CliCopy cli;
    QTemporaryDir tree;
    MakeTree(tree.path());
    const QByteArray root = QFile::encodeName(tree.path());
    // A name with a line break and one that is no UTF-8.
    const QList<QByteArray> odd = {"new\nline.txt", "caf\xe9.txt"};
    // Made with fopen() and raw bytes, because a QString cannot carry the lone byte \xe9 to the
    // file system and back unchanged.
    for (const QByteArray& name : odd) {
        FILE* file = std::fopen((root + '/' + name).constData(), "w");
        QVERIFY(file);
        std::fclose(file);
    }
    // 7 files go: the two odd names and the five of MakeTree() that are neither jpg nor png.
    QList<QByteArray> goes = odd;
    for (const char* name : {"a.txt", "b.doc", "sub/d.txt", "sub/e.log", "only/f.tmp"})
        goes.append(name);
    QList<QByteArray> raw;
    QStringList shown;
    // Two expectations are built from the same names: raw holds the exact bytes for the NUL form,
    // shown the escaped text for the lines and for JSON, whose strings could not hold the lone
    // byte.
    for (const QByteArray& name : goes) {
        raw.append(root + '/' + name);
        shown.append(tree.path() + QLatin1Char('/') + ShowName(name));
    }
    // Both sides are sorted before they are compared, so the order in which the program reports
    // the files is not tested.
    std::sort(raw.begin(), raw.end());
    shown.sort();

    const CliCopy::Result result = cli.run(arguments << QStringLiteral("-k") << QStringLiteral("jpg,png") << tree.path());
    QVERIFY2(result.code == 0, result.err.constData());
    if (form == QLatin1String("json")) {
        const QJsonObject json = QJsonDocument::fromJson(result.out).object();
        QStringList files;
        for (const QJsonValue& file : json.value(QStringLiteral("files")).toArray())
            files.append(file.toString());
        files.sort();
        QCOMPARE(files, shown);
    } else if (form == QLatin1String("nul")) {
        // The last name must be ended too, not just separated from the one before. Its NUL is then
        // cut off, or split() would give an empty name at the end.
        QVERIFY2(result.out.endsWith('\0'), result.out.constData());
        QList<QByteArray> names = result.out.chopped(1).split('\0');
        std::sort(names.begin(), names.end());
        QCOMPARE(names, raw);
    } else {
        // As in the NUL form, the last line must be ended. An unescaped line break in the first
        // odd name would show up here as one line too many.
        QVERIFY2(result.out.endsWith('\n'), result.out.constData());
        QStringList lines = Text(result.out.chopped(1)).split(QLatin1Char('\n'));
        lines.sort();
        QCOMPARE(lines, shown);
        // The preview and the counts are told on standard error.
        QVERIFY2(Text(result.err).contains(QStringLiteral("Extensions to keep: jpg,png")), result.err.constData());
    }
    // a.txt stands for the rest: still there after a dry run, gone after a real one.
    QCOMPARE(QFileInfo::exists(tree.filePath(QStringLiteral("a.txt"))), !removes);
}

void TestCli::noTerminalRefusesUnlessYes()
{
    CliCopy cli;
    QTemporaryDir tree;
    MakeTree(tree.path());
    CliCopy::Result result = cli.run({"-p", "-k", "jpg", tree.path()});
    QCOMPARE(result.code, 3);
    QVERIFY2(Text(result.err).contains(QStringLiteral("Give --yes")), result.err.constData());
    QCOMPARE(TreeEntries(tree.path()), FullTree);
    // The refusal comes before the log is begun, so a run that was never confirmed leaves no trace
    // in the program folder.
    QVERIFY(!QFileInfo::exists(cli.file(QStringLiteral("mrgt_log.txt"))));

    result = cli.run({"-p", "-k", "jpg", "--yes", tree.path()});
    QCOMPARE(result.code, 0);
    QCOMPARE(TreeEntries(tree.path()), QStringList{"c.jpg"});
}

// Upper case is accepted as well as lower, and an empty answer counts as no. A run that is turned
// down exits with 3, like one that could not ask.
void TestCli::terminalIsAsked_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("cleaned");
    QTest::newRow("y") << QByteArray("y\n") << 0 << true;
    QTest::newRow("yes") << QByteArray("YES\n") << 0 << true;
    QTest::newRow("n") << QByteArray("n\n") << 3 << false;
    QTest::newRow("Enter: no") << QByteArray("\n") << 3 << false;
}

// A terminal made by script(1): the question is asked there and its answer read.
void TestCli::terminalIsAsked()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, code);
    QFETCH(bool, cleaned);
    if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
        QSKIP("script (util-linux) is missing: no terminal to ask on");
    CliCopy cli;
    QTemporaryDir tree;
    MakeTree(tree.path());
    // Started by hand and not through CliCopy::start(), which would connect standard input to the
    // null device: here the pipe must stay open to carry the answer to script.
    QProcess process;
    process.setProcessEnvironment(cli.environment());
    // script hands this text to a shell, so both paths are put in single quotes; a path that holds
    // such a quote would break the command.
    const QString command = QStringLiteral("'%1' -p -k jpg '%2'").arg(cli.program(), tree.path());
    // -e makes script end with the exit code of the command, without which its own would be
    // tested. -q drops its start and end messages, -f flushes its output, -c gives the command,
    // and the recording goes to /dev/null.
    process.start(QStringLiteral("script"), {"-qefc", command, "/dev/null"});
    QVERIFY(process.waitForStarted());
    // The answer is typed once the question is there.
    QByteArray seen;
    while (!seen.contains("[y/N]")) {
        QVERIFY2(process.waitForReadyRead(30000), seen.constData());
        seen += process.readAll();
    }
    process.write(answer);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), code);
    QCOMPARE(TreeEntries(tree.path()), cleaned ? QStringList{"c.jpg"} : FullTree);
}

// Ctrl+C (or SIGTERM, as systemd stops a service) in the middle of a run: the file at hand is finished, the log and the undo record
// keep what was done, the counts so far are printed, the exit code is 130. The program's
// output is read only until its first removal, and the signal is sent then: the workers
// stop at their next file, even while the full pipe holds the program's output.
void TestCli::interruptKeepsLogAndUndoRecord_data()
{
    // The expected code is 128 plus the signal's number, as a shell reports it: 2 gives 130, 15
    // gives 143 and 1 gives 129.
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("code");
    QTest::newRow("Ctrl+C") << int(SIGINT) << 130;
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
    QTest::newRow("SIGHUP") << int(SIGHUP) << 129;
}

void TestCli::interruptKeepsLogAndUndoRecord()
{
    QFETCH(int, signal);
    QFETCH(int, code);
    CliCopy cli;
    QTemporaryDir tree;
    // Enough files that the run is still busy when the signal arrives; the check that some were
    // left depends on it. Inside this test the name covers the function Files() above.
    constexpr int Files = 10000;
    QVERIFY(QDir().mkpath(tree.filePath(QStringLiteral("many"))));
    for (int i = 0; i < Files; ++i)
        QVERIFY(WriteFile(tree.filePath(QStringLiteral("many/file%1.txt").arg(i, 5, 10, QLatin1Char('0'))), "x"));
    QVERIFY(WriteFile(tree.filePath(QStringLiteral("keep.jpg")), "x"));

    QProcess process;
    cli.start(process, {"-y", "-v", "--trash", "-k", "jpg", tree.path()});
    QByteArray out;
    // -v makes the program print a line for each file. The first one proves that moving has begun,
    // so the signal cannot come too early, during the preview.
    while (!out.contains("Deleted: ")) {
        QVERIFY2(process.waitForReadyRead(60000), out.constData());
        out += process.readAllStandardOutput();
    }
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    QVERIFY(process.waitForFinished(120000));
    out += process.readAllStandardOutput();
    // The program must catch the signal and end by itself; a process that died of it would be
    // reported as CrashExit.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), code);

    const int left = int(QDir(tree.filePath(QStringLiteral("many"))).entryList(QDir::Files).size());
    const int removed = Files - left;
    // If no file or every file had gone, the signal would not have met the run halfway, and the
    // checks below would prove nothing.
    QVERIFY2(removed > 0 && left > 0, qPrintable(QString::number(removed)));
    QCOMPARE(cli.trashed().size(), removed);
    QVERIFY2(Text(out).contains(QStringLiteral("The cleanup was stopped.")), out.constData());
    // The workers go on while the pipe holds the output: the count can pass a thousand.
    QVERIFY2(Text(out).contains(QStringLiteral("Moved to the trash: %1, failed: 0").arg(QLocale(QLocale::English).toString(removed))),
             out.right(2000).constData());

    const QStringList log = cli.logLines();
    // The filter looks at upper and lower case, so the closing line "Successfully deleted: " is
    // not counted along with the files.
    QCOMPARE(log.filter(QStringLiteral("Deleted: ")).size(), removed);
    QVERIFY(log.contains(QStringLiteral("Cancelled: ") + tree.path()));
    QVERIFY(log.contains(QStringLiteral("Successfully deleted: %1").arg(removed)));

    {
        // Opened in a block of its own because an undo of a record that is held elsewhere is
        // refused: it must be released before the --undo below.
        TrashUndo record(cli.lastRecord()); // held until it goes
        QString reason;
        QVERIFY2(record.Load(reason), qPrintable(reason));
        QCOMPARE(record.Count(), removed);
        // An interrupted run still closes its record, unlike the killed one further down, whose
        // record is never marked as ended.
        QVERIFY(record.Contents().ended > 0);
    }
    // And the record puts them back.
    QCOMPARE(cli.run({"--undo", "-y", "-q"}).code, 0);
    QCOMPARE(int(QDir(tree.filePath(QStringLiteral("many"))).entryList(QDir::Files).size()), Files);
}

// The same cleanup through the window and through the command line: the same tree is
// left, and the log files hold the same lines (the folders' lines interleave as the
// workers meet them). The tree is made twice at the same path,
// so that the folders list their entries alike.
void TestCli::sameRunAsTheWindow()
{
    QTemporaryDir parent;
    const QString root = parent.filePath(QStringLiteral("tree"));
    MakeTree(root);
    QStringList windowTree;
    QStringList windowLog;
    {
        // The window's half runs in this process, in a block, so the fixture is gone before the
        // tree is made anew. The tree's entries and the log are copied out first.
        WindowFixture f;
        TForm1& form = f.create();
        form.EditExtensions->setText(QStringLiteral("jpg,png"));
        form.CheckBoxDeleteSmallImage->setChecked(true);
        form.EditWidth->setText(QStringLiteral("100"));
        form.EditHeight->setText(QStringLiteral("100"));
        form.CheckBoxUseRecycleBin->setChecked(true);
        form.WMDropFiles(Paths({root})); // the confirmation and the completion box answer Ok
        // The drop only starts the work; the tree and the log are complete once the session is
        // idle.
        form.Session().WaitUntilIdle();
        QCOMPARE(f.dialogs.boxes.size(), 2);
        windowTree = TreeEntries(root);
        windowLog = CliCopy::LogLines(f.program.file(QStringLiteral("mrgt_log.txt")));
        // The 5 files that are neither jpg nor png, and small.png for its size.
        QCOMPARE(f.trashed().size(), 6);
    }
    QCOMPARE(windowTree, (QStringList{"big.png", "c.jpg"}));
    QVERIFY(windowLog.contains(QStringLiteral("Deleted (small-dimension images): ") + root + QStringLiteral("/sub/small.png")));

    QVERIFY(QDir(root).removeRecursively());
    MakeTree(root);
    CliCopy cli;
    const CliCopy::Result result = cli.run({"-y", "--trash", "-k", "jpg,png", "-s", "100x100", root});
    QVERIFY2(result.code == 0, result.err.constData());
    QCOMPARE(TreeEntries(root), windowTree);
    QStringList cliLog = cli.logLines();
    // Sorting drops the order but still notices a line that is missing, added or doubled. The time
    // stamps have already been cut off by LogLines().
    cliLog.sort();
    windowLog.sort();
    QCOMPARE(cliLog, windowLog);
    QCOMPARE(cli.trashed().size(), 6);
}

// Files in folders below root: folders × each, named so that nothing is kept.
void MakeMany(const QString& root, int folders, int each)
{
    // The numbers are padded with zeros, as in d007/f00042.txt. File names repeat from one folder
    // to the next, so the trash has to tell apart many files of the same name.
    for (int folder = 0; folder < folders; ++folder) {
        const QString dir = root + QStringLiteral("/d%1").arg(folder, 3, 10, QLatin1Char('0'));
        QVERIFY(QDir().mkpath(dir));
        for (int i = 0; i < each; ++i)
            QVERIFY(WriteFile(dir + QStringLiteral("/f%1.txt").arg(i, 5, 10, QLatin1Char('0')), "x"));
    }
    // Kept by the -k jpg of the callers, so the root itself never becomes empty. It adds 1 to what
    // CountFiles() gives: folders x each + 1 before a run, 1 after a complete one.
    QVERIFY(WriteFile(root + QStringLiteral("/keep.jpg"), "k"));
}

// Goes through all levels and counts hidden files too, but no folders.
int CountFiles(const QString& root)
{
    int files = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++files;
    }
    return files;
}

// Waits until the run at hand has put a file in the trash; false when it ended first.
bool WaitForTrashing(const CliCopy& cli, QProcess& process)
{
    const QString files = cli.dataHome() + QStringLiteral("/Trash/files");
    // Looks every 2 ms and gives up with false after 30000 looks, which is at least a minute.
    for (int i = 0; i < 30000; ++i) {
        if (QDir(files).entryList(QDir::Files).size() > 0)
            return process.state() == QProcess::Running;
        if (process.state() != QProcess::Running)
            return false;
        QThread::msleep(2);
    }
    return false;
}

// kill -9 halfway through a trash run: every file in the trash has its line in the run's
// record but the few at hand (one a worker at most), the log has its lines but the last
// tenth of a second's, and the undo puts every file back, those without a line too
// (found through the trash's own records).
void TestCli::killedRunLeavesRecordAndLog()
{
    CliCopy cli;
    QTemporaryDir tree;
    // 30 x 1000 files are meant to last well beyond the 700 ms after which the program is killed;
    // the check on left further down fails the test if they did not.
    constexpr int Folders = 30;
    constexpr int Each = 1000;
    MakeMany(tree.path(), Folders, Each);

    QProcess process;
    cli.start(process, {"-y", "--trash", "-k", "jpg", tree.path()});
    QVERIFY2(WaitForTrashing(cli, process), "the run ended before it could be killed");
    QElapsedTimer trashing;
    trashing.start();
    QThread::msleep(700);
    QCOMPARE(::kill(pid_t(process.processId()), SIGKILL), 0);
    const qint64 elapsed = trashing.elapsed();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);

    const int trashed = int(cli.trashed().size());
    // keep.jpg is never moved, so it is taken off.
    const int left = CountFiles(tree.path()) - 1;
    // At the moment of the kill each file is in exactly one place, the trash or its folder: none
    // is lost and none is there twice.
    QCOMPARE(trashed + left, Folders * Each);
    QVERIFY2(left > 0, "the run ended before the kill");
    const QList<RecordedRun> runs = UndoHistory::List(cli.records(), QString());
    QCOMPARE(runs.size(), 1);
    // Nobody was left to mark the record as ended, and the dead process no longer holds it either.
    // That makes it available to the undo.
    QVERIFY(!runs.first().ended);
    QVERIFY(!runs.first().inUse);
    const int recorded = runs.first().files;
    // The pattern is tied to the start of the line, so a line that merely contains the word is not
    // counted.
    const int logged = int(cli.logLines().filter(QRegularExpression(QStringLiteral("^Deleted: "))).size());
    // The speed sets how far the log may lag. With 7000 files in 700 ms it is 10000 a second, and
    // the log may be 10000 / 3 + 64, about 3397 lines, behind. qMax() keeps the division from
    // meeting a 0.
    const double perSecond = trashed * 1000.0 / qMax<qint64>(elapsed, 1);
    qInfo("killed after %lld ms of trashing: %d files in the trash, %d in the record (%d behind), %d log lines (%d behind)",
          elapsed, trashed, recorded, trashed - recorded, logged, trashed - logged);
    QVERIFY2(recorded <= trashed && trashed - recorded <= 8, qPrintable(QString::number(trashed - recorded)));
    // The log is saved ten times a second and its lines reach it within 30 ms: a third of a
    // second's files is more than it can be behind.
    QVERIFY2(logged <= trashed && trashed - logged <= perSecond / 3 + 64, qPrintable(QString::number(trashed - logged)));

    const CliCopy::Result undone = cli.run({"--undo", "-y", "--json"});
    QVERIFY2(undone.code == 0, undone.err.constData());
    const QJsonObject undo = QJsonDocument::fromJson(undone.out).object().value(QStringLiteral("undo")).toObject();
    // Compared with the number of files found in the trash and not with the number recorded, so
    // those the record had missed must be back too.
    QCOMPARE(undo.value(QStringLiteral("restored")).toInt(), trashed);
    QCOMPARE(CountFiles(tree.path()), Folders * Each + 1);
    QVERIFY(cli.trashed().isEmpty());
    // The trash keeps a small info file beside each entry; none may be left behind once its file
    // is back in place.
    QCOMPARE(TrashInfoFiles(cli.dataHome() + QStringLiteral("/Trash/info")), QStringList());
}

// Two programs at once: a run that goes on while another runs and an undo undoes the run
// that ended; each run keeps its own record, and every file comes back in the end.
void TestCli::twoProgramsAtOnceLoseNothing()
{
    CliCopy cli;
    QTemporaryDir trees;
    const QString earlier = trees.filePath(QStringLiteral("earlier"));
    const QString big = trees.filePath(QStringLiteral("big"));
    const QString small = trees.filePath(QStringLiteral("small"));
    // 50, 24000 and 400 files, each tree with a keep.jpg besides. The different sizes let the
    // history below tell the runs apart by their file counts.
    MakeMany(earlier, 1, 50);
    MakeMany(big, 30, 800);
    MakeMany(small, 2, 200);
    QCOMPARE(cli.run({"-y", "--trash", "-k", "jpg", "-q", earlier}).code, 0);

    QProcess running;
    cli.start(running, {"-y", "--trash", "-k", "jpg", "-q", big});
    QVERIFY2(WaitForTrashing(cli, running), "the big run ended before the others");
    CliCopy::Result result = cli.run({"-y", "--trash", "-k", "jpg", "-q", small});
    QVERIFY2(result.code == 0, result.err.constData());
    QCOMPARE(CountFiles(small), 1);
    // The newest run that has ended is the small one: the big one goes on.
    result = cli.run({"--undo", "-y", "-q"});
    QVERIFY2(result.code == 0, result.err.constData());
    // 2 x 200 files and keep.jpg: the undo chose the small run although the big one had also begun
    // after the earlier one.
    QCOMPARE(CountFiles(small), 401);
    const bool overlapped = running.state() == QProcess::Running;
    QVERIFY(running.waitForFinished(120000));
    QCOMPARE(running.exitCode(), 0);
    QVERIFY2(overlapped, "the big run ended before the undo"); // else this showed nothing
    QCOMPARE(CountFiles(big), 1);

    result = cli.run({"--history", "--json"});
    QCOMPARE(result.code, 0);
    const QJsonArray runs = QJsonDocument::fromJson(result.out).object().value(QStringLiteral("runs")).toArray();
    // The small run was undone and has left the list, so the big one and the earlier one remain,
    // the newer first.
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs.at(0).toObject().value(QStringLiteral("files")).toInt(), 30 * 800);
    QCOMPARE(runs.at(0).toObject().value(QStringLiteral("folders")).toArray().at(0).toString(), big);
    QCOMPARE(runs.at(1).toObject().value(QStringLiteral("files")).toInt(), 50);

    // Without a run named, each undo takes the newest one left: first the big run, then the
    // earlier one.
    QCOMPARE(cli.run({"--undo", "-y", "-q"}).code, 0);
    QCOMPARE(CountFiles(big), 30 * 800 + 1);
    QCOMPARE(cli.run({"--undo", "-y", "-q"}).code, 0);
    QCOMPARE(CountFiles(earlier), 51);
    QVERIFY(cli.trashed().isEmpty());
    QCOMPARE(Text(cli.run({"--undo", "-y"}).out).trimmed(), UndoNothing);
}

// An undo of a record another program holds waits a moment, then says so and leaves it.
void TestCli::heldRecordIsRefused()
{
    CliCopy cli;
    QTemporaryDir tree;
    MakeTree(tree.path());
    QCOMPARE(cli.run({"-y", "--trash", "-k", "jpg", tree.path()}).code, 0);
    const QString record = cli.lastRecord();
    {
        // This test plays the other program: it locks the record through its own handle, which is
        // released at the end of the block.
        RegularFile holder;
        QString reason;
        QVERIFY(holder.Open(record, RegularFile::Links::Refuse, RegularFile::Mode::Read, reason));
        QCOMPARE(holder.Lock(false, reason), RegularFile::LockResult::Locked);
        // The refusal gives 3 and names the record, and the tree must be as the cleanup left it:
        // the undo may not put back a part and then stop.
        const CliCopy::Result result = cli.run({"--undo", "-y"});
        QCOMPARE(result.code, 3);
        QVERIFY2(Text(result.err).contains(QStringLiteral("in use by another Marrowgate program")), result.err.constData());
        QVERIFY2(Text(result.err).contains(record), result.err.constData());
        QCOMPARE(TreeEntries(tree.path()), QStringList{"c.jpg"});
    }
    // The very same command works once the lock is gone, so the refusal did no harm to the record.
    QCOMPARE(cli.run({"--undo", "-y"}).code, 0);
    QCOMPARE(TreeEntries(tree.path()), FullTree);
}

// A record that cannot be written fails the run: exit 1, the record named, counted in
// the JSON; nothing is offered to undo that was not recorded.
void TestCli::unwritableRecordFailsTheRun()
{
    CliCopy cli;
    // A plain file now sits at the path where the undo records are kept, so no record can be made
    // there.
    QVERIFY(WriteFile(cli.records(), "in the way"));
    QTemporaryDir tree;
    MakeTree(tree.path());
    const CliCopy::Result result = cli.run({"-y", "--trash", "--json", "-k", "jpg", tree.path()});
    QCOMPARE(result.code, 1);
    QVERIFY2(Text(result.err).contains(QStringLiteral("The undo record could not be written")), result.err.constData());
    QVERIFY2(Text(result.err).contains(cli.records()), result.err.constData());
    const QJsonObject run = QJsonDocument::fromJson(result.out).object().value(QStringLiteral("result")).toObject();
    // The files are moved all the same, 8 less the kept c.jpg, and none counts as failed: the exit
    // code 1 comes from the record alone.
    QCOMPARE(run.value(QStringLiteral("removed")).toInt(), 7);
    QCOMPARE(run.value(QStringLiteral("failed")).toInt(), 0);
    QVERIFY(run.value(QStringLiteral("problemCount")).toInt() >= 1);
    QVERIFY2(run.value(QStringLiteral("recordError")).toString().startsWith(cli.records()),
             qPrintable(run.value(QStringLiteral("recordError")).toString()));
    // The path is null, so a reader of the JSON is not sent to a record that does not exist;
    // recordError carries the reason in its place.
    QVERIFY(run.value(QStringLiteral("record")).isNull());
    // Logged once for the run, not once for each of the 7 files.
    QCOMPARE(cli.logLines().filter(QRegularExpression(QStringLiteral("^Undo record not written: "))).size(), 1);
    QCOMPARE(Text(cli.run({"--undo", "-y"}).out).trimmed(), UndoNothing);
}

// --history lists the runs that can be undone, newest first; --undo RUN undoes the one
// chosen, by its number or its id.
void TestCli::historyListsUndoableRuns()
{
    CliCopy cli;
    QTemporaryDir trees;
    const QString first = trees.filePath(QStringLiteral("first"));
    const QString second = trees.filePath(QStringLiteral("second"));
    QVERIFY(WriteFile(first + QStringLiteral("/a.txt"), "a"));
    QVERIFY(WriteFile(first + QStringLiteral("/b.txt"), "b"));
    QVERIFY(WriteFile(second + QStringLiteral("/c.txt"), "c"));
    QVERIFY(WriteFile(second + QStringLiteral("/keep.jpg"), "k"));
    // The order of these two runs matters: the second is the newer one and becomes number 1 in the
    // list.
    QCOMPARE(cli.run({"-y", "--trash", "-k", "jpg", first}).code, 0);
    QCOMPARE(cli.run({"-y", "--trash", "-k", "jpg", second}).code, 0);

    CliCopy::Result result = cli.run({"--history"});
    QCOMPARE(result.code, 0);
    QStringList lines = Text(result.out).trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    // A line holds the number, the count of files, the folder and, at its end, the id in brackets.
    // The count is followed by "files" even when it is 1.
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("1  ")) && lines.at(0).contains(QStringLiteral("  1 files  ") + second),
             qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("2  ")) && lines.at(1).contains(QStringLiteral("  2 files  ") + first),
             qPrintable(lines.at(1)));

    result = cli.run({"--history", "--json"});
    const QJsonArray runs = QJsonDocument::fromJson(result.out).object().value(QStringLiteral("runs")).toArray();
    QCOMPARE(runs.size(), 2);
    // The list is newest first, so the run on the folder called first is at index 1.
    const QString firstId = runs.at(1).toObject().value(QStringLiteral("id")).toString();
    QVERIFY(lines.at(1).endsWith(QLatin1Char('[') + firstId + QLatin1Char(']')));

    // The earlier run, by its id: the later one stays in the trash.
    result = cli.run({"--undo", firstId, "-y"});
    QVERIFY2(result.code == 0, result.err.constData());
    QCOMPARE(TreeEntries(first), (QStringList{"a.txt", "b.txt"}));
    QCOMPARE(TreeEntries(second), QStringList{"keep.jpg"});
    lines = Text(cli.run({"--history"}).out).trimmed().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().contains(second));
    // Number 1 is the newest of the runs still listed, here the only one left.
    QCOMPARE(cli.run({"--undo", "1", "-y", "-q"}).code, 0);
    QCOMPARE(TreeEntries(second), (QStringList{"c.txt", "keep.jpg"}));
    QCOMPARE(Text(cli.run({"--history"}).out).trimmed(), UndoNothing);
}

void TestCli::helpFitsEightyColumns_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("first");
    QTest::newRow("English") << QStringLiteral("C.UTF-8") << QStringLiteral("Usage: marrowgate-cli [OPTIONS] FOLDER...");
    QTest::newRow("Japanese") << QStringLiteral("ja_JP.UTF-8") << QStringLiteral("使い方: marrowgate-cli [オプション] フォルダ...");
}

void TestCli::helpFitsEightyColumns()
{
    QFETCH(QString, language);
    QFETCH(QString, first);
    CliCopy cli;
    cli.language = language;
    const CliCopy::Result result = cli.run({"--help"});
    QCOMPARE(result.code, 0);
    const QStringList lines = Text(result.out).split(QLatin1Char('\n'));
    // Compared as a whole line, which also shows that the wanted language was used.
    QCOMPARE(lines.first(), first);
    for (const char* option : {"--keep", "--permanent", "--trash", "--small-images", "--dry-run", "--yes", "--json",
                               "--no-log", "--undo", "--quiet", "--verbose", "--help", "--version", "--list", "--null"})
        QVERIFY2(Text(result.out).contains(QLatin1String(option)), option);
    // Columns() and not length(), since a Japanese line of 41 wide characters would already take
    // 82 columns.
    for (const QString& line : lines)
        QVERIFY2(Columns(line) <= 80, qPrintable(line));
    // Compared byte by byte: the name, the version and a line break, with nothing before or after
    // them.
    QCOMPARE(cli.run({"-V"}).out, QByteArray("marrowgate-cli " MRGT_VERSION "\n"));
}

// LC_ALL over LC_MESSAGES over LANG; Japanese is the built-in language, any other takes
// the English module beside the program.
void TestCli::languageFollowsTheLocale()
{
    CliCopy cli;
    QTemporaryDir tree;
    MakeTree(tree.path());
    // environment() has already taken out LC_ALL, LC_MESSAGES and LANGUAGE. With LANG gone as
    // well, the program sees exactly the language variables passed in, and an empty list means
    // none at all.
    const auto previewWith = [&](const QList<QPair<QString, QString>>& variables) {
        QProcess process;
        QProcessEnvironment environment = cli.environment();
        environment.remove(QStringLiteral("LANG"));
        for (const auto& [name, value] : variables)
            environment.insert(name, value);
        process.setProcessEnvironment(environment);
        process.start(cli.program(), {"-n", tree.path()});
        process.waitForFinished(60000);
        return Text(process.readAllStandardOutput());
    };
    // The checks use startsWith(), so this line must be the first thing the preview prints. No -k
    // is given, which makes jpg,png,webp the default list.
    const QString japanese = QStringLiteral("削除せずに残す拡張子: jpg,png,webp");
    const QString english = QStringLiteral("Extensions to keep: jpg,png,webp");
    QVERIFY(previewWith({{"LANG", "ja_JP.UTF-8"}}).startsWith(japanese));
    QVERIFY(previewWith({{"LANG", "de_DE.UTF-8"}}).startsWith(english));
    QVERIFY(previewWith({}).startsWith(english));
    QVERIFY(previewWith({{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}).startsWith(japanese));
    QVERIFY(previewWith({{"LC_ALL", "C"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}).startsWith(english));
    // LANGUAGE first, as the window takes it.
    QVERIFY(previewWith({{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ja"}}).startsWith(japanese));
    // LANGUAGE is a list with the preferred language first: en_US wins although ja follows it and
    // LANG asks for Japanese.
    QVERIFY(previewWith({{"LANG", "ja_JP.UTF-8"}, {"LANGUAGE", "en_US:ja"}}).startsWith(english));
    // Without the module only the built-in texts are there.
    QVERIFY(QFile::remove(cli.file(QStringLiteral("MRGT.ENU"))));
    // Has to come last, because the module is gone for good in this program folder and any later
    // check for English texts would fail.
    QVERIFY(previewWith({{"LANG", "en_US.UTF-8"}}).startsWith(japanese));
}

// No display is needed and none is looked for: no platform plugin is even searched for.
void TestCli::runsWithoutWindowSystem()
{
    CliCopy cli;
    QTemporaryDir tree;
    MakeTree(tree.path());
    QProcess process;
    QProcessEnvironment environment = cli.environment();
    // Makes Qt write the folders it searches for plugins to standard error. A search for a window
    // system would show there as a path with "/platforms" in it.
    environment.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    // The size limit makes the run read image files too, so that this part of the work is shown to
    // need no display either.
    process.start(cli.program(), {"-y", "-p", "-s", "100x100", tree.path()});
    QVERIFY(process.waitForFinished(60000));
    const QString err = Text(process.readAllStandardError());
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(!err.contains(QStringLiteral("/platforms")), qPrintable(err));
    QCOMPARE(TreeEntries(tree.path()), (QStringList{"big.png", "c.jpg"}));
}

void TestCli::outputThatCannotBeWritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("cleaned");
    // "TREE" stands for the test's tree.
    QTest::newRow("dry run") << QStringList{"-n", "TREE"} << false;
    QTest::newRow("dry run, JSON") << QStringList{"-n", "--json", "TREE"} << false;
    // The preview is not seen: nothing is done, as after Ctrl+C.
    QTest::newRow("run") << QStringList{"-y", "-p", "TREE"} << false;
    // The object comes at the end: the run is done, its report lost.
    QTest::newRow("run, JSON") << QStringList{"-y", "-p", "--json", "TREE"} << true;
    // Nothing has been trashed in this folder, so the output lost here is just the message that
    // there is nothing to undo; losing it is a failure all the same.
    QTest::newRow("undo count") << QStringList{"--undo", "-n"} << false;
    QTest::newRow("version") << QStringList{"--version"} << false;
}

// Standard output on a full disk: whatever could not be written is a failure, told on
// standard error.
void TestCli::outputThatCannotBeWritten()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, cleaned);
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("this system has no /dev/full");
    CliCopy cli;
    QTemporaryDir tree;
    MakeTree(tree.path());
    arguments.replaceInStrings(QStringLiteral("TREE"), tree.path());
    QProcess process;
    // Set before start(), which leaves standard output alone. /dev/full accepts being opened and
    // then fails each write with "No space left on device".
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    cli.start(process, arguments);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString err = Text(process.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("write error on standard output: No space left on device")), qPrintable(err));
    // Where the run did take place it used the default keep list, so the images and sub/ are left.
    QCOMPARE(TreeEntries(tree.path()), cleaned ? (QStringList{"big.png", "c.jpg", "sub/", "sub/small.png"}) : FullTree);
}

// A reader that goes during the run (as "| head -1" does): the run stops after the files at
// hand, as for Ctrl+C, with its log and its undo record, and ends with 1 and a word on
// standard error, never killed by SIGPIPE.
void TestCli::brokenPipeStopsTheRun()
{
    CliCopy cli;
    QTemporaryDir tree;
    constexpr int Files = 10000;
    QVERIFY(QDir().mkpath(tree.filePath(QStringLiteral("many"))));
    for (int i = 0; i < Files; ++i)
        QVERIFY(WriteFile(tree.filePath(QStringLiteral("many/file%1.txt").arg(i, 5, 10, QLatin1Char('0'))), "x"));
    QVERIFY(WriteFile(tree.filePath(QStringLiteral("keep.jpg")), "x"));

    // Standard output is a pipe of this test's, which it closes once the run has begun.
    int ends[2];
    // Both ends close when the child starts its program. If the child kept the read end, the pipe
    // would still have a reader after this test closed its own, and no write would ever fail.
    QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
    QProcess process;
    const int writeEnd = ends[1];
    // Runs in the child between fork and exec, once QProcess has set up its channels, and puts the
    // pipe in place of standard output. The copy made by dup2() does not close on exec, so it
    // survives into the program. Just calls that are allowed after a fork may be made here.
    process.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
    cli.start(process, {"-y", "-v", "--trash", "-k", "jpg", tree.path()});
    ::close(ends[1]);
    QByteArray out;
    char buffer[4096];
    // This process has closed its write end by now, so a read that gives 0 means the program ended
    // before its first removal, and the check fails instead of waiting for ever.
    while (!out.contains("Deleted: ")) {
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        QVERIFY2(got > 0, out.constData());
        out.append(buffer, got);
    }
    ::close(ends[0]);
    QVERIFY(process.waitForFinished(120000));
    // A program killed by SIGPIPE would be reported as CrashExit.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    const QString err = Text(process.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("write error on standard output: Broken pipe")), qPrintable(err));

    const int left = int(QDir(tree.filePath(QStringLiteral("many"))).entryList(QDir::Files).size());
    const int removed = Files - left;
    // Some files moved and some left: the run really was stopped on its way and did not just end.
    QVERIFY2(removed > 0 && left > 0, qPrintable(QString::number(removed)));
    QCOMPARE(cli.trashed().size(), removed);
    const QStringList log = cli.logLines();
    QCOMPARE(log.filter(QStringLiteral("Deleted: ")).size(), removed);
    QVERIFY(log.contains(QStringLiteral("Cancelled: ") + tree.path()));
    // The record puts back every file that went.
    QCOMPARE(cli.run({"--undo", "-y", "-q"}).code, 0);
    QCOMPARE(int(QDir(tree.filePath(QStringLiteral("many"))).entryList(QDir::Files).size()), Files);
    QVERIFY(cli.trashed().isEmpty());
}

// File names whose extensions carry a terminal's control sequences (colours, the window's
// title, the clipboard by OSC 52) and line breaks: what the tool prints shows them escaped,
// as the log does, in the table by extension and in every line with a name.
void TestCli::namesCannotDriveTheTerminal()
{
    CliCopy cli;
    QTemporaryDir tree;
    // The third name carries a line break followed by text that looks like one of the tool's own
    // lines. In the fourth the control characters stand before the extension, so they reach the
    // output through the file's name and not through the table.
    const QStringList names = {QString::fromUtf8("a.\x1b[31mred"), QString::fromUtf8("b.\x1b]52;c;ZXZpbA==\x07"),
                               QString::fromUtf8("c.x\nTo delete: 0 files"), QString::fromUtf8("d\x1b]0;title\x07.txt"),
                               QStringLiteral("keep.jpg")};
    for (const QString& name : names)
        QVERIFY(WriteFile(tree.filePath(name), "x"));
    // The dry run comes first, because the second run removes the files that both need.
    for (const QStringList& arguments : {QStringList{"-n", "-k", "jpg", tree.path()},
                                         QStringList{"-y", "-v", "-p", "-k", "jpg", tree.path()}}) {
        const CliCopy::Result result = cli.run(arguments);
        QCOMPARE(result.code, 0);
        for (const QByteArray& output : {result.out, result.err}) {
            // Neither stream may hold a raw escape, bell or carriage return. Line feeds are needed
            // to end lines, so the one in the third name is looked for by the text that follows
            // it.
            QVERIFY2(!output.contains('\x1b') && !output.contains('\x07') && !output.contains('\r'), output.constData());
            QVERIFY2(!output.contains("\nTo delete: 0 files"), output.constData());
        }
        const QString out = Text(result.out);
        if (arguments.contains(QStringLiteral("-n"))) {
            // The table shows extensions in lower case, so the capitals of the second and third
            // names come out small. The escapes keep their capital, as in \x1B, so they are put in
            // after the change of case.
            QVERIFY2(out.contains(QStringLiteral(".\\x1B[31mred: 1 file")), qPrintable(out));
            QVERIFY2(out.contains(QStringLiteral(".\\x1B]52;c;zxzpba==\\x07: 1 file")), qPrintable(out));
            QVERIFY2(out.contains(QStringLiteral(".x\\nto delete: 0 files: 1 file")), qPrintable(out));
        } else {
            // In the line for a single file the name keeps its own case, with nothing but the
            // control characters replaced.
            QVERIFY2(out.contains(QStringLiteral("Deleted: ") + tree.path() + QStringLiteral("/d\\x1B]0;title\\x07.txt")),
                     qPrintable(out));
        }
    }
    QCOMPARE(TreeEntries(tree.path()), QStringList{"keep.jpg"});
}

// Far more folders given than the open-file limit lets the tool hold (64, soft and hard, as
// "ulimit -n 64" sets): each is cleaned in its turn, none is refused, nothing crashes.
void TestCli::moreFoldersThanDescriptors()
{
    CliCopy cli;
    QTemporaryDir tree;
    // More than twice the limit of 64 open files set below, so the tool cannot hold one open
    // descriptor for each folder.
    constexpr int Folders = 150;
    QStringList arguments{"-y", "-p", "-k", "jpg"};
    for (int i = 0; i < Folders; ++i) {
        const QString folder = tree.filePath(QStringLiteral("f%1").arg(i));
        QVERIFY(WriteFile(folder + QStringLiteral("/a.txt"), "x"));
        QVERIFY(WriteFile(folder + QStringLiteral("/sub/b.txt"), "x"));
        QVERIFY(WriteFile(folder + QStringLiteral("/keep.jpg"), "x"));
        arguments.append(folder);
    }
    QProcess process;
    // Called in the child just before the program starts, so the limit binds the tool and leaves
    // this test process alone. With the hard limit lowered too, an unprivileged program cannot
    // raise the soft one again.
    process.setChildProcessModifier([] {
        const rlimit few{64, 64};
        setrlimit(RLIMIT_NOFILE, &few);
    });
    cli.start(process, arguments);
    QVERIFY(process.waitForFinished(120000));
    const QString err = Text(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 0, qPrintable(err));
    // Running out of descriptors makes opening a folder fail; that must not be mistaken for a
    // folder that is missing.
    QVERIFY2(!err.contains(QStringLiteral("does not exist")), qPrintable(err));
    // Each folder loses a.txt and sub/b.txt, 2 x 150 = 300 files in all.
    QVERIFY2(Text(process.readAllStandardOutput()).contains(QStringLiteral("Removed: %1, failed: 0, skipped: 0").arg(2 * Folders)),
             qPrintable(err));
    for (int i = 0; i < Folders; ++i)
        QCOMPARE(TreeEntries(tree.filePath(QStringLiteral("f%1").arg(i))), QStringList{"keep.jpg"});
    // One line for each folder: none was passed over and none was begun twice.
    QCOMPARE(cli.logLines().filter(QStringLiteral("Starting processing folder: ")).size(), Folders);
}

// Makes the application object of this process, which sameRunAsTheWindow() needs for its form. The
// moc output is included below because the class with Q_OBJECT is declared in a source file and
// not in a header.
QTEST_MAIN(TestCli)
#include "tst_cli.moc"
