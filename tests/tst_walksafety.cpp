#include "TestSupport.h"
#include "TrashCli.h"

#include "engine/CleanupRun.h"
#include "engine/KeepList.h"
#include "platform/FileSystemFaults.h"
#include "platform/FolderHandle.h"
#include "platform/Trash.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// A cleanup stays inside the folder the user chose: swaps and links, other mounts, the
// trash and the program's own folders, names that are not text, paths past PATH_MAX.
namespace {

// A tree to clean beside an outside folder that must never change, a private trash home,
// and the options of the runs made on it.
struct Fixture {
    QTemporaryDir base;
    QString home = base.filePath("data");
    EnvironmentOverride dataHome{"XDG_DATA_HOME", QFile::encodeName(home)};
    RunOptions options;
    RecordingObserver observer;
    RunCounters counters;

    Fixture() { options.useTrash = false; }

    QString tree(const QString& relative = QString()) const
    {
        return relative.isEmpty() ? base.filePath("tree") : base.filePath("tree/" + relative);
    }
    QString outside(const QString& relative = QString()) const
    {
        return relative.isEmpty() ? base.filePath("outside") : base.filePath("outside/" + relative);
    }

    static void Make(const QString& root, const QStringList& files)
    {
        QVERIFY(QDir().mkpath(root));
        for (const QString& file : files)
            QVERIFY(WriteFile(root + '/' + file, "x"));
    }

    // Walks the chosen folder with the keep list; the lines it logged.
    QStringList walk(const QString& keep, const QByteArray& chosen)
    {
        QStringList keepList;
        ParseKeepList(keep, keepList);
        const qsizetype before = observer.lines.size();
        CleanupRun run(options, observer);
        counters = run.ProcessFolder(chosen, &keepList);
        return observer.lines.mid(before);
    }
    QStringList walk(const QString& keep) { return walk(keep, QFile::encodeName(tree())); }

    int count(const QByteArray& chosen)
    {
        CleanupRun run(options, observer);
        return run.CountFiles(chosen);
    }
    int count() { return count(QFile::encodeName(tree())); }
};

bool Exists(const QString& path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// Every file below a folder with its content, to show that nothing there changed.
QMap<QString, QByteArray> Snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, ReadFile(path));
    }
    return files;
}

// A file system mounted for the length of a test; needs root.
class Mount
{
public:
    ~Mount()
    {
        for (auto it = m_points.rbegin(); it != m_points.rend(); ++it)
            umount2(it->constData(), MNT_DETACH);
    }

    bool Tmpfs(const QString& at)
    {
        const QByteArray point = QFile::encodeName(at);
        if (mount("tmpfs", point.constData(), "tmpfs", 0, "size=16m") != 0)
            return false;
        m_points.append(point);
        return true;
    }

    bool Bind(const QString& from, const QString& at)
    {
        const QByteArray point = QFile::encodeName(at);
        if (mount(QFile::encodeName(from).constData(), point.constData(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        m_points.append(point);
        return true;
    }

    // A btrfs of its own, in an image file, with mkfs.btrfs (btrfs-progs).
    bool Btrfs(const QString& image, const QString& at)
    {
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(128 << 20))
            return false;
        file.close();
        if (QProcess::execute(QStringLiteral("mkfs.btrfs"), {QStringLiteral("-q"), image}) != 0
            || QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, at}) != 0)
            return false;
        m_points.append(QFile::encodeName(at));
        return true;
    }

private:
    QList<QByteArray> m_points;
};

// Makes folders one inside the other below root, each from its parent's handle, so that
// the path may be longer than any path the system resolves; a file is put at the levels
// that files names (level -> file name). Gives the deepest folder's path.
QByteArray MakeDeep(const QByteArray& root, const QByteArray& name, int depth, const QMap<int, QByteArray>& files)
{
    int fd = open(root.constData(), O_RDONLY | O_DIRECTORY);
    QByteArray path = root;
    for (int level = 1; fd >= 0 && level <= depth; ++level) {
        if (mkdirat(fd, name.constData(), 0700) != 0) {
            close(fd);
            return QByteArray();
        }
        const int child = openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = child;
        path += '/' + name;
        if (files.contains(level)) {
            const int file = openat(fd, files[level].constData(), O_WRONLY | O_CREAT, 0600);
            if (file < 0 || write(file, "x", 1) != 1)
                return QByteArray();
            close(file);
        }
    }
    if (fd >= 0)
        close(fd);
    return path;
}

// Makes an empty file under a name given as bytes (it may not be text).
bool MakeFile(const QByteArray& path)
{
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    return fd >= 0 && close(fd) == 0;
}

// The contents of every file in a folder, read by their names as bytes.
QByteArray AllRecords(const QByteArray& folder)
{
    QByteArray all;
    DIR* dir = opendir(folder.constData());
    while (const dirent* entry = dir ? readdir(dir) : nullptr) {
        const int fd = openat(dirfd(dir), entry->d_name, O_RDONLY);
        char buffer[4096];
        for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;)
            all.append(buffer, n);
        if (fd >= 0)
            close(fd);
    }
    if (dir)
        closedir(dir);
    return all;
}

// The subfolders of a folder in the order the file system lists them (and so the walk).
QStringList ListedFolders(const QString& folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        names.append(it.fileName());
    }
    return names;
}

// Removes a tree of any depth (the walk of rm works relative to its folders too).
void RemoveTree(const QString& path)
{
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), path});
}

