/*
 * Moves files into the freedesktop.org trash with Trash and checks the outcome on disk and through
 * trash-cli, an independent reader of the same format. Before each test or row, init points
 * XDG_DATA_HOME at a fresh folder, so the home trash starts out absent. One group of tests stays
 * on the temp folder's file system and expects the home trash; the other uses OtherMount and
 * expects a trash at the top of that mount. Wherever no trash can be used, MoveToTrash must return
 * false and leave the file untouched.
 */
#include "OtherMount.h"
#include "TestSupport.h"
#include "TrashCli.h"

#include "platform/Trash.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TestTrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void homeTrashRoundTrip_data();
    void homeTrashRoundTrip();
    void homeTrashCreatedPrivate();
    void thousandFilesOfOneName();
    void strayEntryIsNeverReplaced();
    void longNames_data();
    void longNames();
    void symbolicLinkTrashedAsLink_data();
    void symbolicLinkTrashedAsLink();
    void missingFileGivesFalse();
    void trashFolderRemovedBetweenFiles();
    void unusableHomeTrash_data();
    void unusableHomeTrash();

    void otherMountTrash_data();
    void otherMountTrash();
    void unusableOtherMountTrash_data();
    void unusableOtherMountTrash();

private:
    QString NewFolder(const QString& name);
    // Follows m_dataHome, so it names the trash of the running row only.
    QString HomeTrash() const { return m_dataHome + QStringLiteral("/Trash"); }

    // Holds the homes, data folders and test files, and is removed with the test object. Being all
    // on one file system, a file can reach the home trash by a rename.
    QTemporaryDir m_root;
    QString m_dataHome;
    // Counts data folders and test folders together, so no path is used twice, even by two rows of
    // one test.
    int m_folders = 0;
};

namespace {

const QString Uid = QString::number(getuid());

bool Exists(const QString& path) // the entry itself: a dangling link exists
{
    struct stat st;
    return lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Device and inode together name one file. A rename keeps them, while a copy put in its place
// would have another inode, even with equal bytes.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId& other) const { return device == other.device && inode == other.inode; }
};

FileId IdOf(const QString& path)
{
    struct stat st;
    // A missing entry gives the zero id, which differs from the id of a file that was there
    // before.
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return FileId();
    return {st.st_dev, st.st_ino};
}

// Gives the value of the first line that starts with the key and "=", or an empty array if there
// is none. The value stays as recorded, still percent-encoded.
QByteArray InfoField(const QString& infoFile, const QByteArray& key)
{
    for (const QByteArray& line : ReadFile(infoFile).split('\n')) {
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return QByteArray();
}

} // namespace

// Runs once before all tests. A failure here, such as a missing trash-list, stops the whole run
// rather than failing test after test.
void TestTrash::initTestCase()
{
    QVERIFY(m_root.isValid());
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("trash-list")).isEmpty(),
             "trash-cli is missing: run scripts/setup.sh");
    // Nothing here may reach the real user's trash.
    qputenv("HOME", QFile::encodeName(m_root.filePath(QStringLiteral("home"))));
}

// Every test gets a home trash of its own, in a data folder that does not exist yet.
void TestTrash::init()
{
    // Two levels are missing, data-N and share, so the trash code has to make the parents as well.
    // Qt Test calls init before every row, not just every test.
    m_dataHome = m_root.filePath(QStringLiteral("data-%1/share").arg(++m_folders));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome));
}

// Gives a new, empty folder in the temp folder. The name goes into the pattern first, so it must
// not hold a marker such as %1, which the number would then replace.
QString TestTrash::NewFolder(const QString& name)
{
    const QString folder = m_root.filePath(QStringLiteral("%1-%2").arg(name).arg(++m_folders));
    QDir().mkpath(folder);
    return folder;
}

