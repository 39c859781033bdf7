/*
 * These tests run the folder cleaner on real temporary trees and compare three results: what is
 * left on disk, the log lines, and the run's counters. A test builds its own Fixture, fills the
 * tree, sets options, then calls walk, countFiles or removeHtmlFile, or makes a CleanupRun itself
 * where it needs more than these return. The runs share the fixture's observer, whose lines, steps
 * and questions add up from run to run. File system order is not fixed, so expected logs are
 * sorted, searched, or built from the order read on disk.
 */
#include "TestSupport.h"

#include "engine/CleanupRun.h"
#include "engine/KeepList.h"

#include <QDirIterator>
#include <QImage>
#include <QtTest>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// A tree to clean, a private trash home, and the options of the runs made on it; every
// run reports to one recording observer.
struct Fixture {
    // Must stay declared before dataHome: members are initialised in declaration order, and
    // dataHome's initialiser reads data.path().
    QTemporaryDir data;
    EnvironmentOverride dataHome{"XDG_DATA_HOME", QFile::encodeName(data.path())};
    QTemporaryDir tree;
    RunOptions options;
    RecordingObserver observer;
    // Result of the latest walk, which overwrites it; countFiles and removeHtmlFile leave it as it
    // was.
    RunCounters counters;

    // The other options keep their defaults. A test may change them up to the call of walk, since
    // the run is constructed there.
    explicit Fixture(bool useTrash) { options.useTrash = useTrash; }

    QString path(const QString& relative) const { return tree.filePath(relative); }
    QString root() const { return tree.path(); }

    // A failing QVERIFY returns from this helper alone: the test is marked as failed, but its
    // caller carries on. Callers pass nested paths such as sub2/deeper/d.txt without naming the
    // folders, so WriteFile has to create the parents.
    void make(const QStringList& files, const QStringList& folders = {}) const
    {
        for (const QString& file : files)
            QVERIFY(WriteFile(path(file), "x"));
        for (const QString& folder : folders)
            QVERIFY(QDir().mkpath(path(folder)));
    }

    // Walks the folder with the keep list, as a run does; returns the activity-log lines.
    QStringList walk(const QString& keep, const QString& folder = QString())
    {
        QStringList keepList;
        ParseKeepList(keep, keepList);
        // The observer keeps the lines of earlier walks, so the count is taken first and only the
        // lines after it are returned. emptyKeepListTouchesNothing relies on this when it walks
        // five times with one fixture.
        const qsizetype before = observer.lines.size();
        CleanupRun run(options, observer);
        // An empty folder argument stands for the root of the tree.
        counters = run.ProcessFolder(QFile::encodeName(folder.isEmpty() ? root() : folder), &keepList);
        return observer.lines.mid(before);
    }

    int countFiles(const QString& folder)
    {
        CleanupRun run(options, observer);
        return run.CountFiles(QFile::encodeName(folder));
    }

    bool removeHtmlFile(const QString& page)
    {
        CleanupRun run(options, observer);
        return run.RemoveHtmlFile(QFile::encodeName(page));
    }

    // Hidden is needed for names such as .hidden.txt, and System for links without a target. A
    // trash folder that was never created lists as empty, so permanent mode can be compared with
    // an empty list.
    QStringList trashed() const { return QDir(data.filePath("Trash/files")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System); }
};

// QFileInfo::exists() follows links and is false for a link whose target is gone, so the link
// itself is tested too.
bool Exists(const QString& path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// QImage::save does not create folders, so the parent must exist already. The format is fixed to
// PNG whatever the name, so tiny.tif holds PNG data.
void MakeImage(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(path, "PNG"));
}

} // namespace

class TestFolderWalk : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decisions_data();
    void decisions();
    void smallImages_data();
    void smallImages();
    void logOrderAndProgress();
    void chosenFolderRemovedWhenEmpty();
    void emptyKeepListTouchesNothing();
    void failedRemovalIsCountedAndWalkGoesOn();
    void linksToFoldersAreLeftAlone();
    void deepTreeWithFewOpenFiles();
    void stopEndsTheWalkBeforeTheNextFile();
    void previewMatchesTheRun_data();
    void previewMatchesTheRun();
    void refusedTargets_data();
    void refusedTargets();

    void companionFolderSurvives_data();
    void companionFolderSurvives();
    void companionNames_data();
    void companionNames();
    void companionRenameAwayFails();
    void companionRenameBackFails();
};