bool IsRoot()
{
    return geteuid() == 0;
}

} // namespace

class TestWalkSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void swapDuringTheWalk_data();
    void swapDuringTheWalk();
    void subtreeMovedOutWhileWalked_data();
    void subtreeMovedOutWhileWalked();
    void movedFolderIsNotRemoved();
    void deepSubtreeMovedOutWhileWalked();
    void otherMountsAreNotEntered();
    void chosenMountPoint();
    void remoteShare();
    void homeTrashInsideTheTree_data();
    void homeTrashInsideTheTree();
    void mountTrashInsideTheTree();
    void programFoldersAreNotEntered();
    void chosenFolderInsideTheTrash();
    void pathsLongerThanPathMax_data();
    void pathsLongerThanPathMax();
    void tenThousandLevelsWithFewHandles();
    void namesThatAreNotText_data();
    void namesThatAreNotText();
    void lineBreakInAName();
    void trashTakesOnlyWhatWasListed_data();
    void trashTakesOnlyWhatWasListed();
    void longPageNameWithCompanion();
    void temporaryNamesFit_data();
    void temporaryNamesFit();
    void unreadableFolderAmongSiblings_data();
    void unreadableFolderAmongSiblings();
    void foldersAUserCannotEnter();
    void subvolumesAreNotEntered();
};

void TestWalkSafety::swapDuringTheWalk_data()
{
    QTest::addColumn<QString>("swap");
    QTest::newRow("subfolder for a link to outside") << "link";
    QTest::newRow("subfolder for an outside folder") << "folder";
    QTest::newRow("chosen folder for a link to outside") << "chosen";
}

// The walk lists a folder, then enters its subfolders: what is put in a subfolder's place
// after the listing (or in the chosen folder's place after it was opened) is never walked.
void TestWalkSafety::swapDuringTheWalk()
{
    QFETCH(QString, swap);
    Fixture f;
    Fixture::Make(f.tree(), {"first.txt", "one/a.txt", "two/b.txt"});
    Fixture::Make(f.outside(), {"inner.txt", "first.txt", "deeper/precious.doc"});
    const auto outsideBefore = Snapshot(f.outside());
    const QString away = f.base.filePath("away");
    // The folder walked second is swapped while the first is walked: after the listing
    // that named it, before it is entered.
    const QStringList order = ListedFolders(f.tree());
    QCOMPARE(order.size(), 2);
    const QString sub = f.tree(order.last());
    const int firstQuestionInside = 2; // first.txt is asked about in the chosen folder's listing

    f.observer.onQuestion = [&](int question) {
        if (swap == "link" && question == firstQuestionInside) {
            QVERIFY(QDir().rename(sub, away));
            QVERIFY(QFile::link(f.outside(), sub));
        } else if (swap == "folder" && question == firstQuestionInside) {
            QVERIFY(QDir().rename(sub, away));
            QVERIFY(QDir().rename(f.outside(), sub));
        } else if (swap == "chosen" && question == 1) {
            QVERIFY(QDir().rename(f.tree(), away));
            QVERIFY(QFile::link(f.outside(), f.tree()));
        }
    };
    f.walk("jpg");

    QCOMPARE(f.observer.questions, swap == "chosen" ? 3 : 2);
    if (swap == "folder") {
        // the outside folder now stands inside the tree, but it was not the one listed
        QCOMPARE(Snapshot(sub).size(), 3);
        QVERIFY(!f.observer.lines.join('\n').contains("inner.txt"));
    } else {
        QCOMPARE(Snapshot(f.outside()), outsideBefore);
    }
    if (swap == "chosen") { // the walk went on in the folder it had opened
        QCOMPARE(f.counters.deleted, 3);
        QVERIFY(QFileInfo(f.tree()).isSymLink());
        QVERIFY(!Exists(away + "/first.txt") && !Exists(away + "/one") && !Exists(away + "/two"));
    } else {
        QCOMPARE(f.counters.deleted, 2);
        QVERIFY(Snapshot(away).size() == 1); // the swapped folder's own file, never walked
    }
}

// A subfolder moved out of the tree while it is walked (by the pool's tasks, or by a
// descent below them): before its first file goes the walk finds that it is no longer the
// entry of its parent it was, leaves it as it is and says so; nothing of the folder it was
// moved into is touched, and the walk goes back up by the handle it came from.
void TestWalkSafety::subtreeMovedOutWhileWalked_data()
{
    QTest::addColumn<int>("depth"); // of the folder moved
    QTest::newRow("walked as a task") << 1;
    QTest::newRow("walked by a descent") << 20;
}

void TestWalkSafety::subtreeMovedOutWhileWalked()
{
    QFETCH(int, depth);
    Fixture f;
    const QString sub = f.tree(QStringLiteral("d/").repeated(depth - 1) + "sub");
    const QString above = QFileInfo(sub).path();
    Fixture::Make(sub, {"a.txt", "b.txt", "inner/c.txt"});
    Fixture::Make(f.outside(), {"keep.txt", "also.txt"});
    f.observer.onQuestion = [&](int question) {
        if (question == 1) // inside sub
            QVERIFY(QDir().rename(sub, f.outside("sub")));
    };
    const QStringList log = f.walk("jpg");
    QVERIFY(Exists(f.outside("keep.txt")) && Exists(f.outside("also.txt")));
    QCOMPARE(Entries(f.outside("sub")), (QStringList{"a.txt", "b.txt", "inner"}));
    QVERIFY(Exists(f.outside("sub/inner/c.txt")));
    QCOMPARE(log.count("Skipped folder (moved during the run): " + sub), 1);
    QVERIFY(log.filter("Deleted: ").isEmpty());
    QCOMPARE(f.counters.deleted, 0);
    QCOMPARE(f.counters.skipped, 1);
    QCOMPARE(f.observer.failures, QStringList{sub + ": moved during the run"});
    // The folders it was in keep something gone: none of them is removed.
    QVERIFY(Exists(above));
    QVERIFY(Exists(f.tree()));
}

