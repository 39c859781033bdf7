/*
 * Checks what saving lines to a log leaves on disk: the exact bytes, the owner and mode, and an
 * unchanged log after a refusal or a failed write. A test prepares the log's place in a fresh
 * temporary folder, records its state, saves, and compares. Apart from the byte tests, saves run
 * in a child process, so that a hang, a change of user or a size limit cannot affect the test
 * program. The child answers with a short text that the tests compare. The two folders are the
 * shared state, and they are made anew for every row.
 */
#include "TestSupport.h"

#include "core/TextLines.h"
#include "platform/LogFile.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The log file on its own (platform/LogFile): the bytes a save leaves, and what stands at
// the log's place: each obstacle is refused at once, with its reason, and nothing else changes.
class TestLogFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds init and cleanup by name and runs them around every data row, so no row sees
    // files left by another.
    void init();
    void cleanup();

    void bytes_data();
    void bytes();
    void places_data();
    void places();
    void folderTheUserCannotWrite_data();
    void folderTheUserCannotWrite();
    void otherOwner_data();
    void otherOwner();
    void failedWriteLeavesTheLogAsItWas_data();
    void failedWriteLeavesTheLogAsItWas();

private:
    // Usable between init and cleanup, as m_dir is null at other times, including while the _data
    // functions run.
    QString log() const { return m_dir->filePath(QStringLiteral("mrgt_log.txt")); }

    // A pointer, so that each row can have a new folder; destroying the object deletes the folder
    // and its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_outside; // stands for any file outside the program's folder
};

namespace {

// The UTF-8 byte order mark, three bytes long. The row names call it the mark.
const QByteArray Bom("\xEF\xBB\xBF");

// The samples cover text outside ASCII and a line ending in a blank, which must come through
// without being trimmed.
const QStringList Lines{QStringLiteral("2024-05-06 07:08:09 Deleted: /home/ユーザー/a.tmp"),
                        QStringLiteral("2024-05-06 07:08:09 "), QStringLiteral("2024-05-06 07:08:10 Finished")};

// The last line gets its CR LF too, so the next save can start directly with its own text.
QByteArray Added(const QStringList& lines = Lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

// What a save gave when it read the whole log back as lines and wrote all of them again.
QByteArray WholeRewrite(const QByteArray& existing, const QStringList& lines)
{
    bool ok = false;
    const QStringList earlier = DecodeUtf8Lines(existing, &ok);
    // Bom is written once here, so the decoder has to drop a mark that the existing bytes begin
    // with. Bytes that do not decode give a text no expected log equals, which makes the
    // comparison fail instead of hiding the loss.
    return ok ? Bom + Added(earlier) + Added(lines) : QByteArray("<not UTF-8>");
}

QByteArray Path(const QString& path)
{
    // The system calls need the name in the file system's encoding. The returned array is a
    // temporary, so its constData() may be used within the calling expression but not stored.
    return QFile::encodeName(path);
}

struct stat Stat(const QString& path)
{
    // The word struct is required, since a function is called stat as well. All fields start at
    // zero, so a file that does not exist yields inode 0.
    struct stat st {};
    // lstat describes a symbolic link itself, where stat would describe its target.
    if (lstat(Path(path).constData(), &st) != 0)
        st.st_ino = 0;
    return st;
}

// Saves Lines in a child process (bounded in time and memory), as nobody when asked:
// "ok", or "failed: " and the reason.
ChildResult Save(const QString& path, bool asNobody = false, const QStringList& lines = Lines, qint64 sizeLimit = -1)
{
    return RunInChild(
        [&] {
            if (sizeLimit >= 0) {
                // Set inside the child because the hard limit is lowered too, and an ordinary
                // process cannot raise that again. A negative sizeLimit leaves the limit alone.
                const struct rlimit limit = {rlim_t(sizeLimit), rlim_t(sizeLimit)};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            QString reason;
            if (AppendLogLines(path, lines, &reason))
                return QByteArray("ok");
            // Both return statements must yield a QByteArray, because the lambda's return type is
            // deduced from them.
            return "failed: " + reason.toUtf8();
        },
        asNobody);
}

} // namespace

void TestLogFile::init()
{
    // QTemporaryDir makes a folder that its owner alone can enter, which is why the modes are
    // widened below.
    m_dir = std::make_unique<QTemporaryDir>();
    m_outside = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid() && m_outside->isValid());
    // Other users (nobody, in the rows that run as nobody) may pass through both folders.
    QVERIFY(chmod(Path(m_dir->path()).constData(), 0755) == 0);
    QVERIFY(chmod(Path(m_outside->path()).constData(), 0755) == 0);
}

void TestLogFile::cleanup()
{
    // Has to come before the reset: deleting the files inside needs write permission on the
    // folder.
    chmod(Path(m_dir->path()).constData(), 0755); // a row may have left it read-only
    m_dir.reset();
    m_outside.reset();
}

void TestLogFile::bytes_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QByteArray>("kept");     // what the earlier part becomes
    QTest::addColumn<bool>("appended");       // the same file, its older bytes untouched
    QTest::addColumn<bool>("asWholeRewrite"); // the bytes a whole rewrite gives