// Gives 30 rows, the 15 cases below once for permanent removal and once for the trash, because the
// decision must not depend on how a file is removed.
void TestFolderWalk::decisions_data()
{
    QTest::addColumn<bool>("useTrash");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("keep");
    QTest::addColumn<QString>("line"); // empty: the file stays

    for (bool trash : {false, true}) {
        const char* mode = trash ? "trash" : "permanent";
        // addRow takes a printf format, so the mode becomes part of the row name and keeps the
        // names apart. Streaming a const char* stores the QString that the columns declare.
        auto row = [&](const char* name, const char* file, const char* keep, const char* line) {
            QTest::addRow("%s, %s", mode, name) << trash << file << keep << line;
        };
        row("no extension", "README", "jpg", "Deleted: ");
        row("ends with a dot", "notes.", "jpg", "Deleted: ");
        // The text after the last dot is the extension even when nothing precedes that dot, so
        // .gitignore has the extension gitignore.
        row("dot file kept", ".gitignore", "gitignore", "");
        row("hidden file removed", ".hidden.txt", "jpg", "Deleted: ");
        row("capitals kept", "Photo.JPG", "jpg", "");
        row("jpeg kept with jpg, its alias", "Photo.JPEG", "jpg", "");
        row("jpg2 is not jpg", "Photo.jpg2", "jpg", "Deleted: ");
        row("htm in capitals", "page.HTM", "jpg", "Deleted (html-safe): ");
        row("html", "page.html", "jpg", "Deleted (html-safe): ");
        row("xhtml", "page.xhtml", "jpg", "Deleted: ");
        row("shtml", "page.shtml", "jpg", "Deleted: ");
        row("html kept", "page.html", "html", "");
        // The extension of a.tar.gz is gz, which the entry tar.gz does not match, so the file
        // goes; the next row keeps it with gz.
        row("last extension only", "a.tar.gz", "tar.gz", "Deleted: ");
        row("gz kept", "a.tar.gz", "gz", "");
        // Entries are trimmed and compared without regard to case: " PNG " keeps photo.png.
        row("keep list with capitals", "photo.png", " PNG ", "");
    }
}

void TestFolderWalk::decisions()
{
    QFETCH(bool, useTrash);
    QFETCH(QString, file);
    QFETCH(QString, keep);
    QFETCH(QString, line);

    Fixture f(useTrash);
    f.make({"dir/" + file, "dir/stays.jpg"});
    // Adding jpg to every list keeps stays.jpg, so dir never becomes empty and no folder line
    // joins the log. A keep text of "gz" is walked as "gz,jpg"; where it is already "jpg", the
    // duplicate must do no harm.
    const QStringList log = f.walk(keep + ",jpg");
    const QString full = f.path("dir/" + file);
    if (line.isEmpty()) {
        QVERIFY(log.isEmpty());
        QVERIFY(Exists(full));
        QCOMPARE(f.counters.targeted, 0);
    } else {
        // Comparing the whole list also shows that nothing else was logged, such as a second
        // attempt or a removed folder.
        QCOMPARE(log, QStringList{line + full});
        QVERIFY(!Exists(full));
        QCOMPARE(f.counters.deleted, 1);
        QCOMPARE(f.trashed(), useTrash ? QStringList{file} : QStringList{});
    }
    QVERIFY(Exists(f.path("dir/stays.jpg")));
    // Each targeted file must end up as either deleted or failed; a kept file is in none of the
    // three counters.
    QCOMPARE(f.counters.targeted, f.counters.deleted + f.counters.failed);
}

void TestFolderWalk::smallImages_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // Names are listed alphabetically because smallImages sorts the log before comparing.
    QTest::addColumn<QStringList>("removed");

    // A threshold text that is no number reads as 0: that side never removes an image.
    QTest::newRow("300 x 300") << 300 << 300 << QStringList{"tall.png", "tiny.bmp", "wide.png"};
    // With the width check off, tall.png (299 x 5000) stays, while wide.png (5000 x 299) still
    // goes for its height.
    QTest::newRow("no width") << 0 << 300 << QStringList{"tiny.bmp", "wide.png"};
    QTest::newRow("neither") << 0 << 0 << QStringList{};
}