// A folder emptied, then moved away before its own removal, an empty folder of the same name
// put in its place: the folder that stands there now is not the one walked, and stays.
void TestWalkSafety::movedFolderIsNotRemoved()
{
    Fixture f;
    Fixture::Make(f.tree(), {"sub/a.txt"});
    QVERIFY(QDir().mkpath(f.tree("sub/inner")));
    // The listings: the tree's, sub's, then inner's, after sub's files went and before sub's
    // removal.
    FileSystemFaults::Injection swap(FileSystemFaults::Call::List, 3, [&] {
        QVERIFY(QDir().rename(f.tree("sub"), f.outside("sub")));
        QVERIFY(QDir().mkpath(f.tree("sub")));
    });
    QVERIFY(QDir().mkpath(f.outside()));
    const QStringList log = f.walk("jpg");
    QVERIFY(swap.Done());
    QCOMPARE(f.counters.deleted, 1);
    QVERIFY(QFileInfo(f.tree("sub")).isDir());
    QVERIFY(Exists(f.outside("sub")));
    QCOMPARE(log.count("Skipped folder (moved during the run): " + f.tree("sub")), 1);
    QVERIFY(!log.contains("Removed empty folder: " + f.tree("sub")));
    QVERIFY(Exists(f.tree()));
}

// Far below the folders whose handles are held, the way back up is ".." checked to be the
// folder left: a subtree moved out there is found out, and the walk stops instead of going
// on in the folder it was moved into.
void TestWalkSafety::deepSubtreeMovedOutWhileWalked()
{
    Fixture f;
    QVERIFY(QDir().mkpath(f.tree()));
    Fixture::Make(f.outside(), {"keep.txt"});
    // Past the 16 levels walked as tasks and the 16 a descent below them holds.
    const int depth = 40;
    QVERIFY(!MakeDeep(QFile::encodeName(f.tree()), "d", depth, {{depth, "x.txt"}}).isEmpty());
    const QString moved = f.tree(QStringLiteral("d/").repeated(36).chopped(1));
    f.observer.onQuestion = [&](int question) {
        if (question == 1) // at the bottom
            QVERIFY(QDir().rename(moved, f.outside("moved")));
    };
    const QStringList log = f.walk("jpg");
    QCOMPARE(f.counters.deleted, 1);
    QCOMPARE(log.filter("Skipped folder (moved during the run): ").size(), 1);
    QVERIFY(!log.contains("Removed empty folder: " + f.tree()));
    QVERIFY(Exists(f.outside("keep.txt")));
    QVERIFY(Exists(f.outside("moved")));
    QVERIFY(Exists(f.tree("d")));
    RemoveTree(f.base.path());
}

void TestWalkSafety::otherMountsAreNotEntered()
{
    if (!IsRoot())
        QSKIP("mounting a file system needs root");
    Fixture f;
    Fixture::Make(f.tree(), {"a.txt", "tmpfs/.keep", "bind/.keep"});
    Fixture::Make(f.outside(), {"precious.doc"});
    Mount mounts;
    if (!mounts.Tmpfs(f.tree("tmpfs")) || !mounts.Bind(f.outside(), f.tree("bind")))
        QSKIP("this system refuses mounts here");
    QVERIFY(WriteFile(f.tree("tmpfs/stick.doc"), "on another file system"));

    for (bool trash : {false, true}) {
        f.options.useTrash = trash;
        QVERIFY(WriteFile(f.tree("a.txt"), "x"));
        QCOMPARE(f.count(), 1);
        const QStringList log = f.walk("jpg");
        QCOMPARE(log.count("Skipped folder (another file system): " + f.tree("tmpfs")), 1);
        QCOMPARE(log.count("Skipped folder (another file system): " + f.tree("bind")), 1);
        QCOMPARE(f.counters.deleted, 1);
        QCOMPARE(f.counters.failed, 0);
        QCOMPARE(ReadFile(f.outside("precious.doc")), QByteArray("x"));
        QCOMPARE(ReadFile(f.tree("tmpfs/stick.doc")), QByteArray("on another file system"));
    }
}

// A chosen folder that is itself a mount point is cleaned; the rule applies below it.
void TestWalkSafety::chosenMountPoint()
{
    if (!IsRoot())
        QSKIP("mounting a file system needs root");
    Fixture f;
    QVERIFY(QDir().mkpath(f.tree()));
    Fixture::Make(f.outside(), {"precious.doc"});
    Mount mounts;
    if (!mounts.Tmpfs(f.tree()))
        QSKIP("this system refuses mounts here");
    Fixture::Make(f.tree(), {"a.txt", "sub/b.txt", "bind/.keep"});
    QVERIFY(mounts.Bind(f.outside(), f.tree("bind")));
    const QStringList log = f.walk("jpg");
    QCOMPARE(f.counters.deleted, 2);
    QVERIFY(log.contains("Skipped folder (another file system): " + f.tree("bind")));
    QCOMPARE(ReadFile(f.outside("precious.doc")), QByteArray("x"));
}

