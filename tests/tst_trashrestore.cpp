/*
 * Checks Trash::Restore against real files and folders in a temporary tree. A test moves files
 * away through Trashed, keeps the TrashedEntry it returns, changes the disk as its case asks and
 * hands the entry to Restore. It then compares the result with the expected one, along with things
 * like the reason text, the files' identity or content, folder modes and what the trash still
 * holds. The environment set by init decides where the home trash lies, so init has to run before
 * a Trash is used.
 */
#include "OtherMount.h"
#include "TestSupport.h"
#include "TrashCli.h"

#include "platform/FolderHandle.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Bringing files back from the trash as a trash client must: from the trash's own record,
// to the place the caller expects only, nothing replaced, folders made again, the record
// removed; trash-cli checks the trash afterwards.

Q_DECLARE_METATYPE(RestoreResult)

namespace {

// Device and inode together name one file on a running system. A rename keeps both, while a copy
// gets a new inode, so equal ids before and after show that the file itself was moved.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId& other) const { return device == other.device && inode == other.inode; }
};

// Uses lstat, so a link is identified as itself and not as its target. A path that cannot be
// examined gives {0, 0}, and two such paths compare equal: check that the file exists before
// relying on a match.
FileId IdOf(const QByteArray& path)
{
    struct stat st;
    if (lstat(path.constData(), &st) != 0)
        return FileId();
    return {st.st_dev, st.st_ino};
}

// A dangling link counts as existing here, because lstat does not look at the target.
bool Exists(const QByteArray& path)
{
    struct stat st;
    return lstat(path.constData(), &st) == 0;
}

// By the bytes of its path: a name that is not UTF-8 has no text to name it by.
bool WriteBytes(const QByteArray& path, const QByteArray& bytes)
{
    // O_EXCL makes this fail when the name is already taken, even by a dangling link, so a test
    // cannot start from a leftover file.
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as a failure. The close below stands first in its condition so that the
    // descriptor is closed whether or not the write succeeded.
    const bool written = write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return close(fd) == 0 && written;
}

QByteArray ReadBytes(const QByteArray& path)
{
    // One read of at most 4096 bytes is enough here: the longest content is "content of " plus a
    // 255-byte name, 266 bytes. Longer files would come back cut.
    QByteArray bytes(4096, '\0');
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    const ssize_t n = fd < 0 ? -1 : read(fd, bytes.data(), size_t(bytes.size()));
    if (fd >= 0)
        close(fd);
    // A failed open or read leaves n at -1, which becomes length 0, so the caller gets an empty
    // array and not 4096 zero bytes.
    bytes.truncate(qMax<ssize_t>(n, 0));
    return bytes;
}

unsigned ModeOf(const QString& path)
{
    struct stat st;
    // The mask drops the file type and keeps the permission, set-id and sticky bits. A missing
    // path gives 0, which cannot pass for the 0700 or 0751 the tests expect.
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

// Moves the file at path to the trash; where it went.
TrashedEntry Trashed(Trash& trash, const QByteArray& path)
{
    QByteArray name;
    const FolderHandle folder = FolderHandle::OpenContaining(path, name);
    TrashedEntry placed;
    // A failed move yields an entry with empty fields, so callers notice it by checking name or
    // original.
    if (!trash.MoveToTrash(folder, name, path, &placed))
        return TrashedEntry();
    return placed;
}

} // namespace

class TestTrashRestore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test calls this before each test function and again before each data row, so every row
    // starts with an empty home trash.
    void init();

    void roundTrip_data();
    void roundTrip();
    void recordsTheRealPlace();
    void removedFoldersAreMadeAgain();
    void madeFoldersBelongToTheFolderOwner();
    void whatCannotGoBack_data();
    void whatCannotGoBack();
    void systemRefusal();
    void otherMount();
    void otherMountGone();

private:
    QString NewFolder(const QString& name);
    // Follows m_dataHome, so the answer changes with each init. Paths built from it hold for the
    // current row only.
    QString HomeTrash() const { return m_dataHome + QStringLiteral("/Trash"); }

    QTemporaryDir m_root;
    QString m_dataHome;
    // Shared by init, NewFolder and the link name in recordsTheRealPlace. It only grows, so names
    // do not repeat within m_root, which lives for the whole run.
    int m_folders = 0;
};