void TestFolderWalk::smallImages()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QStringList, removed);

    Fixture f(false);
    // Holds the single letter x, so it has no readable size; it must stay rather than count as 0 x
    // 0. This call also creates img for the images saved next.
    f.make({"img/unreadable.png"});
    // One side below its limit is enough: 299 is under 300, although the height is 5000.
    MakeImage(f.path("img/tall.png"), 299, 5000);
    MakeImage(f.path("img/wide.png"), 5000, 299);
    // Exactly at both limits, so it stays; the comparison is strict.
    MakeImage(f.path("img/square.png"), 300, 300);
    MakeImage(f.path("img/tiny.tif"), 10, 10); // a kept tif is never measured
    QVERIFY(QImage(10, 10, QImage::Format_RGB32).save(f.path("img/tiny.bmp"), "BMP"));
    f.options.deleteSmallImages = true;
    f.options.minWidth = width;
    f.options.minHeight = height;

    QStringList expectedLog;
    for (const QString& name : removed)
        expectedLog.append("Deleted (small-dimension images): " + f.path("img/" + name));
    QStringList log = f.walk("png,tif,bmp");
    // The walk follows the order of the file system, which may differ from one machine to another.
    log.sort();
    QCOMPARE(log, expectedLog);
    QStringList left = QDir(f.path("img")).entryList(QDir::Files);
    for (const QString& name : removed)
        QVERIFY(!left.contains(name));
    // Six files were made, so the 300 x 300 row leaves three.
    QCOMPARE(left.size(), 6 - removed.size());
    QCOMPARE(f.counters.targeted, int(removed.size()));
}