// A share whose calls go to a server (here FUSE) is known as one, and walked by as many
// workers as the pool takes: every file decided once, the kept ones untouched.
void TestWalkSafety::remoteShare()
{
    Fixture f;
    Fixture::Make(f.tree(), {"a.txt"});
    QVERIFY(!FolderHandle::Open(QFile::encodeName(f.tree())).IsRemote());
#ifndef SLOWFS_TOOL
    QSKIP("libfuse3 was not found: bench/slowfs is not built (scripts/setup.sh installs it)");
#else
    if (!QFileInfo::exists(QStringLiteral("/dev/fuse")))
        QSKIP("this system has no FUSE");
    QStringList files;
    for (int folder = 0; folder < 30; ++folder) {
        for (const char* name : {"a.txt", "b.doc", "keep.jpg"})
            files.append(QStringLiteral("f%1/g/%2").arg(folder).arg(QLatin1String(name)));
    }
    Fixture::Make(f.outside(), files);
    const QString share = f.base.filePath(QStringLiteral("share"));
    QVERIFY(QDir().mkpath(share));
    if (QProcess::execute(QStringLiteral(SLOWFS_TOOL),
                          {share, QStringLiteral("-o"), QStringLiteral("source=%1,delay_us=0").arg(f.outside())})
        != 0)
        QSKIP("this system refuses FUSE mounts here");
    const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("fusermount3"), {QStringLiteral("-u"), share}); });
    QVERIFY(FolderHandle::Open(QFile::encodeName(share)).IsRemote());

    f.options.workers = 2;
    const QStringList log = f.walk("jpg", QFile::encodeName(share));
    QCOMPARE(f.counters.deleted, 60);
    QCOMPARE(f.counters.failed, 0);
    QCOMPARE(f.counters.files, 90);
    QCOMPARE(log.filter(QStringLiteral("Deleted: ")).size(), 60);
    QCOMPARE(log.filter(QStringLiteral("Deleted: ")).removeDuplicates(), 0);
    for (int folder = 0; folder < 30; ++folder) {
        QCOMPARE(ReadFile(f.outside(QStringLiteral("f%1/g/keep.jpg").arg(folder))), QByteArray("x"));
        QVERIFY(!Exists(f.outside(QStringLiteral("f%1/g/a.txt").arg(folder))));
    }
#endif
}

void TestWalkSafety::homeTrashInsideTheTree_data()
{
    QTest::addColumn<bool>("useTrash");
    QTest::newRow("trash") << true;
    QTest::newRow("permanent") << false;
}

// The home folder chosen: the trash inside it is never cleaned, so everything in it can
// still be restored to its place, earlier items and this run's alike.
void TestWalkSafety::homeTrashInsideTheTree()
{
    QFETCH(bool, useTrash);
    Fixture f;
    const QString home = f.tree("home");
    EnvironmentOverride trashInside("XDG_DATA_HOME", QFile::encodeName(home + "/.local/share"));
    Fixture::Make(f.outside(), {"earlier one.doc", "earlier two.txt"});
    Trash earlier;
    QVERIFY(earlier.MoveToTrash(f.outside("earlier one.doc")));
    QVERIFY(earlier.MoveToTrash(f.outside("earlier two.txt")));
    Fixture::Make(home, {"notes.txt", "Documents/report.doc", "photo.jpg"});
    const QStringList recordsBefore = TrashInfoFiles(home + "/.local/share/Trash/info");

    f.options.useTrash = useTrash;
    const QStringList log = f.walk("jpg", QFile::encodeName(home));
    QCOMPARE(log.count("Skipped folder (protected): " + home + "/.local/share/Trash"), 1);
    QCOMPARE(f.counters.targeted, 2);
    QCOMPARE(f.counters.deleted, 2);
    QCOMPARE(f.count(QFile::encodeName(home)), 1); // the photo; the trash is not counted

    const QString listed = TrashList();
    QVERIFY2(listed.contains(" " + f.outside("earlier one.doc") + "\n"), qPrintable(listed));
    QVERIFY(listed.contains(" " + f.outside("earlier two.txt") + "\n"));
    if (useTrash) {
        QVERIFY(listed.contains(" " + home + "/notes.txt\n"));
        QVERIFY(listed.contains(" " + home + "/Documents/report.doc\n"));
        QCOMPARE(TrashInfoFiles(home + "/.local/share/Trash/info").size(), recordsBefore.size() + 2);
    } else {
        QCOMPARE(TrashInfoFiles(home + "/.local/share/Trash/info"), recordsBefore);
    }
}