    // No file existed, so appended is false, although the new log holds nothing but the mark and
    // the new lines.
    QTest::newRow("new log") << false << QByteArray() << Bom << false << true;
    // An empty file counts as one to append to: it gets the mark and keeps its inode.
    QTest::newRow("empty file") << true << QByteArray() << Bom << true << true;
    QTest::newRow("only the mark") << true << Bom << Bom << true << true;
    QTest::newRow("mark, CR LF lines") << true << QByteArray(Bom + "old 1\r\nold 2\r\n")
                                       << QByteArray(Bom + "old 1\r\nold 2\r\n") << true << true;
    QTest::newRow("mark, Japanese") << true << QByteArray(Bom + "削除\r\n") << QByteArray(Bom + "削除\r\n") << true << true;
    QTest::newRow("mark, last line without a break") << true << QByteArray(Bom + "old 1\r\nold 2")
                                                     << QByteArray(Bom + "old 1\r\nold 2\r\n") << true << true;
    // The last CR is completed by a single LF. Adding a full CR LF would leave CR CR LF, which
    // reads as an extra blank line.
    QTest::newRow("mark, last line ends in CR") << true << QByteArray(Bom + "old 1\r\nold 2\r")
                                                << QByteArray(Bom + "old 1\r\nold 2\r\n") << true << true;
    QTest::newRow("mark, one line without a break") << true << QByteArray(Bom + "x") << QByteArray(Bom + "x\r\n") << true
                                                    << true;
    // Older bytes are never written again: LF line ends of earlier lines stay as they are.
    QTest::newRow("mark, LF lines stay LF") << true << QByteArray(Bom + "old 1\nold 2\n")
                                            << QByteArray(Bom + "old 1\nold 2\n") << true << false;
    // A mark can only be put in front by writing the whole log again, so appended is false for the
    // rows without one.
    QTest::newRow("no mark, CR LF lines") << true << QByteArray("old 1\r\nold 2\r\n")
                                          << QByteArray(Bom + "old 1\r\nold 2\r\n") << false << true;
    QTest::newRow("no mark, LF, CR and no break at the end") << true << QByteArray("a\nb\rc")
                                                             << QByteArray(Bom + "a\r\nb\r\nc\r\n") << false << true;
    // CR LF counts as one break, and a lone LF or CR as one each. The text is therefore a followed
    // by four blank lines, which gives five CR LF pairs.
    QTest::newRow("no mark, blank lines") << true << QByteArray("a\n\n\r\n\r\r") << QByteArray(Bom + "a\r\n\r\n\r\n\r\n\r\n")
                                          << false << true;
    QTest::newRow("no mark, Japanese") << true << QByteArray("削除\n") << QByteArray(Bom + "削除\r\n") << false << true;
    // Three mark bytes further in do not count as the log's mark. They are kept as text, and a
    // real mark is put in front.
    QTest::newRow("no mark, a mark inside is text") << true << QByteArray("a\r\n" + Bom + "b")
                                                    << QByteArray(Bom + "a\r\n" + Bom + "b\r\n") << false << true;
}

void TestLogFile::bytes()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, existing);
    QFETCH(QByteArray, kept);
    QFETCH(bool, appended);
    QFETCH(bool, asWholeRewrite);

    if (exists)
        QVERIFY(WriteFile(log(), existing));
    // For a new log this holds inode 0, which is not compared because those rows have appended set
    // to false.
    const struct stat before = Stat(log());
    QString reason;
    QVERIFY2(AppendLogLines(log(), Lines, &reason), qPrintable(reason));
    const QByteArray after = ReadFile(log());
    QCOMPARE(after, kept + Added());
    // A second way to reach the expected bytes, through the decoder, which also checks the
    // hand-written kept column.
    if (asWholeRewrite)
        QCOMPARE(after, WholeRewrite(existing, Lines));
    if (appended) {
        // An equal inode shows that the log was not replaced by a new file with the same contents.
        QCOMPARE(Stat(log()).st_ino, before.st_ino);
        QVERIFY(after.startsWith(existing));
    }
    QCOMPARE(Entries(m_dir->path()), QStringList{"mrgt_log.txt"}); // no temporary file left

    // A second save adds only its own lines.
    QVERIFY(AppendLogLines(log(), {QStringLiteral("next")}, &reason));
    // The first save left a mark and a closing CR LF, so neither may be added again here.
    QCOMPARE(ReadFile(log()), after + "next\r\n");
}