void TestFolderWalk::logOrderAndProgress()
{
    Fixture f(false);
    f.make({"a.txt", "keep.jpg", "sub1/b.txt", "sub2/c.txt", "sub2/deeper/d.txt"}, {"empty"});

    // The order the file system gives, read independently of the walk.
    QStringList rootFiles, rootFolders;
    // QDirIterator does not sort, unlike QDir::entryList, so it shows the order in which the walk
    // should meet the folders.
    QDirIterator it(f.root(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        (it.fileInfo().isDir() ? rootFolders : rootFiles).append(it.fileName());
    }
    // A folder's own files come before its subfolders, and its removal is logged after everything
    // inside it. Only a.txt goes from the root, so the order of the root files does not matter.
    QStringList expected;
    if (rootFiles.indexOf("a.txt") >= 0)
        expected.append("Deleted: " + f.path("a.txt"));
    for (const QString& folder : rootFolders) {
        if (folder == "sub1")
            expected << "Deleted: " + f.path("sub1/b.txt") << "Removed empty folder: " + f.path("sub1");
        else if (folder == "sub2")
            expected << "Deleted: " + f.path("sub2/c.txt") << "Deleted: " + f.path("sub2/deeper/d.txt")
                     << "Removed empty folder: " + f.path("sub2/deeper") << "Removed empty folder: " + f.path("sub2");
        else if (folder == "empty")
            expected << "Removed empty folder: " + f.path("empty");
    }

    QCOMPARE(f.walk("jpg"), expected);
    QCOMPARE(f.observer.steps, 5); // once per file, kept or not, never per folder
    QCOMPARE(f.observer.questions, 5); // and the run may pause there
    QCOMPARE(f.counters.targeted, 4);
    QCOMPARE(f.counters.deleted, 4);
    QCOMPARE(f.counters.failed, 0);
    // The kept keep.jpg is also why the root itself is not removed.
    QCOMPARE(QDir(f.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"keep.jpg"});
    QCOMPARE(f.countFiles(f.root()), 1);
}

// The folder handed to the run is removed like any other once it is empty, and last, because its
// subfolders must go first. The hidden subfolder has to be entered as well, or chosen would not
// become empty.
void TestFolderWalk::chosenFolderRemovedWhenEmpty()
{
    Fixture f(true);
    f.make({"chosen/x.txt", "chosen/.hidden/y.txt"});
    const QStringList log = f.walk("jpg", f.path("chosen"));
    QCOMPARE(log.last(), "Removed empty folder: " + f.path("chosen"));
    QVERIFY(!Exists(f.path("chosen")));
}

void TestFolderWalk::emptyKeepListTouchesNothing()
{
    Fixture f(false);
    f.make({"x.txt"}, {"empty"});
    // Each text parses to no extension at all. That must mean "skip the folder", not "keep
    // nothing", which would delete the whole tree.
    for (const char* keep : {"", ",,,", " , ", ".", "..."}) {
        // A single line shows that the skip happens at the top, without entering the empty
        // subfolder.
        QCOMPARE(f.walk(keep), QStringList{"Skipped folder (no extensions specified): " + f.root()});
        QVERIFY(Exists(f.path("x.txt")) && Exists(f.path("empty")));
        QCOMPARE(f.observer.steps, 0);
        QCOMPARE(f.counters.targeted, 0);
    }
    CleanupRun run(f.options, f.observer);
    // A null list has to be treated like an empty one.
    QCOMPARE(run.ProcessFolder(QFile::encodeName(f.root()), nullptr).targeted, 0);
    QVERIFY(Exists(f.path("x.txt")));
}

void TestFolderWalk::failedRemovalIsCountedAndWalkGoesOn()
{
    for (bool trash : {false, true}) {
        Fixture f(trash);
        f.make({"stuck.txt", "later/free.txt"});
        Immutable stuck;
        if (!stuck.Set(f.path("stuck.txt")))
            QSKIP("this file system does not make files immutable");
        const QStringList log = f.walk("jpg");
        // Released before the checks, since a failing check returns from the test and the
        // temporary tree could not be removed with an immutable file in it.
        stuck.Release();
        // The stuck file lies in the root and so comes before the file in later, whose removal
        // shows that the walk went on.
        QCOMPARE(log.first(), "Failed to delete: " + f.path("stuck.txt"));
        QVERIFY(log.contains("Deleted: " + f.path("later/free.txt")));
        QVERIFY(!log.contains("Removed empty folder: " + f.root()));
        QVERIFY(Exists(f.path("stuck.txt")));
        QCOMPARE(f.counters.failed, 1);
        QCOMPARE(f.counters.deleted, 1);
        QCOMPARE(f.counters.targeted, f.counters.deleted + f.counters.failed);
    }
}

void TestFolderWalk::linksToFoldersAreLeftAlone()
{
    QTemporaryDir outside;
    QVERIFY(WriteFile(outside.filePath("precious.txt"), "keep me"));
    QVERIFY(WriteFile(outside.filePath("nested/also.txt"), "me too"));

    Fixture f(false);
    f.make({"inside/x.txt"});
    QVERIFY(QFile::link(outside.path(), f.path("to-outside")));
    // Following this link would visit x.txt twice and spoil the count of three.
    QVERIFY(QFile::link(f.path("inside"), f.path("to-inside")));
    // A link to a file counts as a file and is judged by its own name: file-link has no extension,
    // so the link goes while precious.txt stays.
    QVERIFY(QFile::link(outside.filePath("precious.txt"), f.path("file-link")));
    QVERIFY(QFile::link(f.path("nowhere"), f.path("dangling")));

    QCOMPARE(f.countFiles(f.root()), 3); // x.txt and the two links that are files
    const QStringList log = f.walk("jpg");

    QVERIFY(log.contains("Deleted: " + f.path("file-link")));
    QVERIFY(log.contains("Deleted: " + f.path("dangling")));
    QVERIFY(log.contains("Deleted: " + f.path("inside/x.txt")));
    QVERIFY(!log.contains("Removed empty folder: " + f.root())); // the links still live there
    QVERIFY(QFileInfo(f.path("to-outside")).isSymLink());
    // The walk has emptied and removed inside, so this link now points nowhere; isSymLink does not
    // need the target.
    QVERIFY(QFileInfo(f.path("to-inside")).isSymLink());
    QVERIFY(!Exists(f.path("file-link")) && !Exists(f.path("dangling")));
    QCOMPARE(ReadFile(outside.filePath("precious.txt")), QByteArray("keep me"));
    QCOMPARE(ReadFile(outside.filePath("nested/also.txt")), QByteArray("me too"));
    QCOMPARE(f.counters.targeted, 3);
}

// Count and walk hold one folder open at a time, however deep the tree.
void TestFolderWalk::deepTreeWithFewOpenFiles()
{
    Fixture f(false);
    QString relative;
    // Puts one file at each depth from 1 to 200, so a level that is missed shows in both counts.
    for (int depth = 0; depth < 200; ++depth) {
        relative += QStringLiteral("d/");
        QVERIFY(WriteFile(f.path(relative + "x.txt"), "x"));
    }
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit few = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. A walk holding
    // one open folder per level would run out long before depth 200.
    few.rlim_cur = 64;
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &few), 0);
    const int count = f.countFiles(f.root());
    const QStringList log = f.walk("jpg");
    // Restored before the checks, because a failing one returns and would leave the later tests
    // with 64 descriptors.
    setrlimit(RLIMIT_NOFILE, &saved);

    QCOMPARE(count, 200);
    QCOMPARE(f.counters.deleted, 200);
    QCOMPARE(log.last(), "Removed empty folder: " + f.root());
}