// The root of a stick chosen: its $topdir/.Trash-$uid stays as it is, and trash-list
// shows every earlier item and every new one under its own path.
void TestWalkSafety::mountTrashInsideTheTree()
{
    if (!IsRoot())
        QSKIP("mounting a file system needs root");
    Fixture f;
    const QString stick = f.tree();
    QVERIFY(QDir().mkpath(stick));
    Mount mounts;
    if (!mounts.Tmpfs(stick))
        QSKIP("this system refuses mounts here");
    Fixture::Make(stick, {"old/earlier.doc", "other.txt", "keep.jpg"});
    Trash earlier;
    QVERIFY(earlier.MoveToTrash(stick + "/old/earlier.doc"));
    const QString ownTrash = stick + "/.Trash-" + QString::number(getuid());
    QVERIFY(QFileInfo(ownTrash + "/files").isDir());
    QVERIFY(QDir().mkpath(stick + "/.Trash-4242/files")); // another user's
    QVERIFY(WriteFile(stick + "/.Trash-4242/files/theirs.txt", "x"));

    f.options.useTrash = true;
    const QStringList log = f.walk("jpg", QFile::encodeName(stick));
    QVERIFY(log.contains("Skipped folder (protected): " + ownTrash));
    QVERIFY(log.contains("Skipped folder (protected): " + stick + "/.Trash-4242"));
    QCOMPARE(f.counters.deleted, 1);
    QVERIFY(Exists(stick + "/.Trash-4242/files/theirs.txt"));
    const QString listed = TrashList();
    QVERIFY2(listed.contains(" " + stick + "/old/earlier.doc\n"), qPrintable(listed));
    QVERIFY(listed.contains(" " + stick + "/other.txt\n"));
    QCOMPARE(TrashInfoFiles(ownTrash + "/info").size(), 2);
}

// The program's folder and the folder of its single-instance mark are never entered;
// named as the chosen folder itself, or a folder anywhere below them, nothing is done.
void TestWalkSafety::programFoldersAreNotEntered()
{
    Fixture f;
    Fixture::Make(f.tree(), {"a.txt", "app/MRGT", "app/settings.ini", "app/mrgt_log.txt", "run/MRGT.lock",
                             "app/resources/MRGT.ENU", "app/resources/more/notes.txt"});
    f.options.protectedFolders = {QFile::encodeName(f.tree("app")), QFile::encodeName(f.tree("run"))};
    QCOMPARE(f.count(), 1);
    const QStringList log = f.walk("jpg");
    QCOMPARE(log.count("Skipped folder (protected): " + f.tree("app")), 1);
    QCOMPARE(log.count("Skipped folder (protected): " + f.tree("run")), 1);
    QCOMPARE(f.counters.deleted, 1);
    for (const char* file : {"app/MRGT", "app/settings.ini", "app/mrgt_log.txt", "run/MRGT.lock"})
        QVERIFY(Exists(f.tree(file)));

    for (const QString& chosen : {f.tree("app"), f.tree("app/resources"), f.tree("app/resources/more")}) {
        QCOMPARE(f.walk("jpg", QFile::encodeName(chosen)), QStringList{"Skipped folder (protected): " + chosen});
        QCOMPARE(f.count(QFile::encodeName(chosen)), 0);
    }
    for (const char* file : {"app/settings.ini", "app/resources/MRGT.ENU", "app/resources/more/notes.txt"})
        QVERIFY(Exists(f.tree(file)));
}

void TestWalkSafety::chosenFolderInsideTheTrash()
{
    Fixture f;
    Fixture::Make(f.outside(), {"gone.txt"});
    Trash trash;
    QVERIFY(trash.MoveToTrash(f.outside("gone.txt")));
    const QString files = f.home + "/Trash/files";
    f.options.useTrash = true;
    QCOMPARE(f.walk("jpg", QFile::encodeName(files)), QStringList{"Skipped folder (protected): " + files});
    QVERIFY(Exists(files + "/gone.txt"));
    QVERIFY(TrashList().contains(" " + f.outside("gone.txt") + "\n"));
}

void TestWalkSafety::pathsLongerThanPathMax_data()
{
    QTest::addColumn<bool>("useTrash");
    QTest::newRow("permanent") << false;
    QTest::newRow("trash") << true;
}

// Files deeper than PATH_MAX are counted, removed and logged, as find -delete removes them.
void TestWalkSafety::pathsLongerThanPathMax()
{
    QFETCH(bool, useTrash);
    Fixture f;
    QVERIFY(QDir().mkpath(f.tree()));
    const QByteArray name(200, 'n');
    const QByteArray deepest = MakeDeep(QFile::encodeName(f.tree()), name, 30, {{10, "mid.txt"}, {30, "stays.jpg"}});
    QVERIFY(deepest.size() > PATH_MAX);
    f.options.useTrash = useTrash;
    QCOMPARE(f.count(), 2);
    const QStringList log = f.walk("jpg");
    QCOMPARE(f.counters.targeted, 1);
    QCOMPARE(f.counters.deleted, 1);
    QVERIFY(log.first().startsWith("Deleted: " + f.tree() + "/" + QString(name)));
    QVERIFY(log.first().endsWith("/mid.txt"));
    QVERIFY(log.first().size() > 2000);
    QCOMPARE(f.count(), 1);
    if (useTrash)
        QCOMPARE(TrashInfoFiles(f.home + "/Trash/info").size(), 1);
    RemoveTree(f.tree());
}

// However deep the tree, the walk holds a few handles at a time.
void TestWalkSafety::tenThousandLevelsWithFewHandles()
{
    Fixture f;
    QVERIFY(QDir().mkpath(f.tree()));
    const QByteArray deepest = MakeDeep(QFile::encodeName(f.tree()), "d", 10000, {{5000, "half.txt"}, {10000, "bottom.jpg"}});
    QVERIFY(!deepest.isEmpty());
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit few = saved;
    few.rlim_cur = 32;
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &few), 0);
    const int total = f.count();
    const QStringList log = f.walk("jpg");
    setrlimit(RLIMIT_NOFILE, &saved);

    QCOMPARE(total, 2);
    QCOMPARE(f.counters.deleted, 1);
    QCOMPARE(log.size(), 1);
    QVERIFY(log.first().endsWith("/d/half.txt"));
    RemoveTree(f.tree());
}