// Names that break a careless writer or reader of the info file: a line feed would split the Path
// line, and a percent sign could be taken for an encoding.
void TestTrash::homeTrashRoundTrip_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "notes.txt";
    QTest::newRow("blanks") << "my  notes .txt";
    QTest::newRow("Japanese") << "写真 一覧（２０２４）.txt";
    // The percent sign has to be recorded as %25. Then %41 becomes %2541 and decodes back to %41;
    // left as it is, it would come back as the letter A.
    QTest::newRow("percent") << "100% done %41%2F.txt";
    QTest::newRow("newline") << "two\nlines.txt";
    QTest::newRow("URL characters") << "a#b?c&d=e+f;g,h@i[j]'k\"l\\m.txt";
    QTest::newRow("hidden") << ".hidden";
    QTest::newRow("no extension") << "README";
}

void TestTrash::homeTrashRoundTrip()
{
    QFETCH(QString, name);
    const QString path = NewFolder(QStringLiteral("case")) + QLatin1Char('/') + name;
    // The A5 bytes are not UTF-8, so content that passed through a text conversion would not
    // compare equal.
    const QByteArray content = "content of " + name.toUtf8() + QByteArray(3000, '\xA5');
    QVERIFY(WriteFile(path, content));

    Trash trash;
    // The date is recorded in whole seconds, so the clock is read in whole seconds on both sides
    // and the limits are inclusive.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QVERIFY(trash.MoveToTrash(path));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    QVERIFY(!Exists(path));

    const QStringList infos = TrashInfoFiles(HomeTrash() + QStringLiteral("/info"));
    QCOMPARE(infos.size(), 1);
    // Path is absolute and percent-encoded: nothing but unreserved characters and "/".
    const QByteArray recorded = InfoField(infos.first(), "Path");
    QVERIFY2(QRegularExpression(QStringLiteral("^/[A-Za-z0-9%/._~-]+$")).match(QString::fromLatin1(recorded)).hasMatch(),
             recorded.constData());
    QCOMPARE(QByteArray::fromPercentEncoding(recorded), QFile::encodeName(path));
    // DeletionDate is local time.
    const QDateTime deleted = QDateTime::fromString(QString::fromLatin1(InfoField(infos.first(), "DeletionDate")),
                                                    QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // A string without a zone is read as local time. A date written in UTC would be off by the
    // zone's offset and fall outside the limits wherever that is not zero.
    QVERIFY(deleted.isValid());
    QVERIFY(deleted.toSecsSinceEpoch() >= before && deleted.toSecsSinceEpoch() <= after);

    QVERIFY2(TrashList().contains(deleted.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + path + QLatin1Char('\n')),
             qPrintable(TrashList()));
    QVERIFY(TrashRestore(path));
    QCOMPARE(ReadFile(path), content);
    // Restoring must take the info file away as well, or the trash would list a file it no longer
    // has.
    QCOMPARE(TrashInfoFiles(HomeTrash()), QStringList());
}

void TestTrash::homeTrashCreatedPrivate()
{
    const QString path = NewFolder(QStringLiteral("case")) + QStringLiteral("/a.tmp");
    QVERIFY(WriteFile(path, "a"));
    // Makes sure that the folders checked below come from MoveToTrash and not from the set-up.
    QVERIFY(!Exists(m_dataHome));
    Trash trash;
    QVERIFY(trash.MoveToTrash(path));
    for (const QString& folder : {m_dataHome, HomeTrash(), HomeTrash() + "/files", HomeTrash() + "/info"}) {
        QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        // Qt keeps the rights of group and others in the last two hex digits, so the mask leaves
        // nothing if only the owner has any.
        QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFileDevice::Permissions()); // only the owner
    }
    QCOMPARE(ReadFile(HomeTrash() + QStringLiteral("/files/a.tmp")), QByteArray("a"));
}