// When the observer says not to go on, the file at hand is left alone, and so is every
// file and folder after it.
void TestFolderWalk::stopEndsTheWalkBeforeTheNextFile()
{
    Fixture f(false);
    f.make({"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}, {"empty"}); // the folder comes after the files
    // The question comes before each file: three are allowed and deleted, the fourth is refused,
    // so two of the five remain.
    f.observer.stopAtQuestion = 4;
    QStringList keepList;
    ParseKeepList("jpg", keepList);
    // Made here rather than through walk, because Stopped() has to be asked of the same run.
    CleanupRun run(f.options, f.observer);
    const RunCounters counters = run.ProcessFolder(QFile::encodeName(f.root()), &keepList);

    QVERIFY(run.Stopped());
    QCOMPARE(f.observer.questions, 4);
    QCOMPARE(counters.deleted, 3);
    QCOMPARE(counters.targeted, 3);
    QCOMPARE(f.observer.lines.size(), 3);
    for (const QString& line : f.observer.lines)
        QVERIFY2(line.startsWith("Deleted: "), qPrintable(line));
    QCOMPARE(f.countFiles(f.root()), 2); // the two files still there
    QVERIFY(Exists(f.path("empty"))); // no folder removed after the stop
    QVERIFY(Exists(f.root()));
}

void TestFolderWalk::previewMatchesTheRun_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("keep");
    QTest::addColumn<bool>("small");

    // Here five files go and keep.jpg stays. Five folders go as well: empty, sub/empty,
    // sub/deeper, sub and web, some of them empty only after their files are gone.
    QTest::newRow("mixed") << QStringList{"a.txt", "b.TXT", "keep.jpg", "sub/c.pdf", "sub/deeper/d", "web/page.html"}
                           << QStringList{"empty", "sub/empty"} << "jpg" << false;
    QTest::newRow("everything kept") << QStringList{"a.jpg", "sub/b.jpg"} << QStringList{"empty"} << "jpg" << false;
    QTest::newRow("everything goes") << QStringList{"a.txt", "sub/b.txt"} << QStringList{} << "jpg" << false;
    QTest::newRow("small images") << QStringList{"doc.txt", "sub/note.txt"} << QStringList{} << "png" << true;
    QTest::newRow("nothing kept by an empty list") << QStringList{"a.txt"} << QStringList{} << "" << false;
}

// The preview counts what the run then does: the files that go (with their sizes, by
// extension), the files that stay, the folders that go.
void TestFolderWalk::previewMatchesTheRun()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QString, keep);
    QFETCH(bool, small);
    Fixture f(false);
    qint64 bytes = 0;
    for (int i = 0; i < files.size(); ++i) {
        // Sizes grow by 10 bytes per file, so the total depends on which files are counted. In the
        // mixed row 10 + 20 + 40 + 50 + 60 gives 180, without the 30 of keep.jpg.
        QVERIFY(WriteFile(f.path("tree/" + files[i]), QByteArray(10 * (i + 1), 'x')));
        if (!files[i].endsWith(".jpg"))
            bytes += 10 * (i + 1);
    }
    for (const QString& folder : folders)
        QVERIFY(QDir().mkpath(f.path("tree/" + folder)));
    if (small) {
        MakeImage(f.path("tree/big.png"), 400, 400);
        MakeImage(f.path("tree/sub/tiny.png"), 20, 20);
        f.options.deleteSmallImages = true;
        f.options.minWidth = f.options.minHeight = 300;
    }
    // Preview gets no list as an argument, so the keep text goes in through the options; walk
    // parses the same text below.
    f.options.keepListText = keep;
    const QString tree = f.path("tree");
    CleanupRun previewRun(f.options, f.observer);
    const std::optional<FolderPreview> found = previewRun.Preview(QFile::encodeName(tree));
    QVERIFY(found);
    const FolderPreview& preview = *found;
    QVERIFY(f.observer.lines.isEmpty()); // a preview logs nothing and removes nothing
    // Counted before the walk, which removes the files; what stays is worked out from this number.
    const int before = f.countFiles(tree);
    QCOMPARE(preview.files, before);

    const QStringList log = f.walk(keep, tree);
    if (keep.isEmpty()) {
        QVERIFY(preview.skipped);
        QCOMPARE(preview.goes, 0);
        return;
    }
    QCOMPARE(preview.goes, f.counters.deleted);
    QCOMPARE(preview.stays, before - f.counters.deleted);
    QCOMPARE(preview.folders, int(log.filter("Removed empty folder: ").size()));
    QCOMPARE(preview.smallImages, int(log.filter("(small-dimension images)").size()));
    int counted = 0;
    for (const FolderPreview::Files& kind : preview.byExtension)
        counted += kind.count;
    // Equal sums mean that each file that goes is in exactly one group, including sub/deeper/d,
    // which has no extension.
    QCOMPARE(counted, preview.goes);
    // The sizes of the saved PNG files are not known here, so the small images row leaves out the
    // byte total.
    if (!small) {
        QCOMPARE(preview.bytes, bytes);
        // Groups use the lower-case extension: a.txt and b.TXT are both under txt, which gives 2.
        if (preview.byExtension.contains("txt"))
            QCOMPARE(preview.byExtension.value("txt").count, int(files.filter(QRegularExpression("\\.(txt|TXT)$")).size()));
    }
}