void TestWalkSafety::namesThatAreNotText_data()
{
    QTest::addColumn<bool>("useTrash");
    QTest::newRow("permanent") << false;
    QTest::newRow("trash") << true;
}

// Latin-1 names: counted, decided by the bytes after their last dot, removed, entered,
// logged with the byte shown as \xHH, and recorded in the trash as percent-encoded bytes.
void TestWalkSafety::namesThatAreNotText()
{
    QFETCH(bool, useTrash);
    Fixture f;
    const QByteArray root = QFile::encodeName(f.tree());
    QVERIFY(QDir().mkpath(f.tree()));
    const QByteArray folder = root + "/d\xE9j\xE0";
    QCOMPARE(mkdir(folder.constData(), 0700), 0);
    for (const QByteArray& file : {QByteArray("/caf\xE9.txt"), QByteArray("/\xFF\xFE.jpg"), QByteArray("/d\xE9j\xE0/r\xE9sum\xE9.doc")})
        QVERIFY(MakeFile(root + file));
    f.options.useTrash = useTrash;
    QCOMPARE(f.count(root), 3);
    const QStringList log = f.walk("jpg", root);

    QVERIFY(log.contains("Deleted: " + f.tree() + "/caf\\xE9.txt"));
    QVERIFY(log.contains("Deleted: " + f.tree() + "/d\\xE9j\\xE0/r\\xE9sum\\xE9.doc"));
    QVERIFY(log.contains("Removed empty folder: " + f.tree() + "/d\\xE9j\\xE0"));
    QCOMPARE(f.counters.deleted, 2);
    QCOMPARE(f.counters.failed, 0);
    struct stat st;
    QCOMPARE(lstat((root + "/\xFF\xFE.jpg").constData(), &st), 0); // kept by its extension
    QVERIFY(lstat((root + "/caf\xE9.txt").constData(), &st) != 0);
    if (useTrash) {
        const QByteArray records = AllRecords(QFile::encodeName(f.home + "/Trash/info"));
        QVERIFY2(records.contains("Path=" + root.toPercentEncoding("/") + "/caf%E9.txt\n"), records.constData());
    }
    RemoveTree(f.base.path()); // names that are not text: QDir cannot remove them
}

void TestWalkSafety::lineBreakInAName()
{
    Fixture f;
    // A real line feed and the two characters backslash and n; a NEL and a line separator,
    // which end a line for Unicode-aware readers; a right-to-left override.
    Fixture::Make(f.tree(), {"a\nb.txt", "a\\nb.txt", "c\r\n2024-01-01 00:00:00 Deleted: x.txt",
                             QString::fromUtf8("d\u0085" "2024-01-01 00:00:00 Deleted: y.txt"),
                             QString::fromUtf8("e\u2028z.txt"), QString::fromUtf8("photo\u202Egpj.exe")});
    const QStringList log = f.walk("jpg");
    QCOMPARE(f.counters.deleted, 6);
    QVERIFY(log.contains("Deleted: " + f.tree() + "/a\\nb.txt"));
    QVERIFY(log.contains("Deleted: " + f.tree() + "/a\\\\nb.txt"));
    QVERIFY(log.contains("Deleted: " + f.tree() + "/c\\r\\n2024-01-01 00:00:00 Deleted: x.txt"));
    QVERIFY(log.contains("Deleted: " + f.tree() + "/d\\u{0085}2024-01-01 00:00:00 Deleted: y.txt"));
    QVERIFY(log.contains("Deleted: " + f.tree() + "/e\\u{2028}z.txt"));
    QVERIFY(log.contains("Deleted: " + f.tree() + "/photo\\u{202E}gpj.exe"));
    for (const QString& line : log) {
        QVERIFY(!line.contains('\n') && !line.contains('\r') && !line.contains(QChar(0x85))
                && !line.contains(QChar(0x2028)) && !line.contains(QChar(0x202E)));
    }
}

void TestWalkSafety::trashTakesOnlyWhatWasListed_data()
{
    QTest::addColumn<bool>("lastMoment"); // swapped after the record was made, just before the move
    QTest::newRow("swapped after the listing") << false;
    QTest::newRow("swapped at the last moment") << true;
}