// All files share one base name, so each needs a new name in the trash while its info file keeps
// the full path that tells it apart.
void TestTrash::thousandFilesOfOneName()
{
    const QString root = NewFolder(QStringLiteral("many"));
    const int count = 1000;
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        // The number goes into both the folder and the content, so a file restored to the wrong
        // place shows up below.
        paths.append(root + QStringLiteral("/%1/Thumbs.db").arg(i));
        QVERIFY(WriteFile(paths.last(), QByteArray::number(i)));
    }
    Trash trash;
    for (const QString& path : paths)
        QVERIFY2(trash.MoveToTrash(path), qPrintable(path));
    for (const QString& path : paths)
        QVERIFY(!Exists(path));
    QCOMPARE(TrashInfoFiles(HomeTrash()).size(), count);
    // QDir counts "." and ".." too, hence the 2 taken off.
    QCOMPARE(QDir(HomeTrash() + QStringLiteral("/files")).count() - 2, uint(count));

    const QString listed = TrashList();
    for (const QString& path : paths)
        QCOMPARE(listed.count(QLatin1Char(' ') + path + QLatin1Char('\n')), 1);
    QCOMPARE(TrashRestoreAll(root), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(ReadFile(paths.at(i)), QByteArray::number(i));
    QCOMPARE(TrashInfoFiles(HomeTrash()), QStringList());
}

// An entry in files/ without its .trashinfo (left by a crash, say) keeps its name and bytes.
void TestTrash::strayEntryIsNeverReplaced()
{
    // The entry has the very name the next file would get, but no info file. A search for a free
    // name among the info files alone would miss it, and a rename would replace it.
    const QString stray = HomeTrash() + QStringLiteral("/files/index.html");
    QVERIFY(WriteFile(stray, "stray"));
    QVERIFY(QDir().mkpath(HomeTrash() + QStringLiteral("/info")));
    const QString path = NewFolder(QStringLiteral("case")) + QStringLiteral("/index.html");
    QVERIFY(WriteFile(path, "mine"));

    Trash trash;
    QVERIFY(trash.MoveToTrash(path));
    QCOMPARE(ReadFile(stray), QByteArray("stray"));
    const QStringList infos = TrashInfoFiles(HomeTrash());
    QCOMPARE(infos.size(), 1);
    // With the plain name taken in files/, the info file must carry another name too, as both
    // share their base name.
    QVERIFY(!infos.first().endsWith(QStringLiteral("/index.html.trashinfo")));
    QVERIFY(TrashRestore(path));
    QCOMPARE(ReadFile(path), QByteArray("mine"));
}

// 255 bytes is the usual limit for one name. These names fill it, leaving no room for ".trashinfo"
// or for a number that tells two files apart.
void TestTrash::longNames_data()
{
    QTest::addColumn<QString>("name");
    // 251 letters and the four of ".txt" make 255.
    QTest::newRow("255 ASCII bytes") << QString(251, QLatin1Char('n')) + QStringLiteral(".txt");
    QTest::newRow("255 bytes of Japanese") << QString(85, QChar(0x5199)); // 写, three bytes each
}

void TestTrash::longNames()
{
    QFETCH(QString, name);
    QCOMPARE(QFile::encodeName(name).size(), 255);
    // Two files of one name, so shortening and telling apart must work together.
    const QStringList paths{NewFolder(QStringLiteral("a")) + QLatin1Char('/') + name,
                            NewFolder(QStringLiteral("b")) + QLatin1Char('/') + name};
    Trash trash;
    for (const QString& path : paths) {
        // Each file holds its own path, which proves after restoring that the two were not
        // swapped.
        QVERIFY(WriteFile(path, QFile::encodeName(path)));
        QVERIFY(trash.MoveToTrash(path));
    }
    const QStringList infos = TrashInfoFiles(HomeTrash());
    QCOMPARE(infos.size(), 2);
    for (const QString& info : infos) {
        const QByteArray entry = QFile::encodeName(QFileInfo(info).fileName());
        // ".trashinfo" takes 10 of the 255 bytes, so at most 245 are left for the name and its
        // number.
        QVERIFY(entry.size() <= 255);
        // A character cut in half would decode to U+FFFD and encode to other bytes than before.
        QCOMPARE(QString::fromUtf8(entry).toUtf8(), entry); // cut at a character boundary
    }
    for (const QString& path : paths) {
        QVERIFY(TrashRestore(path));
        QCOMPARE(ReadFile(path), QFile::encodeName(path));
    }
}

void TestTrash::symbolicLinkTrashedAsLink_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("link to a file") << "target.txt";
    QTest::newRow("link to a folder") << "folder";
    QTest::newRow("dangling link") << "nowhere";
}