void TestTrashRestore::initTestCase()
{
    QVERIFY(m_root.isValid());
    // Checked here because a failure in initTestCase stops the run before any test, where
    // otherwise the checks that use trash-cli would fail one by one.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("trash-list")).isEmpty(),
             "trash-cli is missing: run scripts/setup.sh");
    // Keeps whatever looks in HOME, trash-cli included, away from the real home folder of whoever
    // runs the tests.
    qputenv("HOME", QFile::encodeName(m_root.filePath(QStringLiteral("home"))));
}

void TestTrashRestore::init()
{
    // The folder is named but not made: on the first call it is data-1/share, and the home trash
    // is expected at data-1/share/Trash. The trash code has to make the missing levels itself.
    m_dataHome = m_root.filePath(QStringLiteral("data-%1/share").arg(++m_folders));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome));
}

QString TestTrashRestore::NewFolder(const QString& name)
{
    // The name is filled in first and the number second, so "case" and 2 give "case-2". A name
    // holding a place marker such as %1 would take the number itself; callers pass plain words.
    const QString folder = m_root.filePath(QStringLiteral("%1-%2").arg(name).arg(++m_folders));
    QDir().mkpath(folder);
    return folder;
}

void TestTrashRestore::roundTrip_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("plain") << QByteArray("notes.txt");
    QTest::newRow("Japanese and blanks") << QByteArray("写真 一覧（２０２４）.txt");
    // Trash records hold percent-encoded paths. If the percent signs were stored bare, decoding
    // would turn %41%2F into "A/" and change both the name and the folder.
    QTest::newRow("percent") << QByteArray("100% done %41%2F.txt");
    // A record is made of lines, so a bare line break in the name would cut its path in two.
    QTest::newRow("newline") << QByteArray("two\nlines.txt");
    QTest::newRow("not UTF-8") << QByteArray("caf\xE9 \xFF.doc");
    QTest::newRow("hidden") << QByteArray(".hidden");
    // 251 + 4 = 255 bytes, the usual limit for one name. The record adds ".trashinfo", 10 bytes
    // more, so the trash has to pick a shorter name; that is why the test looks the file up by
    // placed.name.
    QTest::newRow("255 bytes") << QByteArray(251, 'n') + ".txt";
}