// HOME and LINK are placeholders that refusedTargets replaces, since the temporary tree does not
// exist yet when the rows are made. Only the root and the home folder themselves are refused,
// however they are spelled, not the folders inside them.
void TestFolderWalk::refusedTargets_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("refused");
    QTest::newRow("root") << "/" << true;
    QTest::newRow("root, another spelling") << "//." << true;
    QTest::newRow("home") << "HOME" << true;
    QTest::newRow("home with a slash") << "HOME/" << true;
    QTest::newRow("link to home") << "LINK" << true;
    QTest::newRow("folder in home") << "HOME/inside" << false;
    QTest::newRow("folder in root") << "/tmp" << false;
}

void TestFolderWalk::refusedTargets()
{
    QFETCH(QString, target);
    QFETCH(bool, refused);
    Fixture f(false);
    f.make({}, {"home/inside"});
    QVERIFY(QFile::link(f.path("home"), f.path("link")));
    EnvironmentOverride home("HOME", QFile::encodeName(f.path("home")));
    // The replacement is case-sensitive, so the lower-case home and link in the inserted paths are
    // left alone.
    target.replace("HOME", f.path("home")).replace("LINK", f.path("link"));
    QCOMPARE(CleanupRun::IsRefusedTarget(QFile::encodeName(target)), refused);
}

void TestFolderWalk::companionFolderSurvives_data()
{
    QTest::addColumn<bool>("useTrash");
    QTest::newRow("permanent") << false;
    QTest::newRow("trash") << true;
}

void TestFolderWalk::companionFolderSurvives()
{
    QFETCH(bool, useTrash);
    Fixture f(useTrash);
    f.make({"web/page.html", "web/page_files/style.css", "web/page_files/photo.jpg", "web/page_files/sub/a.js"});
    // The page's removal spares page_files, but the walk then treats it as an ordinary folder:
    // style.css and sub/a.js go, and photo.jpg keeps the folder from being removed as empty.
    const QStringList log = f.walk("jpg");

    QVERIFY(log.contains("Deleted (html-safe): " + f.path("web/page.html")));
    QVERIFY(log.contains("Deleted: " + f.path("web/page_files/style.css")));
    QVERIFY(log.contains("Removed empty folder: " + f.path("web/page_files/sub")));
    QVERIFY(!Exists(f.path("web/page.html")));
    QVERIFY(Exists(f.path("web/page_files/photo.jpg")));
    // With page_files as the sole entry, the folder has its own name back and nothing is left
    // under the temporary one.
    QCOMPARE(QDir(f.path("web")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"page_files"});
    if (useTrash) // the folder did not go to the trash with its page
        QCOMPARE(f.trashed().contains("page_files"), false);
    QVERIFY(f.observer.renameFailures.isEmpty());
}