// A file swapped for a folder of kept photos before its move: the folder is not trashed
// (or is moved back), and the removal counts as a failure.
void TestWalkSafety::trashTakesOnlyWhatWasListed()
{
    QFETCH(bool, lastMoment);
    Fixture f;
    Fixture::Make(f.tree(), {"swap.txt"});
    Fixture::Make(f.outside(), {"photo1.jpg", "photo2.jpg"});
    const auto photos = Snapshot(f.outside());
    const auto swapIn = [&] {
        QVERIFY(QFile::remove(f.tree("swap.txt")));
        QVERIFY(QDir().rename(f.outside(), f.tree("swap.txt")));
    };
    QByteArray name;
    if (lastMoment) {
        Trash trash;
        trash.SetMoveHook(swapIn);
        const FolderHandle folder = FolderHandle::OpenContaining(QFile::encodeName(f.tree("swap.txt")), name);
        QVERIFY(!trash.MoveToTrash(folder, name, QFile::encodeName(f.tree("swap.txt"))));
    } else {
        f.options.useTrash = true;
        f.observer.onQuestion = [&](int) { swapIn(); };
        const QStringList log = f.walk("jpg");
        QCOMPARE(log.first(), "Failed to delete: " + f.tree("swap.txt"));
        QCOMPARE(f.counters.failed, 1);
    }
    QVERIFY(QFileInfo(f.tree("swap.txt")).isDir());
    QCOMPARE(Snapshot(f.tree("swap.txt")).size(), photos.size());
    QCOMPARE(TrashInfoFiles(f.home + "/Trash/info"), QStringList());
    QCOMPARE(QDir(f.home + "/Trash/files").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// A page whose stem fills most of a folder entry keeps its companion folder, and goes.
void TestWalkSafety::longPageNameWithCompanion()
{
    Fixture f;
    QString stem;
    for (int i = 0; i < 120; ++i)
        stem += QString::fromUtf8("é"); // 240 bytes
    Fixture::Make(f.tree(), {stem + ".html", stem + "_files/photo.jpg"});
    QVERIFY(QFileInfo(f.tree(stem + "_files")).isDir());
    const QStringList log = f.walk("jpg");
    QVERIFY(log.contains("Deleted (html-safe): " + f.tree(stem + ".html")));
    QVERIFY(Exists(f.tree(stem + "_files/photo.jpg")));
    QVERIFY(f.observer.renameFailures.isEmpty());
}

void TestWalkSafety::temporaryNamesFit_data()
{
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<QByteArray>("kept"); // the part of base before the suffix
    QTest::newRow("short") << QByteArray("page_files") << QByteArray("page_files");
    QTest::newRow("ASCII at the limit") << QByteArray(250, 'a') << QByteArray(240, 'a');
    // 255 - "_mrgt_tmp_12345" (15) = 240 bytes: a two-byte character may not be split
    QByteArray twoByte;
    for (int i = 0; i < 125; ++i)
        twoByte += "\xC3\xA9";
    QTest::newRow("two-byte characters") << twoByte << twoByte.left(240);
    QByteArray threeByte;
    for (int i = 0; i < 84; ++i)
        threeByte += "\xE5\x86\x99";
    QTest::newRow("three-byte characters") << threeByte << threeByte.left(240);
    QTest::newRow("cut inside a character") << QByteArray(239, 'a') + "\xE5\x86\x99xx" << QByteArray(239, 'a');
}

void TestWalkSafety::temporaryNamesFit()
{
    QFETCH(QByteArray, base);
    QFETCH(QByteArray, kept);
    TickCountOverride clock([] { return quint64(12345); });
    const QByteArray name = CleanupRun::MakeTempName(base);
    QCOMPARE(name, kept + "_mrgt_tmp_12345");
    QVERIFY(name.size() <= NAME_MAX);
    QVERIFY(name.isValidUtf8() || !base.isValidUtf8());
}

void TestWalkSafety::unreadableFolderAmongSiblings_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("filesMet"); // the folder's own files were reached
    QTest::newRow("cannot be opened") << int(FileSystemFaults::Call::OpenFolder) << 1 << EACCES
                                      << "Skipped folder (cannot be opened): " << false;
    QTest::newRow("open fails with EIO") << int(FileSystemFaults::Call::OpenFolder) << 1 << EIO
                                         << "Skipped folder (cannot be opened): " << false;
    QTest::newRow("listing fails") << int(FileSystemFaults::Call::List) << 2 << EIO
                                   << "Skipped folder (cannot be read): " << false;
    QTest::newRow("status unreadable") << int(FileSystemFaults::Call::Status) << 1 << EIO << "Failed to read: "
                                       << false;
    QTest::newRow("listing below fails") << int(FileSystemFaults::Call::List) << 3 << EIO
                                         << "Skipped folder (cannot be read): " << true;
}

// A folder that cannot be opened or listed, or an entry whose status cannot be read, is
// named with the system's reason and counted; everything beside it is still cleaned, and
// nothing above it is removed.
void TestWalkSafety::unreadableFolderAmongSiblings()
{
    QFETCH(int, call);
    QFETCH(int, nth);
    QFETCH(int, error);
    QFETCH(QString, line);
    QFETCH(bool, filesMet);
    Fixture f;
    const QStringList siblings{"s1", "s2", "s3"};
    QStringList files{"a.txt"};
    for (const QString& sibling : siblings)
        files << sibling + "/x.txt" << sibling + "/sub/y.txt";
    Fixture::Make(f.tree(), files);

    QStringList log;
    {
        FileSystemFaults::Injection fault(FileSystemFaults::Call(call), nth, error);
        log = f.walk("jpg");
        QVERIFY(fault.Done());
    }
    const QString reason = SystemErrorText(error);
    const QStringList named = log.filter(QRegularExpression("^(Skipped folder|Failed to read)"));
    QCOMPARE(named.size(), 1);
    QVERIFY2(named.first().startsWith(line) && named.first().endsWith(": " + reason), qPrintable(named.first()));
    const QString failed = named.first().mid(line.size()).chopped(reason.size() + 2);
    QCOMPARE(f.observer.failures, QStringList{failed + ": " + reason});
    QCOMPARE(f.counters.skipped, 1);
    QCOMPARE(f.counters.failed, 0);
    QVERIFY(!log.contains("Removed empty folder: " + f.tree())); // something below it stays
    QVERIFY(Exists(f.tree()) && !Exists(f.tree("a.txt")));

    // The skipped folder keeps what the walk did not reach; its siblings are emptied.
    int untouched = 0;
    for (const QString& sibling : siblings) {
        const QString folder = f.tree(sibling);
        if (failed == folder || failed.startsWith(folder + '/')) {
            ++untouched;
            QCOMPARE(Exists(folder + "/x.txt"), !filesMet);
            QVERIFY(Exists(folder + "/sub/y.txt"));
        } else {
            QVERIFY2(!Exists(folder), qPrintable(folder));
            QVERIFY(log.contains("Removed empty folder: " + folder));
        }
    }
    QCOMPARE(untouched, 1);
    QCOMPARE(f.counters.deleted, filesMet ? 6 : 5);
}

// As a user: a folder that can be listed but not entered (mode 0644) and one that cannot
// be listed (0311) are named with their reason; the siblings listed after them are still
// cleaned, and nothing in them changes.
void TestWalkSafety::foldersAUserCannotEnter()
{
    Fixture f;
    Fixture::Make(f.tree(), {"a.txt", "locked/inside.txt", "noread/inside.txt", "b/c.txt", "d/e.txt"});
    const QByteArray tree = QFile::encodeName(f.tree());
    if (IsRoot()) {
        QCOMPARE(chmod(QFile::encodeName(f.base.path()).constData(), 0755), 0);
        QCOMPARE(QProcess::execute("chown", {"-R", "nobody:", f.tree()}), 0);
    }
    QCOMPARE(chmod((tree + "/locked").constData(), 0644), 0);
    QCOMPARE(chmod((tree + "/noread").constData(), 0311), 0);
    const RunOptions options = f.options;
    // As root, the walk runs as the user nobody, who owns the tree.
    const ChildResult child = RunInChild(
        [&] {
            RecordingObserver observer;
            QStringList keepList{"jpg"};
            CleanupRun run(options, observer);
            const RunCounters counters = run.ProcessFolder(tree, &keepList);
            return (QStringList{QString::number(counters.skipped), QString::number(counters.deleted)}
                    + observer.failures + observer.lines)
                .join('\n')
                .toUtf8();
        },
        IsRoot());
    QCOMPARE(child.status, ChildResult::Returned);
    const QStringList out = QString::fromUtf8(child.output).split('\n');
    QCOMPARE(chmod((tree + "/locked").constData(), 0755), 0);
    QCOMPARE(chmod((tree + "/noread").constData(), 0755), 0);

    QVERIFY2(out.size() > 2, qPrintable(out.join('|')));
    QCOMPARE(out.at(0), "2");
    QCOMPARE(out.at(1), "3");
    const QString denied = SystemErrorText(EACCES);
    for (const QString& folder : {f.tree("locked"), f.tree("noread")}) {
        QVERIFY2(out.contains("Skipped folder (cannot be opened): " + folder + ": " + denied), qPrintable(out.join('|')));
        QVERIFY(out.contains(folder + ": " + denied)); // told as a failure
        QVERIFY(Exists(folder + "/inside.txt"));
    }
    QVERIFY(out.filter("moved during the run").isEmpty());
    QVERIFY(!Exists(f.tree("a.txt")) && !Exists(f.tree("b")) && !Exists(f.tree("d")));
    QVERIFY(out.contains("Removed empty folder: " + f.tree("b")) && out.contains("Removed empty folder: " + f.tree("d")));
    QVERIFY(Exists(f.tree()));
}

// A btrfs subvolume has a device number of its own on the same mount: another file
// system, as find -xdev has it. It is neither entered nor removed, an empty one included.
void TestWalkSafety::subvolumesAreNotEntered()
{
    if (!IsRoot())
        QSKIP("mounting a file system needs root");
    if (QStandardPaths::findExecutable("mkfs.btrfs").isEmpty() || QStandardPaths::findExecutable("btrfs").isEmpty())
        QSKIP("btrfs-progs is not installed (scripts/setup.sh installs it)");
    Fixture f;
    QVERIFY(QDir().mkpath(f.tree()));
    Mount mounts;
    if (!mounts.Btrfs(f.base.filePath("btrfs.img"), f.tree()))
        QSKIP("this system cannot mount a btrfs image here");
    for (const char* volume : {"volume", "empty"})
        QCOMPARE(QProcess::execute("btrfs", {"-q", "subvolume", "create", f.tree(volume)}), 0);

    for (bool trash : {false, true}) {
        f.options.useTrash = trash;
        Fixture::Make(f.tree(), {"a.txt", "plain/b.txt", "volume/stays.doc"});
        QCOMPARE(f.count(), 2);
        const QStringList log = f.walk("jpg");
        QCOMPARE(log.count("Skipped folder (another file system): " + f.tree("volume")), 1);
        QCOMPARE(log.count("Skipped folder (another file system): " + f.tree("empty")), 1);
        QCOMPARE(f.counters.deleted, 2);
        QCOMPARE(f.counters.failed, 0);
        QCOMPARE(f.counters.skipped, 0);
        QCOMPARE(ReadFile(f.tree("volume/stays.doc")), QByteArray("x"));
        QVERIFY(QFileInfo(f.tree("empty")).isDir());
        QVERIFY(!Exists(f.tree("plain")));
    }
}

QTEST_GUILESS_MAIN(TestWalkSafety)
#include "tst_walksafety.moc"