// A file goes to the trash and back: the very same file, where it was, and no trash lists it.
void TestTrashRestore::roundTrip()
{
    QFETCH(QByteArray, name);
    // Joined as bytes, since a name that is not UTF-8 would not survive a trip through QString.
    const QByteArray path = QFile::encodeName(NewFolder(QStringLiteral("case"))) + '/' + name;
    // The blank before and the line break after tie the match to a whole path in the listing, so a
    // longer path that merely contains this one does not count.
    const QString listed = QLatin1Char(' ') + QFile::decodeName(path) + QLatin1Char('\n');
    const QByteArray content = "content of " + name;
    QVERIFY(WriteBytes(path, content));
    const FileId id = IdOf(path);

    Trash trash;
    const TrashedEntry placed = Trashed(trash, path);
    QCOMPARE(placed.original, path);
    QCOMPARE(placed.trashFolder, QFile::encodeName(HomeTrash()));
    QCOMPARE(IdOf(placed.trashFolder + "/files/" + placed.name), id);
    QVERIFY(!Exists(path));
    QVERIFY2(TrashList().contains(listed), qPrintable(TrashList()));

    Trash another; // a later start of the program
    QString reason;
    QCOMPARE(another.Restore(placed, reason), RestoreResult::Restored);
    QVERIFY2(reason.isEmpty(), qPrintable(reason));
    QCOMPARE(IdOf(path), id);
    QCOMPARE(ReadBytes(path), content);
    QCOMPARE(TrashInfoFiles(HomeTrash()), QStringList());
    // Hidden is asked for because a leftover whose name starts with a dot would otherwise go
    // unseen.
    QCOMPARE(QDir(HomeTrash() + QStringLiteral("/files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QVERIFY2(!TrashList().contains(listed), qPrintable(TrashList()));

    // Once back it is no longer in the trash: a second restore says so and touches nothing.
    QCOMPARE(another.Restore(placed, reason), RestoreResult::NotInTrash);
    QCOMPARE(IdOf(path), id);
    unlink(path.constData()); // a name that is not text is beyond QTemporaryDir
}

// A file reached through a link is recorded where it really is, so that it goes back there
// without following any link.
void TestTrashRestore::recordsTheRealPlace()
{
    const QString real = NewFolder(QStringLiteral("real"));
    const QString link = m_root.filePath(QStringLiteral("link-%1").arg(++m_folders));
    QVERIFY(QFile::link(real, link));
    QVERIFY(WriteFile(real + QStringLiteral("/sub/a.txt"), "a"));

    Trash trash;
    const TrashedEntry placed = Trashed(trash, QFile::encodeName(link + QStringLiteral("/sub/a.txt")));
    QCOMPARE(placed.original, QFile::encodeName(real + QStringLiteral("/sub/a.txt")));
    QVERIFY2(TrashList().contains(QLatin1Char(' ') + real + QStringLiteral("/sub/a.txt\n")), qPrintable(TrashList()));
    // With the folder gone, Restore must make it again from the recorded path, which runs through
    // the real folder and not the link.
    QVERIFY(QDir(real + QStringLiteral("/sub")).removeRecursively());

    QString reason;
    QCOMPARE(trash.Restore(placed, reason), RestoreResult::Restored);
    QCOMPARE(ReadFile(real + QStringLiteral("/sub/a.txt")), QByteArray("a"));
    QVERIFY(QFileInfo(link).isSymLink());
}

// The folders a run removed once they were empty come back, private to their owner; the
// folders that are there are left as they are.
void TestTrashRestore::removedFoldersAreMadeAgain()
{
    const QString root = NewFolder(QStringLiteral("tree"));
    QVERIFY(WriteFile(root + QStringLiteral("/keep/kept.jpg"), "kept"));
    // 0751 differs from the 0700 given to folders made again and from the common 0755, so a change
    // to the kept folder's mode would show.
    QCOMPARE(chmod(QFile::encodeName(root + QStringLiteral("/keep")).constData(), 0751), 0);
    // Three cases in one list: a folder that stays, two missing levels under it, and a folder
    // shared by two files. Restoring c.txt makes "gone" again; d.txt then has to accept finding it
    // there.
    const QStringList files = {"keep/a.txt", "keep/deep/er/b.txt", "gone/c.txt", "gone/d.txt"};
    for (const QString& file : files)
        QVERIFY(WriteFile(root + QLatin1Char('/') + file, file.toUtf8()));
    const unsigned keptMode = ModeOf(root + QStringLiteral("/keep"));

    Trash trash;
    QList<TrashedEntry> placed;
    for (const QString& file : files)
        placed.append(Trashed(trash, QFile::encodeName(root + QLatin1Char('/') + file)));
    QVERIFY(QDir(root + QStringLiteral("/keep/deep")).removeRecursively());
    QVERIFY(QDir(root + QStringLiteral("/gone")).removeRecursively());

    QString reason;
    for (const TrashedEntry& entry : std::as_const(placed))
        QCOMPARE(trash.Restore(entry, reason), RestoreResult::Restored);
    // Each file holds its own relative path, so two files restored into each other's places would
    // be caught.
    for (const QString& file : files)
        QCOMPARE(ReadFile(root + QLatin1Char('/') + file), file.toUtf8());
    for (const char* folder : {"keep/deep", "keep/deep/er", "gone"})
        QCOMPARE(ModeOf(root + QLatin1Char('/') + folder), 0700u);
    QCOMPARE(ModeOf(root + QStringLiteral("/keep")), keptMode);
    QCOMPARE(ReadFile(root + QStringLiteral("/keep/kept.jpg")), QByteArray("kept"));
    QCOMPARE(TrashInfoFiles(HomeTrash()), QStringList());
}

// Folders root makes again in a user's folder are the user's, so the files in them stay
// within the user's reach.
void TestTrashRestore::madeFoldersBelongToTheFolderOwner()
{
    if (!RunningAsRoot())
        QSKIP("only root makes folders in another user's folder");
    const QString root = NewFolder(QStringLiteral("theirs"));
    QVERIFY(WriteFile(root + QStringLiteral("/sub/a.txt"), "a"));
    // Only the outer folder changes hands; "sub" keeps root as its owner until it is removed. The
    // new "sub" can therefore get the right owner only from the folder it is made in.
    QCOMPARE(chown(QFile::encodeName(root).constData(), NobodyUid(), NobodyGid()), 0);
    Trash trash;
    const TrashedEntry placed = Trashed(trash, QFile::encodeName(root + QStringLiteral("/sub/a.txt")));
    QVERIFY(QDir(root + QStringLiteral("/sub")).removeRecursively());
    QString reason;
    QCOMPARE(trash.Restore(placed, reason), RestoreResult::Restored);
    QFileInfo sub(root + QStringLiteral("/sub"));
    QCOMPARE(sub.ownerId(), NobodyUid());
    QCOMPARE(sub.groupId(), NobodyGid());
}

void TestTrashRestore::whatCannotGoBack_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<RestoreResult>("result");
    QTest::addColumn<bool>("staysInTrash"); // the file and its record are still in the trash
    QTest::newRow("place taken by a file") << "file in place" << RestoreResult::PlaceTaken << true;
    QTest::newRow("place taken by a folder") << "folder in place" << RestoreResult::PlaceTaken << true;
    QTest::newRow("place taken by a dangling link") << "link in place" << RestoreResult::PlaceTaken << true;
    QTest::newRow("a file where its folder was") << "file for folder" << RestoreResult::PlaceTaken << true;
    QTest::newRow("a link where its folder was") << "link for folder" << RestoreResult::PlaceTaken << true;
    // For the rows with false the checks of the trashed content are skipped, but the comparison of
    // before and after still applies.
    QTest::newRow("file gone from the trash") << "file gone" << RestoreResult::NotInTrash << false;
    QTest::newRow("record gone from the trash") << "record gone" << RestoreResult::NotInTrash << false;
    QTest::newRow("restored by trash-restore") << "restored" << RestoreResult::NotInTrash << false;
    QTest::newRow("trash emptied") << "trash gone" << RestoreResult::NotInTrash << false;
    QTest::newRow("record names another place") << "other place" << RestoreResult::OtherRecord << true;
    QTest::newRow("another file under its trash name") << "name reused" << RestoreResult::OtherRecord << true;
}

// Whatever stands in the way, nothing is replaced, nothing outside is touched, and a file
// that cannot go back stays in the trash with its record, restorable by hand.
void TestTrashRestore::whatCannotGoBack()
{
    QFETCH(QString, obstacle);
    QFETCH(RestoreResult, result);
    QFETCH(bool, staysInTrash);
    const QString root = NewFolder(QStringLiteral("case"));
    const QString elsewhere = NewFolder(QStringLiteral("elsewhere"));
    const QString path = root + QStringLiteral("/sub/a.txt");
    QVERIFY(WriteFile(path, "mine"));
    Trash trash;
    const TrashedEntry placed = Trashed(trash, QFile::encodeName(path));
    // An empty name would mean the move failed, and the paths built from it below would point at
    // no trashed file.
    QVERIFY(!placed.name.isEmpty());
    const QString inTrash = HomeTrash() + QStringLiteral("/files/") + QFile::decodeName(placed.name);
    const QString record = HomeTrash() + QStringLiteral("/info/") + QFile::decodeName(placed.name)
        + QStringLiteral(".trashinfo");

    if (obstacle == QLatin1String("file in place")) {
        QVERIFY(WriteFile(path, "new"));
    } else if (obstacle == QLatin1String("folder in place")) {
        QVERIFY(QDir().mkpath(path));
    } else if (obstacle == QLatin1String("link in place")) {
        // The target does not exist, so a check that followed the link would take the place to be
        // free.
        QVERIFY(QFile::link(QStringLiteral("nowhere"), path));
    } else if (obstacle == QLatin1String("file for folder")) {
        QVERIFY(QDir(root + QStringLiteral("/sub")).removeRecursively());
        QVERIFY(WriteFile(root + QStringLiteral("/sub"), "a file"));
    } else if (obstacle == QLatin1String("link for folder")) {
        QVERIFY(QDir(root + QStringLiteral("/sub")).removeRecursively());
        // Following this link would put the file in elsewhere as a.txt; the description of that
        // folder, taken before and after, would show it.
        QVERIFY(QFile::link(elsewhere, root + QStringLiteral("/sub")));
    } else if (obstacle == QLatin1String("file gone")) {
        QVERIFY(QFile::remove(inTrash));
    } else if (obstacle == QLatin1String("record gone")) {
        QVERIFY(QFile::remove(record));
    } else if (obstacle == QLatin1String("restored")) {
        QVERIFY(TrashRestore(path));
        // The place is occupied here as well, yet NotInTrash is expected: an entry that has left
        // the trash is reported as such, ahead of the taken place.
        QVERIFY(WriteFile(path, "edited since"));
    } else if (obstacle == QLatin1String("trash gone")) {
        QVERIFY(QDir(HomeTrash()).removeRecursively());
    } else if (obstacle == QLatin1String("other place")) {
        QByteArray bytes = ReadFile(record);
        // Both paths are percent-encoded with the slashes left alone, to match how the record
        // stores them. If the encodings differed nothing would be replaced, and the OtherRecord
        // result would not come.
        bytes.replace(QFile::encodeName(path).toPercentEncoding("/"), QFile::encodeName(elsewhere + "/a.txt").toPercentEncoding("/"));
        QVERIFY(QFile::remove(record));
        QVERIFY(WriteFile(record, bytes));
    } else if (obstacle == QLatin1String("name reused")) {
        // Restoring with trash-cli frees the name in the trash, so the next a.txt can take it. The
        // comparison below confirms the name really was reused; without that the case would test
        // nothing.
        QVERIFY(TrashRestore(path));
        QVERIFY(QFile::remove(path));
        QVERIFY(WriteFile(elsewhere + QStringLiteral("/a.txt"), "another"));
        Trash other; // another program, which knows nothing of the names this one used
        QCOMPARE(Trashed(other, QFile::encodeName(elsewhere + QStringLiteral("/a.txt"))).name, placed.name);
    }
    // Described after the obstacle is set up, so the later comparison shows only what Restore
    // itself did.
    const QString placeBefore = DescribePlace(path, false);
    const QString elsewhereBefore = DescribePlace(elsewhere, false);
    const QString inTrashBefore = DescribePlace(inTrash, false);
    const QByteArray recordBefore = ReadFile(record);

    QString reason;
    QCOMPARE(trash.Restore(placed, reason), result);
    QVERIFY(!reason.isEmpty());
    QCOMPARE(DescribePlace(path, false), placeBefore);
    QCOMPARE(DescribePlace(elsewhere, false), elsewhereBefore);
    QCOMPARE(DescribePlace(inTrash, false), inTrashBefore);
    QCOMPARE(ReadFile(record), recordBefore);
    if (staysInTrash) {
        QVERIFY(QFileInfo::exists(record));
        // When the name was reused, the file lying there is the other one, and it must still be
        // whole.
        QCOMPARE(ReadFile(inTrash), obstacle == QLatin1String("name reused") ? QByteArray("another") : QByteArray("mine"));
    }
}

// A folder that takes no new entry (immutable for root, read-only for others): the system's
// refusal is the reason, the file stays in the trash.
void TestTrashRestore::systemRefusal()
{
    const QString root = NewFolder(QStringLiteral("case"));
    const QString path = root + QStringLiteral("/a.txt");
    QVERIFY(WriteFile(path, "mine"));
    Trash trash;
    const TrashedEntry placed = Trashed(trash, QFile::encodeName(path));
    Immutable immutable;
    int expected = EACCES;
    // Permission bits do not stop root, so root needs the immutable flag, which is refused with
    // EPERM. Other users get EACCES from a folder without write permission.
    if (RunningAsRoot()) {
        if (!immutable.Set(root))
            QSKIP("this file system does not make folders immutable");
        expected = EPERM;
    } else {
        QCOMPARE(chmod(QFile::encodeName(root).constData(), 0555), 0);
    }
    QString reason;
    // The result is kept and the folder unlocked before anything is compared: a failing QCOMPARE
    // leaves the function at once, and the folder would stay locked when the temporary tree is
    // deleted.
    const RestoreResult result = trash.Restore(placed, reason);
    immutable.Release();
    chmod(QFile::encodeName(root).constData(), 0755);
    QCOMPARE(result, RestoreResult::Failed);
    QCOMPARE(reason, SystemErrorText(expected));
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(TrashInfoFiles(HomeTrash()).size(), 1);
}

// A file from another mount goes back from that mount's trash, whose record names it
// relative to the top of the mount; its removed folders are made again there.
void TestTrashRestore::otherMount()
{
    OtherMount mount(NewFolder(QStringLiteral("mnt")));
    if (!mount.IsValid())
        QSKIP("no writable file system other than the temp folder's (root mounts a tmpfs)");
    const QString path = mount.Work() + QStringLiteral("/sub/写真 100%.jpg");
    QVERIFY(WriteFile(path, "photo"));
    Trash trash;
    const TrashedEntry placed = Trashed(trash, QFile::encodeName(path));
    // The trash lies at the top of the mount and carries the user id, for example .Trash-1000 for
    // user 1000.
    QCOMPARE(placed.trashFolder, QFile::encodeName(mount.Top() + QStringLiteral("/.Trash-%1").arg(getuid())));
    QCOMPARE(placed.original, QFile::encodeName(path));
    QVERIFY(TrashList().contains(QLatin1Char(' ') + path + QLatin1Char('\n')));
    QVERIFY(QDir(mount.Work() + QStringLiteral("/sub")).removeRecursively());

    // A new Trash shares no memory with the first, so the entry and what lies on the disk must be
    // enough to restore from.
    Trash later;
    QString reason;
    QCOMPARE(later.Restore(placed, reason), RestoreResult::Restored);
    QCOMPARE(ReadFile(path), QByteArray("photo"));
    QCOMPARE(ModeOf(mount.Work() + QStringLiteral("/sub")), 0700u);
    QCOMPARE(TrashInfoFiles(mount.Top()), QStringList());
    QVERIFY(!TrashList().contains(QLatin1Char(' ') + path + QLatin1Char('\n')));
    // The home trash must not even have been started: the file never left its own mount.
    QVERIFY(!QFileInfo::exists(HomeTrash() + QStringLiteral("/info")));
}

// The mount is gone (a stick pulled out): nothing is made where it was.
void TestTrashRestore::otherMountGone()
{
    const QString folder = NewFolder(QStringLiteral("mnt"));
    // Declared outside the block because it must outlive the mount, which ends with the block.
    TrashedEntry placed;
    {
        OtherMount mount(folder);
        // Stricter than the IsValid check in otherMount: the case needs a mount that this test
        // made and can take away again.
        if (!mount.IsOwn())
            QSKIP("no tmpfs can be mounted here (root mounts one)");
        const QString path = mount.Work() + QStringLiteral("/sub/a.txt");
        QVERIFY(WriteFile(path, "a"));
        Trash trash;
        placed = Trashed(trash, QFile::encodeName(path));
        QVERIFY(!placed.name.isEmpty());
    }
    // Taken once the mount is gone, so it describes the bare folder beneath. A restore that made
    // folders again there would change it.
    const QString before = DescribePlace(folder, false);
    Trash trash;
    QString reason;
    QCOMPARE(trash.Restore(placed, reason), RestoreResult::NotInTrash);
    QCOMPARE(DescribePlace(folder, false), before);
}

// Supplies a main without a GUI, so the tests run with no display. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTrashRestore)
#include "tst_trashrestore.moc"