void TestLogFile::places_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("reason"); // empty: the lines are appended

    // The control row: the same steps with nothing in the way must succeed.
    QTest::newRow("regular file") << "regular" << "";
    QTest::newRow("FIFO") << "fifo" << "not a regular file";
    // Reading through this link would never reach an end, so the link has to be refused before any
    // reading starts.
    QTest::newRow("link to /dev/zero") << "zero" << "symbolic link";
    QTest::newRow("folder") << "folder" << "not a regular file";
    QTest::newRow("socket") << "socket" << "not a regular file";
    QTest::newRow("dangling link") << "dangling" << "symbolic link";
    QTest::newRow("link to an outside file") << "outside" << "symbolic link";
    QTest::newRow("link to an outside file without mark") << "outside, no mark" << "symbolic link";
    QTest::newRow("link to a link to an outside file") << "link to link" << "symbolic link";
    QTest::newRow("read-only file") << "read-only" << "read-only file";
    QTest::newRow("immutable file") << "immutable" << SystemErrorText(EPERM);
    QTest::newRow("UTF-16 file") << "utf16" << "not UTF-8 text";
    // The byte E3 begins a three-byte character, and the file ends after the second byte.
    QTest::newRow("no mark, cut-off character") << "cut" << "not UTF-8 text";
    // The mark does not vouch for the rest: E9 would begin a three-byte character, but CR follows.
    // A log that could simply be appended to is still refused.
    QTest::newRow("mark, Latin-1 last line") << "latin1" << "not UTF-8 text";
    QTest::newRow("program folder gone") << "no folder" << SystemErrorText(ENOENT);
    QTest::newRow("program folder is a file") << "file as folder" << SystemErrorText(ENOTDIR);
}

void TestLogFile::places()
{
    QFETCH(QString, place);
    QFETCH(QString, reason);

    const QString outside = m_outside->filePath(QStringLiteral("outside.txt"));
    const QByteArray outsideBytes = Bom + "2020-01-01 00:00:00 not the log\r\n";
    QVERIFY(WriteFile(outside, outsideBytes));
    QString path = log();
    const QByteArray old = Bom + "2020-01-01 00:00:00 old\r\n";
    // Declared at the level of the whole test, so that it lasts until the last comparison.
    Immutable immutable;
    const PlaceMade made = MakePlace(place, path, old, outside, immutable);
    if (made == PlaceMade::Unsupported)
        QSKIP("this file system does not make files immutable");
    // MakePlace must also report Made for the names it leaves to the branches below, or those rows
    // would stop here.
    QVERIFY(made == PlaceMade::Made);
    if (place == QLatin1String("outside, no mark")) {
        // Without the mark, a save that followed the link would rewrite the outside file instead
        // of appending to it. QFile::link does not overwrite, so nothing may stand at path yet.
        QVERIFY(WriteFile(outside, "2020-01-01 00:00:00 not the log\n"));
        QVERIFY(QFile::link(outside, path));
    }
    if (place == QLatin1String("utf16"))
        QVERIFY(WriteFile(path, Utf16LeFile(QStringLiteral("old\r\n"))));
    if (place == QLatin1String("cut"))
        QVERIFY(WriteFile(path, "ok\r\n\xE3\x81"));
    if (place == QLatin1String("latin1"))
        QVERIFY(WriteFile(path, Bom + "caf\xE9\r\n"));
    if (place == QLatin1String("no folder"))
        path = m_dir->filePath(QStringLiteral("gone/mrgt_log.txt"));
    if (place == QLatin1String("file as folder")) {
        QVERIFY(WriteFile(m_dir->filePath(QStringLiteral("file")), "x"));
        path = m_dir->filePath(QStringLiteral("file/mrgt_log.txt"));
    }

    // Taken after the setup is complete, because two of the branches above change path itself.
    const QString placeBefore = DescribePlace(path);
    const QString outsideBefore = DescribePlace(outside);
    const QStringList outsideEntries = Entries(m_outside->path());
    const QStringList entries = Entries(m_dir->path());

    const ChildResult result = Save(path);
    // Separates a child that hung or crashed from one that returned a refusal.
    QVERIFY2(result.status == ChildResult::Returned, qPrintable(result.describe()));
    if (reason.isEmpty()) {
        QCOMPARE(result.output, QByteArray("ok"));
        QCOMPARE(ReadFile(path), old + Added());
    } else {
        // Not one line is written, and the caller learns why.
        QCOMPARE(QString::fromUtf8(result.output), QStringLiteral("failed: ") + reason);
        QCOMPARE(DescribePlace(path), placeBefore);
    }
    QCOMPARE(DescribePlace(outside), outsideBefore);
    QCOMPARE(Entries(m_outside->path()), outsideEntries);
    QCOMPARE(Entries(m_dir->path()), entries); // nothing made beside it either
    // The link must still be a link to the device, and not have been replaced by a regular file.
    if (place == QLatin1String("zero"))
        QCOMPARE(QFile::symLinkTarget(path), QStringLiteral("/dev/zero"));
}