void TestTrash::symbolicLinkTrashedAsLink()
{
    QFETCH(QString, target);
    const QString folder = NewFolder(QStringLiteral("links"));
    QVERIFY(WriteFile(folder + QStringLiteral("/target.txt"), "target"));
    QVERIFY(WriteFile(folder + QStringLiteral("/folder/inside.txt"), "inside"));
    const QString link = folder + QStringLiteral("/link");
    // The relative target is stored as it stands and does not resolve from the trash folder. The
    // link must be moved without being followed.
    QVERIFY(QFile::link(target, link));

    Trash trash;
    QVERIFY(trash.MoveToTrash(link));
    QVERIFY(!Exists(link));
    QCOMPARE(ReadFile(folder + QStringLiteral("/target.txt")), QByteArray("target"));
    QCOMPARE(ReadFile(folder + QStringLiteral("/folder/inside.txt")), QByteArray("inside"));
    const QString kept = HomeTrash() + QStringLiteral("/files/link");
    QVERIFY(QFileInfo(kept).isSymLink());
    char text[256] = {};
    // readlink adds no terminating zero. The array is filled with zeros and one byte is held back,
    // so the text ends properly.
    QCOMPARE(readlink(QFile::encodeName(kept).constData(), text, sizeof text - 1), qsizetype(target.size()));
    QCOMPARE(QString::fromUtf8(text), target);

    QVERIFY(TrashRestore(link));
    QVERIFY(QFileInfo(link).isSymLink());
    // exists() follows the link: back in its folder the relative target is found again, except for
    // the dangling one.
    QCOMPARE(QFileInfo(link).exists(), target != QLatin1String("nowhere"));
}

// Neither a missing file nor an empty path may leave an info file behind for something that was
// never moved.
void TestTrash::missingFileGivesFalse()
{
    const QString folder = NewFolder(QStringLiteral("case"));
    Trash trash;
    QVERIFY(!trash.MoveToTrash(folder + QStringLiteral("/missing.txt")));
    QVERIFY(!trash.MoveToTrash(QString()));
    QCOMPARE(TrashInfoFiles(m_dataHome), QStringList());
}

// One Trash object serves both moves, so it may not rely on folders it found or made for the first
// file.
void TestTrash::trashFolderRemovedBetweenFiles()
{
    const QString folder = NewFolder(QStringLiteral("case"));
    QVERIFY(WriteFile(folder + QStringLiteral("/a"), "a"));
    QVERIFY(WriteFile(folder + QStringLiteral("/b"), "b"));
    Trash trash;
    QVERIFY(trash.MoveToTrash(folder + QStringLiteral("/a")));
    QVERIFY(QDir(HomeTrash()).removeRecursively()); // the user empties the trash the hard way
    QVERIFY(trash.MoveToTrash(folder + QStringLiteral("/b")));
    QVERIFY(TrashList().contains(QLatin1Char(' ') + folder + QStringLiteral("/b\n")));
    QVERIFY(TrashRestore(folder + QStringLiteral("/b")));
    QCOMPARE(ReadFile(folder + QStringLiteral("/b")), QByteArray("b"));
}

// Each obstacle stops the move at another point, some only after the folders themselves look fine.
void TestTrash::unusableHomeTrash_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("Trash is a file") << "Trash file";
    QTest::newRow("info is a file") << "info file";
    // A link in this place is refused even though it leads to a usable folder; that folder must
    // stay empty.
    QTest::newRow("files is a link to a folder") << "files link";
    QTest::newRow("files cannot take entries (immutable)") << "files immutable";
    QTest::newRow("files is another file system") << "files mount";
}