// A companion is the page's name without its last extension plus "_files", in exactly that case:
// PAGE.HTML goes with PAGE_files, and .html with plain _files.
void TestFolderWalk::companionNames_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("companion");

    QTest::newRow("htm") << "page.htm" << "page_files" << true;
    QTest::newRow("capitals") << "PAGE.HTML" << "PAGE_files" << true;
    QTest::newRow("last extension only") << "archive.tar.html" << "archive.tar_files" << true;
    QTest::newRow("nameless page") << ".html" << "_files" << true;
    QTest::newRow("other case is another folder") << "page.html" << "Page_Files" << false;
    QTest::newRow("dot files") << "page.html" << "page.files" << false;
    QTest::newRow("dash files") << "page.html" << "page-files" << false;
}

// The companion folder is renamed away for the removal: a folder already holding the
// temporary name makes that rename fail, which shows whether a rename was tried.
void TestFolderWalk::companionNames()
{
    QFETCH(QString, page);
    QFETCH(QString, folder);
    QFETCH(bool, companion);

    Fixture f(false);
    // The expected suffix 5 is the low 31 bits of this tick count: 0x180000005 is 3 x 2^31 + 5.
    // Taking 32 bits would give 2147483653, and the folder made below would not block the rename.
    TickCountOverride clock([] { return quint64(0x1'8000'0005); });
    // The blocking folder is empty, and POSIX rename() would replace an empty folder, so the run
    // has to refuse a name already in use.
    f.make({page, folder + "/inside.jpg"}, {folder + "_mrgt_tmp_5"});
    const bool removed = f.removeHtmlFile(f.path(page));

    // If the rename away fails, the page must stay and the call returns false; without a companion
    // the page is simply removed.
    QCOMPARE(removed, !companion);
    QCOMPARE(Exists(f.path(page)), companion);
    QCOMPARE(f.observer.renameFailures.size(), companion ? 1 : 0);
    QVERIFY(Exists(f.path(folder + "/inside.jpg")));
}

void TestFolderWalk::companionRenameAwayFails()
{
    Fixture f(true);
    TickCountOverride clock([] { return quint64(77); });
    f.make({"web/page.html", "web/page_files/a.jpg"}, {"web/page_files_mrgt_tmp_77"});
    const QStringList log = f.walk("jpg", f.path("web"));

    const QString companion = f.path("web/page_files");
    QCOMPARE(f.observer.renameFailures, QStringList{companion}); // told before the log line
    // Only the first two lines are compared, because the walk goes on to the folders and the
    // blocking one is empty.
    QCOMPARE(log.mid(0, 2), (QStringList{"Rename failed for companion: " + companion,
                                         "Failed to delete (html-safe): " + f.path("web/page.html")}));
    QVERIFY(Exists(f.path("web/page.html")));
    QVERIFY(Exists(companion + "/a.jpg"));
    QCOMPARE(f.counters.failed, 1);
    // The kept a.jpg is not targeted, so the page is the one file counted.
    QCOMPARE(f.counters.targeted, 1);
}

// The trash of this test lives inside the companion folder's place: trashing the page
// creates that folder anew, so the folder cannot get its name back.
void TestFolderWalk::companionRenameBackFails()
{
    Fixture f(true);
    f.make({"web/page.html", "web/page_files/a.jpg"});
    // Set after the fixture's own override, so this value is the one in force when the page is
    // trashed.
    EnvironmentOverride trashInside("XDG_DATA_HOME", QFile::encodeName(f.path("web/page_files")));
    TickCountOverride clock([] { return quint64(12); });
    const bool removed = f.removeHtmlFile(f.path("web/page.html"));

    // The result tells whether the page was removed, so it is true even though the companion could
    // not be renamed back.
    QVERIFY(removed);
    const QString temporary = f.path("web/page_files_mrgt_tmp_12");
    // The contents stay whole under the temporary name; the message and the log line give both
    // names, so the folder can be restored by hand.
    QVERIFY(Exists(temporary + "/a.jpg"));
    QCOMPARE(f.observer.renameFailures.size(), 1);
    QVERIFY(f.observer.renameFailures[0].contains(temporary));
    QVERIFY(f.observer.renameFailures[0].contains(f.path("web/page_files")));
    QCOMPARE(f.observer.lines.last(),
             "Rename back failed for companion: " + temporary + " (was " + f.path("web/page_files") + ")");
}

// The guiless main creates a QCoreApplication, so no display is needed; QImage works without one.
// The moc file is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestFolderWalk)
#include "tst_folderwalk.moc"