void TestLogFile::folderTheUserCannotWrite_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QByteArray>("kept");

    QTest::newRow("log with mark: appended") << true << QByteArray(Bom + "old\r\n") << QByteArray(Bom + "old\r\n");
    // The missing mark calls for a rewrite, but no new file can be made beside the log, so the
    // bytes are replaced inside it.
    QTest::newRow("log without mark: rewritten where it lies") << true << QByteArray("old\nlines") << QByteArray(Bom + "old\r\nlines\r\n");
    QTest::newRow("no log: cannot be made") << false << QByteArray() << QByteArray();
}

// The folder takes no new file, the log itself is writable (`echo >> mrgt_log.txt` works):
// the save works all the same, in the same file, which keeps its owner.
void TestLogFile::folderTheUserCannotWrite()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, existing);
    QFETCH(QByteArray, kept);

    if (exists) {
        QVERIFY(WriteFile(log(), existing));
        // Lets nobody write a log that root owns, while the folder still takes no new files from
        // nobody. Unlike a mode given at creation, chmod is not reduced by the umask.
        QVERIFY(chmod(Path(log()).constData(), 0666) == 0);
    }
    // Root may write any folder: the save then runs as nobody, in root's folder.
    const bool asNobody = RunningAsRoot();
    if (!asNobody)
        QVERIFY(chmod(Path(m_dir->path()).constData(), 0555) == 0);
    const struct stat before = Stat(log());

    const ChildResult result = Save(log(), asNobody);
    QVERIFY2(result.status == ChildResult::Returned, qPrintable(result.describe()));
    if (!exists) {
        QCOMPARE(QString::fromUtf8(result.output), QStringLiteral("failed: ") + SystemErrorText(EACCES));
        QCOMPARE(Entries(m_dir->path()), QStringList());
        // Without a log there is no earlier owner, mode or inode to compare.
        return;
    }
    QCOMPARE(result.output, QByteArray("ok"));
    QCOMPARE(ReadFile(log()), kept + Added());
    const struct stat after = Stat(log());
    // The same inode means the log was written in place; a replacement would have needed write
    // permission on the folder.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(Entries(m_dir->path()), QStringList{"mrgt_log.txt"});
}

void TestLogFile::otherOwner_data()
{
    QTest::addColumn<QString>("fileOwner"); // "root", "nobody", or "" for no log
    QTest::addColumn<QString>("folderOwner");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<QString>("ownerAfter");

    // A run through sudo must not take the user's log away from the user.
    QTest::newRow("root appends to the user's log") << "nobody" << "root" << true << false << "nobody";
    QTest::newRow("root rewrites the user's log without mark") << "nobody" << "root" << false << false << "nobody";
    // A new log takes the owner of the folder, not of the process that makes it. The mark column
    // has no effect here, as no file is written beforehand.
    QTest::newRow("root makes a log in the user's folder") << "" << "nobody" << true << false << "nobody";
    // A user who may write root's log (mode 666) in the user's own folder: the log stays root's.
    QTest::newRow("the user appends to root's log") << "root" << "nobody" << true << true << "root";
    // Nobody could put a new file in this folder, but that file would belong to nobody, and giving
    // it to root takes privileges. Keeping the owner therefore means rewriting the existing file.
    QTest::newRow("the user rewrites root's log without mark") << "root" << "nobody" << false << true << "root";
}