void TestTrash::unusableHomeTrash()
{
    QFETCH(QString, obstacle);
    const QString path = NewFolder(QStringLiteral("case")) + QStringLiteral("/keep me.txt");
    QVERIFY(WriteFile(path, "keep"));
    // Taken before the move, to tell afterwards that the file was not moved away and back as a
    // copy.
    const FileId id = IdOf(path);
    const QString files = HomeTrash() + QStringLiteral("/files");
    const QString elsewhere = NewFolder(QStringLiteral("elsewhere"));
    // Only info/ is made here, so that the branches below can put a link, a folder or a mount at
    // files/.
    QVERIFY(QDir().mkpath(HomeTrash() + QStringLiteral("/info")));
    std::unique_ptr<OtherMount> mount;
    Immutable immutable;

    if (obstacle == QLatin1String("Trash file")) {
        QVERIFY(QDir(HomeTrash()).removeRecursively());
        QVERIFY(WriteFile(HomeTrash(), "not a folder"));
    } else if (obstacle == QLatin1String("info file")) {
        QVERIFY(QDir(HomeTrash() + QStringLiteral("/info")).removeRecursively());
        QVERIFY(WriteFile(HomeTrash() + QStringLiteral("/info"), "not a folder"));
    } else if (obstacle == QLatin1String("files link")) {
        QVERIFY(QFile::link(elsewhere, files));
    } else if (obstacle == QLatin1String("files immutable")) {
        QVERIFY(QDir().mkpath(files));
        if (!immutable.Set(files))
            QSKIP("this file system does not make folders immutable");
    } else {
        // A rename cannot cross from one file system to another, so a mount on files/ makes the
        // move itself fail. The pointer outlives the branch and keeps the mount in place for the
        // last check.
        mount = std::make_unique<OtherMount>(files);
        if (!mount->IsOwn())
            QSKIP("no tmpfs can be mounted here");
    }

    Trash trash;
    const bool moved = trash.MoveToTrash(path);
    // Released before the first check, because a failed check returns at once and an immutable
    // folder could not be removed with the temp folder.
    immutable.Release();
    QVERIFY(!moved);
    QCOMPARE(IdOf(path), id); // the very same file, where it was
    QCOMPARE(ReadFile(path), QByteArray("keep"));
    // An info file written before the failed move must have been taken back.
    QCOMPARE(TrashInfoFiles(m_dataHome), QStringList());
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    if (mount)
        QCOMPARE(QDir(files).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// The shared .Trash counts only if it is a real folder with the sticky bit; in every other row the
// user's own .Trash-uid is used.
void TestTrash::otherMountTrash_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("trashFolder"); // relative to the top of the mount
    QTest::newRow("no .Trash") << "none" << ".Trash-" + Uid;
    // The sticky bit lets users delete only their own entries in a folder that all may write to.
    QTest::newRow(".Trash with sticky bit") << "sticky" << ".Trash/" + Uid;
    QTest::newRow(".Trash without sticky bit") << "not sticky" << ".Trash-" + Uid;
    // The target has the right mode, so only a look at the link itself, not through it, can refuse
    // it.
    QTest::newRow(".Trash a link to a sticky folder") << "link" << ".Trash-" + Uid;
    QTest::newRow("file reached through a link") << "reached by link" << ".Trash-" + Uid;
}

void TestTrash::otherMountTrash()
{
    QFETCH(QString, setup);
    QFETCH(QString, trashFolder);
    OtherMount mount(NewFolder(QStringLiteral("mnt")));
    if (!mount.IsValid())
        QSKIP("no writable file system other than the temp folder's");
    const QString top = mount.Top();
    if (setup == QLatin1String("sticky") || setup == QLatin1String("not sticky")) {
        QVERIFY(QDir().mkpath(top + QStringLiteral("/.Trash")));
        // mkpath applies the umask and sets no sticky bit, so the mode is set apart. The two rows
        // differ in that bit alone.
        QCOMPARE(chmod(QFile::encodeName(top + QStringLiteral("/.Trash")).constData(),
                       setup == QLatin1String("sticky") ? 01777 : 0777),
                 0);
    } else if (setup == QLatin1String("link")) {
        QVERIFY(QDir().mkpath(mount.Work() + QStringLiteral("/shared")));
        QCOMPARE(chmod(QFile::encodeName(mount.Work() + QStringLiteral("/shared")).constData(), 01777), 0);
        QVERIFY(QFile::link(mount.Work() + QStringLiteral("/shared"), top + QStringLiteral("/.Trash")));
    }

    // Kanji, a blank and a percent sign, so the relative path needs encoding too.
    const QString name = QStringLiteral("写真 100%.jpg");
    const QString real = mount.Work() + QStringLiteral("/sub/") + name;
    QVERIFY(WriteFile(real, "photo"));
    QString path = real;
    if (setup == QLatin1String("reached by link")) {
        // The link lies in the temp folder and leads to the mount. Judged by its spelling the file
        // would belong to the home trash; its real folder decides, and the real path is recorded.
        const QString link = NewFolder(QStringLiteral("home")) + QStringLiteral("/link");
        QVERIFY(QDir().mkpath(mount.Work()));
        QVERIFY(QFile::link(mount.Work(), link));
        path = link + QStringLiteral("/sub/") + name;
    }

    Trash trash;
    QVERIFY(trash.MoveToTrash(path));
    QVERIFY(!Exists(real));
    const QString folder = top + QLatin1Char('/') + trashFolder;
    QCOMPARE(ReadFile(folder + QStringLiteral("/files/") + name), QByteArray("photo"));
    const QStringList infos = TrashInfoFiles(folder + QStringLiteral("/info"));
    QCOMPARE(infos.size(), 1);
    // Relative to the top of the mount, so the mount may be mounted elsewhere later.
    QCOMPARE(QByteArray::fromPercentEncoding(InfoField(infos.first(), "Path")),
             QFile::encodeName(real.mid(top.size() + 1)));
    // The home trash is not even made, since the file never goes there.
    QVERIFY(!Exists(HomeTrash()));

    QVERIFY2(TrashList().contains(QLatin1Char(' ') + real + QLatin1Char('\n')), qPrintable(TrashList()));
    QVERIFY(TrashRestore(real));
    QCOMPARE(ReadFile(real), QByteArray("photo"));
}

void TestTrash::unusableOtherMountTrash_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow(".Trash-uid is a file") << "file";
    QTest::newRow(".Trash-uid is a link to a folder") << "link";
    // The shared folder is refused first and the user's own is then blocked, so both choices fail
    // in turn.
    QTest::newRow(".Trash without sticky bit, .Trash-uid a file") << "not sticky";
    QTest::newRow("read-only file system") << "read-only";
}

void TestTrash::unusableOtherMountTrash()
{
    QFETCH(QString, obstacle);
    OtherMount mount(NewFolder(QStringLiteral("mnt")));
    if (!mount.IsValid())
        QSKIP("no writable file system other than the temp folder's");
    // Only a file system mounted by the test itself may be remounted read-only; a borrowed one is
    // left as it is.
    if (obstacle == QLatin1String("read-only") && !mount.IsOwn())
        QSKIP("no tmpfs can be mounted here");
    const QString top = mount.Top();
    const QString own = top + QStringLiteral("/.Trash-") + Uid;
    const QString elsewhere = mount.Work() + QStringLiteral("/elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    const QString path = mount.Work() + QStringLiteral("/keep me.txt");
    QVERIFY(WriteFile(path, "keep"));
    const FileId id = IdOf(path);

    if (obstacle == QLatin1String("file")) {
        QVERIFY(WriteFile(own, "not a folder"));
    } else if (obstacle == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere, own));
    } else if (obstacle == QLatin1String("not sticky")) {
        QVERIFY(QDir().mkpath(top + QStringLiteral("/.Trash")));
        QVERIFY(WriteFile(own, "not a folder"));
    } else {
        // This comes after all files are written, as nothing can be made on the mount from here
        // on.
        QCOMPARE(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), top}), 0);
    }

    Trash trash;
    QVERIFY(!trash.MoveToTrash(path));
    // The same device and inode show that the file never left its place, which equal bytes alone
    // would not.
    QCOMPARE(IdOf(path), id);
    QCOMPARE(ReadFile(path), QByteArray("keep"));
    // Searches from the top of the mount, so an info file left in any trash folder there would be
    // found.
    QCOMPARE(TrashInfoFiles(top), QStringList());
    QCOMPARE(TrashInfoFiles(m_dataHome), QStringList());
    QVERIFY(!Exists(HomeTrash())); // never the home trash instead: that would copy
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

QTEST_GUILESS_MAIN(TestTrash)
#include "tst_trash.moc"