void TestLogFile::otherOwner()
{
    QFETCH(QString, fileOwner);
    QFETCH(QString, folderOwner);
    QFETCH(bool, mark);
    QFETCH(bool, asNobody);
    QFETCH(QString, ownerAfter);
    if (!RunningAsRoot())
        QSKIP("files of another owner need root to set up");

    auto uidOf = [](const QString& who) { return who == QLatin1String("nobody") ? NobodyUid() : 0u; };
    auto gidOf = [](const QString& who) { return who == QLatin1String("nobody") ? NobodyGid() : 0u; };
    QVERIFY(chown(Path(m_dir->path()).constData(), uidOf(folderOwner), gidOf(folderOwner)) == 0);
    const QByteArray existing = mark ? Bom + "old\r\n" : QByteArray("old\n");
    if (!fileOwner.isEmpty()) {
        QVERIFY(WriteFile(log(), existing));
        QVERIFY(chown(Path(log()).constData(), uidOf(fileOwner), gidOf(fileOwner)) == 0);
        // Mode 0666 lets nobody write root's log. Mode 0640 differs from the 0644 that new files
        // commonly get, so a lost mode shows up below.
        QVERIFY(chmod(Path(log()).constData(), fileOwner == QLatin1String("root") ? 0666 : 0640) == 0);
    }
    const struct stat before = Stat(log());

    const ChildResult result = Save(log(), asNobody);
    QVERIFY2(result.status == ChildResult::Returned, qPrintable(result.describe()));
    QCOMPARE(result.output, QByteArray("ok"));
    // The result is the same with and without an earlier mark, since the rewrite adds the mark and
    // turns LF into CR LF.
    QCOMPARE(ReadFile(log()), (fileOwner.isEmpty() ? Bom : Bom + "old\r\n") + Added());
    const struct stat after = Stat(log());
    QCOMPARE(after.st_uid, uidOf(ownerAfter));
    QCOMPARE(after.st_gid, gidOf(ownerAfter));
    if (!fileOwner.isEmpty())
        QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(Entries(m_dir->path()), QStringList{"mrgt_log.txt"});
}

void TestLogFile::failedWriteLeavesTheLogAsItWas_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<bool>("folderWritable");

    QTest::newRow("append") << true << true << true;
    // Without a mark the whole log is rewritten, and folderWritable decides whether that goes
    // through a new file or happens in place.
    QTest::newRow("whole rewrite to a new file") << true << false << true;
    QTest::newRow("whole rewrite where it lies") << true << false << false;
    QTest::newRow("new log") << false << true << true;
}

// A file-size limit stands for a full disk: the write fails part of the way.
void TestLogFile::failedWriteLeavesTheLogAsItWas()
{
    QFETCH(bool, exists);
    QFETCH(bool, mark);
    QFETCH(bool, folderWritable);

    // One line is 25 bytes, so this is 100 bytes, or 103 with the mark.
    const QByteArray existing = (mark ? Bom : QByteArray()) + QByteArray("2020-01-01 00:00:00 old\r\n").repeated(4);
    if (exists) {
        QVERIFY(WriteFile(log(), existing));
        QVERIFY(chmod(Path(log()).constData(), 0666) == 0);
    }
    // Root ignores the folder's mode, so the row with a folder that cannot be written needs
    // another user when root runs the tests.
    const bool asNobody = !folderWritable && RunningAsRoot();
    if (!folderWritable && !asNobody)
        QVERIFY(chmod(Path(m_dir->path()).constData(), 0555) == 0);
    const QString before = DescribePlace(log(), false); // cutting back a failed append is a write

    // Each line takes 64 bytes with its CR LF, 12800 in all. An append has room for 100, so it can
    // write one whole line and part of the next before it fails.
    const QStringList many(200, QStringLiteral("2024-05-06 07:08:09 Deleted: /a/long/enough/path/to/a/file.tmp"));
    const ChildResult result = Save(log(), asNobody, many, existing.size() + 100);
    QVERIFY2(result.status == ChildResult::Returned, qPrintable(result.describe()));
    // EFBIG is the error for passing the size limit; a disk that is really full reports ENOSPC.
    QCOMPARE(QString::fromUtf8(result.output), QStringLiteral("failed: ") + SystemErrorText(EFBIG));
    // Whatever was written before the failure has to be undone, both after an append and after a
    // rewrite in place.
    QCOMPARE(DescribePlace(log(), false), before);
    // A half-written new file must be gone as well, and where there was no log, none may appear.
    QCOMPARE(Entries(m_dir->path()), exists ? QStringList{"mrgt_log.txt"} : QStringList());
}

// Creates a QCoreApplication without the GUI part, so the tests run without a display.
QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
