#include "TestSupport.h"
#include "TrashCli.h"

#include "engine/CleanupRun.h"
#include "engine/TrashRecord.h"
#include "engine/TrashUndo.h"
#include "engine/UndoHistory.h"
#include "platform/FileSystemFaults.h"
#include "platform/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

// The records of trash runs and their undo, below the window: what a run records, that each
// run has a record of its own and one that removes nothing makes none, that it is written
// as the run goes, and that an undo puts the files back, reports what cannot go back,
// spends the record, and keeps what the system refused.

Q_DECLARE_METATYPE(RestoreResult)

namespace {

QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

QList<TrashedEntry> ReadRecord(const QString& path)
{
    QList<TrashedEntry> entries;
    QString reason;
    if (!path.isEmpty() && !TrashRecord::Read(path, entries, reason))
        qWarning("the record cannot be read: %s", qPrintable(reason));
    return entries;
}

QStringList Originals(const QList<TrashedEntry>& entries)
{
    QStringList originals;
    for (const TrashedEntry& entry : entries)
        originals.append(QFile::decodeName(entry.original));
    originals.sort();
    return originals;
}

// Makes the process end as a crash or a log-out would: after 10 files a pause longer than
// the record's period (pauseMs), then 10 more; then it is killed.
void KillAfterTwentyFiles(RecordingObserver& observer, unsigned long pauseMs)
{
    observer.onQuestion = [pauseMs](int question) {
        if (question == 11)
            QThread::msleep(pauseMs);
        if (question == 21)
            raise(SIGKILL);
    };
}

} // namespace

class TestTrashUndo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void recordKeepsAnyBytes();
    void unreadableRecord_data();
    void unreadableRecord();
    void runRecordsItsTrashEntries();
    void eachRunKeepsItsOwnRecord_data();
    void eachRunKeepsItsOwnRecord();
    void permanentRunMakesNoRecord();
    void recordIsWrittenAsTheRunGoes();
    void unwritableRecordIsLogged();
    void prunedRecordsHadNothingLeft();

    void undoPutsTheTreeBack();
    void workersTrashSideBySide();
    void undoReportsWhatCannotGoBack();
    void stoppedUndoKeepsTheRest();
    void recordKeepsFolders();
    void undoMakesFoldersAgainWithTheirModes();
    void undoEndedHalfwayGoesOn();
    void undoKilledHalfwayGoesOn();
    void systemErrorKeepsTheEntry_data();
    void systemErrorKeepsTheEntry();
    void heldRecordIsNotUndone();
    void killedRunIsFoundThroughTheTrash();

private:
    QString NewFolder(const QString& name);
    QString HomeTrash() const { return m_dataHome + QStringLiteral("/Trash"); }
    // The folder of records, a record file of one's own, and the newest record there.
    QString RecordFolder() const { return m_program + QStringLiteral("/mrgt_undo"); }
    QString RecordPath() const { return m_program + QStringLiteral("/record.txt"); }
    QString LastRecord() const;
    int RecordCount() const { return int(UndoHistory::List(RecordFolder(), QString()).size()); }
    RunOptions Options(bool useTrash) const;
    // Cleans the tree at root (everything but jpg goes) in the given mode.
    RecordingObserver Clean(const QString& root, bool useTrash, int workers = 1);

    QTemporaryDir m_root;
    QString m_dataHome;
    QString m_program;
    int m_folders = 0;
};

void TestTrashUndo::initTestCase()
{
    QVERIFY(m_root.isValid());
    qputenv("HOME", QFile::encodeName(m_root.filePath(QStringLiteral("home"))));
}

void TestTrashUndo::init()
{
    m_dataHome = m_root.filePath(QStringLiteral("data-%1").arg(++m_folders));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome));
    m_program = NewFolder(QStringLiteral("program"));
}

QString TestTrashUndo::NewFolder(const QString& name)
{
    const QString folder = m_root.filePath(QStringLiteral("%1-%2").arg(name).arg(++m_folders));
    QDir().mkpath(folder);
    return folder;
}

QString TestTrashUndo::LastRecord() const
{
    const std::optional<RecordedRun> last = UndoHistory::Last(RecordFolder(), QString());
    return last ? last->path : QString();
}

RunOptions TestTrashUndo::Options(bool useTrash) const
{
    RunOptions options;
    options.keepListText = QStringLiteral("jpg");
    options.useTrash = useTrash;
    options.trashRecordFolder = RecordFolder();
    return options;
}

RecordingObserver TestTrashUndo::Clean(const QString& root, bool useTrash, int workers)
{
    RecordingObserver observer;
    RunOptions options = Options(useTrash);
    options.workers = workers;
    CleanupRun run(options, observer);
    run.RunFolder(QFile::encodeName(root), 0);
    return observer;
}

void TestTrashUndo::recordKeepsAnyBytes()
{
    const QList<TrashedEntry> entries = {
        {"/home/u/.local/share/Trash", "a b.txt", "/tmp/x/a b.txt"},
        {"/media/stick/.Trash-1000", "two\nlines %41.txt", "/media/stick/dir/two\nlines %41.txt"},
        {"/mnt/.Trash/0", "caf\xE9\xFF\r", "/mnt/caf\xE9\xFF\r"},
    };
    QString reason;
    QVERIFY(TrashRecord::Write(RecordPath(), entries, reason));
    QList<TrashedEntry> read;
    QVERIFY(TrashRecord::Read(RecordPath(), read, reason));
    QCOMPARE(read.size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QCOMPARE(read[i].trashFolder, entries[i].trashFolder);
        QCOMPARE(read[i].name, entries[i].name);
        QCOMPARE(read[i].original, entries[i].original);
    }
    // One line an entry, whatever the bytes.
    QCOMPARE(ReadFile(RecordPath()).count('\n'), entries.size() + 1);
}

void TestTrashUndo::unreadableRecord_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("entries"); // -1: not readable
    QTest::newRow("missing") << QByteArray() << "missing" << 0;
    QTest::newRow("empty") << QByteArray() << "file" << 0;
    QTest::newRow("heading only") << QByteArray("MRGT trash run\n") << "file" << 0;
    QTest::newRow("last line cut short") << QByteArray("MRGT trash run\n/t a /a\n/t b /b") << "file" << 1;
    QTest::newRow("another file") << QByteArray("[Settings]\nUseRecycleBin=1\n") << "file" << -1;
    QTest::newRow("a line that is no entry") << QByteArray("MRGT trash run\n/t a /a\n/t b\n") << "file" << -1;
    QTest::newRow("a folder line") << QByteArray("MRGT trash run\nfolder 755 /a\n/t a /a/b\n") << "file" << 1;
    QTest::newRow("a folder line, mode not octal") << QByteArray("MRGT trash run\nfolder 79 /a\n") << "file" << -1;
    QTest::newRow("a folder line, mode too large") << QByteArray("MRGT trash run\nfolder 17777 /a\n") << "file" << -1;
    QTest::newRow("a folder line, relative path") << QByteArray("MRGT trash run\nfolder 755 a\n") << "file" << -1;
    QTest::newRow("a Windows folder") << QByteArray("MRGT trash run\nfolder a12 C%3A/a\n/t a C%3A/a/b\n") << "file" << 1;
    QTest::newRow("a Windows folder of an older record") << QByteArray("MRGT trash run\nfolder 0 C%3A/a\n") << "file" << 0;
    QTest::newRow("a Windows folder by its long path")
        << QByteArray("MRGT trash run\nfolder a10 %5C%5C%3F%5CC%3A%5Ca\n") << "file" << 0;
    QTest::newRow("attributes not hex") << QByteArray("MRGT trash run\nfolder ax C%3A/a\n") << "file" << -1;
    QTest::newRow("a run's lines, one entry spent")
        << QByteArray("MRGT trash run\nstarted 1765776612123\nchosen /a\n/t a /a/a\n/t b /a/b\ndone 1\nend 1765776613000\n")
        << "file" << 1;
    QTest::newRow("a spent count that is no number") << QByteArray("MRGT trash run\n/t a /a\ndone x\n") << "file" << -1;
    QTest::newRow("a link to a record") << QByteArray("MRGT trash run\n/t a /a\n") << "link" << -1;
    QTest::newRow("a FIFO") << QByteArray() << "fifo" << -1;
}

void TestTrashUndo::unreadableRecord()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, kind);
    QFETCH(int, entries);
    if (kind == QLatin1String("file")) {
        QVERIFY(WriteFile(RecordPath(), content));
    } else if (kind == QLatin1String("link")) {
        const QString target = NewFolder(QStringLiteral("elsewhere")) + QStringLiteral("/record");
        QVERIFY(WriteFile(target, content));
        QVERIFY(QFile::link(target, RecordPath()));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(QFile::encodeName(RecordPath()).constData(), 0600), 0);
    }
    Watchdog watchdog(QStringLiteral("reading the record"));
    TrashUndo undo(RecordPath());
    QString reason;
    QCOMPARE(undo.Load(reason), entries >= 0);
    if (entries >= 0)
        QCOMPARE(undo.Count(), entries);
    else
        QVERIFY(!reason.isEmpty());
    if (QByteArray(QTest::currentDataTag()).startsWith("a Windows folder")) {
        QCOMPARE(undo.Folders(), 1);
        const RemovedFolder folder = undo.Contents().folders.first();
        QVERIFY(folder.attributes == !content.contains("folder 0 "));
        QVERIFY(folder.path == "C:/a" || folder.path == "\\\\?\\C:\\a");
    }
}

// A trash run records every file it put in the trash: where it was and where it is now.
void TestTrashUndo::runRecordsItsTrashEntries()
{
    const QString root = NewFolder(QStringLiteral("tree"));
    const QStringList removed = {"a.txt", "sub/b.doc", "sub/deeper/c", "index.html", "other/index.html"};
    for (const QString& file : removed + QStringList{"keep.jpg", "sub/keep.JPG"})
        QVERIFY(WriteFile(root + QLatin1Char('/') + file, file.toUtf8()));

    const RecordingObserver observer = Clean(root, true);
    QVERIFY2(!observer.lines.join('\n').contains(QStringLiteral("Undo record")), qPrintable(observer.lines.join('\n')));

    QCOMPARE(RecordCount(), 1);
    const QList<TrashedEntry> entries = ReadRecord(LastRecord());
    QStringList expected;
    for (const QString& file : removed)
        expected.append(root + QLatin1Char('/') + file);
    QCOMPARE(Originals(entries), Sorted(expected));
    QSet<QByteArray> names;
    for (const TrashedEntry& entry : entries) {
        QCOMPARE(entry.trashFolder, QFile::encodeName(HomeTrash()));
        const QString inTrash = HomeTrash() + QStringLiteral("/files/") + QFile::decodeName(entry.name);
        QCOMPARE(ReadFile(inTrash), entry.original.mid(root.size() + 1));
        names.insert(entry.name);
    }
    QCOMPARE(names.size(), removed.size()); // two index.html, two names in the trash
}

void TestTrashUndo::eachRunKeepsItsOwnRecord_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("last"); // the last run's originals, relative to the second tree; "first" for the first run's
    QTest::addColumn<int>("records");
    QTest::newRow("a second trash run") << "trash" << QStringList{"b.txt"} << 2;
    QTest::newRow("a permanent run") << "permanent" << QStringList{"first"} << 1;
    QTest::newRow("a run that removed nothing") << "nothing removed" << QStringList{"first"} << 1;
    QTest::newRow("a run that could not remove") << "failed removal" << QStringList{"first"} << 1;
    QTest::newRow("a run kept no record") << "no record" << QStringList{"first"} << 1;
}

// Every trash run that moves anything writes a record of its own; the last run is the
// newest of them. A run that removes nothing, or for good, leaves the records as they are.
void TestTrashUndo::eachRunKeepsItsOwnRecord()
{
    QFETCH(QString, second);
    QFETCH(QStringList, last);
    QFETCH(int, records);
    const QString first = NewFolder(QStringLiteral("first"));
    QVERIFY(WriteFile(first + QStringLiteral("/a.txt"), "a"));
    Clean(first, true);
    const QString firstRecord = LastRecord();
    QCOMPARE(Originals(ReadRecord(firstRecord)), QStringList{first + QStringLiteral("/a.txt")});
    const QByteArray firstBytes = ReadFile(firstRecord);

    const QString tree = NewFolder(QStringLiteral("second"));
    QVERIFY(WriteFile(tree + QStringLiteral("/keep.jpg"), "k"));
    Immutable immutable;
    if (second != QLatin1String("nothing removed"))
        QVERIFY(WriteFile(tree + QStringLiteral("/b.txt"), "b"));
    if (second == QLatin1String("failed removal")) {
        if (!RunningAsRoot())
            QCOMPARE(chmod(QFile::encodeName(tree).constData(), 0555), 0); // root would write all the same
        else if (!immutable.Set(tree))
            QSKIP("this file system does not make folders immutable");
    }
    RecordingObserver observer;
    {
        RunOptions options = Options(second != QLatin1String("permanent"));
        if (second == QLatin1String("no record"))
            options.trashRecordFolder.clear();
        CleanupRun run(options, observer);
        run.RunFolder(QFile::encodeName(tree), 0);
    }
    immutable.Release();
    chmod(QFile::encodeName(tree).constData(), 0755);
    if (second == QLatin1String("failed removal"))
        QVERIFY(observer.lines.contains("Failed to delete: " + tree + "/b.txt"));

    QStringList expected;
    for (const QString& file : last)
        expected.append(file == QLatin1String("first") ? first + QStringLiteral("/a.txt") : tree + QLatin1Char('/') + file);
    QCOMPARE(Originals(ReadRecord(LastRecord())), Sorted(expected));
    QCOMPARE(RecordCount(), records);
    QCOMPARE(ReadFile(firstRecord), firstBytes); // the first run's record as it was
}

// A permanent run makes no record, nor the folder of records.
void TestTrashUndo::permanentRunMakesNoRecord()
{
    const QString root = NewFolder(QStringLiteral("tree"));
    QVERIFY(WriteFile(root + QStringLiteral("/a.txt"), "a"));
    const RecordingObserver observer = Clean(root, false);
    QVERIFY(observer.lines.contains("Deleted: " + root + "/a.txt"));
    QVERIFY(!QFileInfo::exists(RecordFolder()));
}

// A run killed halfway has recorded every file it trashed, and the record of the run before
// it is as it was.
void TestTrashUndo::recordIsWrittenAsTheRunGoes()
{
    const QString old = NewFolder(QStringLiteral("old"));
    QVERIFY(WriteFile(old + QStringLiteral("/old.txt"), "old"));
    Clean(old, true);
    const QString oldRecord = LastRecord();
    QCOMPARE(ReadRecord(oldRecord).size(), 1);

    const QString root = NewFolder(QStringLiteral("tree"));
    const int files = 40;
    for (int i = 0; i < files; ++i)
        QVERIFY(WriteFile(root + QStringLiteral("/f%1.txt").arg(i, 2, 10, QLatin1Char('0')), "x"));
    const RunOptions options = Options(true);
    const ChildResult child = RunInChild([&] {
        RecordingObserver observer;
        KillAfterTwentyFiles(observer, 1200);
        CleanupRun run(options, observer);
        run.RunFolder(QFile::encodeName(root), 0);
        return QByteArray("not killed");
    });
    QCOMPARE(child.status, ChildResult::Crashed);

    QCOMPARE(RecordCount(), 2);
    const QString killed = LastRecord();
    QVERIFY(killed != oldRecord);
    const QList<TrashedEntry> entries = ReadRecord(killed);
    const QStringList trashed = TrashInfoFiles(HomeTrash() + QStringLiteral("/info"));
    QCOMPARE(trashed.size(), 1 + 20); // the old run's file, and this run's twenty
    QCOMPARE(entries.size(), 20);
    QCOMPARE(ReadRecord(oldRecord).size(), 1);
    for (const TrashedEntry& entry : entries) {
        QVERIFY(entry.original.startsWith(QFile::encodeName(root) + '/'));
        QVERIFY(QFileInfo::exists(HomeTrash() + QStringLiteral("/files/") + QFile::decodeName(entry.name)));
    }
}

// A record that cannot be made is logged once and told by the run; a link in the place of
// the folder of records is never written through.
void TestTrashUndo::unwritableRecordIsLogged()
{
    const QString elsewhere = NewFolder(QStringLiteral("elsewhere"));
    QVERIFY(QFile::link(elsewhere, RecordFolder()));
    const QString root = NewFolder(QStringLiteral("tree"));
    QVERIFY(WriteFile(root + QStringLiteral("/a.txt"), "a"));
    QVERIFY(WriteFile(root + QStringLiteral("/b.txt"), "b"));

    RecordingObserver observer;
    QString failure;
    {
        CleanupRun run(Options(true), observer);
        run.RunFolder(QFile::encodeName(root), 0);
        run.FinishRecord();
        failure = run.RecordFailure();
        QVERIFY(run.RecordPath().isEmpty());
    }
    QVERIFY2(failure.startsWith(RecordFolder() + QStringLiteral(" (")), qPrintable(failure));
    QCOMPARE(observer.lines.filter(QStringLiteral("Undo record not written: ") + RecordFolder()).size(), 1);
    QCOMPARE(observer.lines.filter(QStringLiteral("Deleted: ")).size(), 2); // the run goes on
    QCOMPARE(Entries(elsewhere), QStringList());
}

// Past the newest records, those with nothing left go; one with something left stays,
// however old.
void TestTrashUndo::prunedRecordsHadNothingLeft()
{
    const int runs = UndoHistory::KeptRecords + 3;
    QStringList trees;
    for (int i = 0; i < runs; ++i) {
        const QString tree = NewFolder(QStringLiteral("tree"));
        QVERIFY(WriteFile(tree + QStringLiteral("/a.txt"), "a"));
        trees.append(tree);
        Clean(tree, true);
        if (i == 0 || i == 1) {
            // The first two undone, the first only in part: the second has nothing left.
            QVERIFY(WriteFile(tree + QStringLiteral("/b.txt"), "b"));
        }
        QThread::msleep(2); // records are named by the millisecond
    }
    QList<RecordedRun> all = UndoHistory::List(RecordFolder(), QString());
    QCOMPARE(all.size(), runs);
    // Spend the second-oldest run.
    TrashUndo undo(all.at(runs - 2).path);
    QString reason;
    QVERIFY(undo.Load(reason));
    RecordingObserver observer;
    QCOMPARE(undo.Run(observer).restored, 1);

    const QString tree = NewFolder(QStringLiteral("tree"));
    QVERIFY(WriteFile(tree + QStringLiteral("/a.txt"), "a"));
    Clean(tree, true); // prunes as it ends
    all = UndoHistory::List(RecordFolder(), QString());
    QCOMPARE(all.size(), runs); // one more, one spent pruned
    QStringList chosen;
    for (const RecordedRun& run : all)
        chosen.append(QFile::decodeName(run.chosen.value(0)));
    QVERIFY(chosen.contains(trees.first()));     // the oldest, with its file left
    QVERIFY(!chosen.contains(trees.at(1)));      // spent, and past the newest
    QCOMPARE(chosen.first(), tree);
}

// Undo after a run: every file is back, the folders the run removed too, no trash lists
// them, each is logged, and the record is spent.
void TestTrashUndo::undoPutsTheTreeBack()
{
    const QString root = NewFolder(QStringLiteral("tree"));
    const QStringList files = {"a.txt", "keep.jpg", "sub/b.doc", "sub/keep.jpg", "gone/deep/c.tmp", "gone/d",
                               "写真/メモ.txt", "page.html"};
    for (const QString& file : files)
        QVERIFY(WriteFile(root + QLatin1Char('/') + file, file.toUtf8()));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/page_files")));
    QVERIFY(WriteFile(root + QStringLiteral("/page_files/pic.jpg"), "pic"));
    const QStringList before = TreeSnapshot(root);
    const QString listed = QLatin1Char(' ') + root + QLatin1Char('/');

    const RecordingObserver run = Clean(root, true);

    const QString record = LastRecord();
    QVERIFY(run.lines.contains("Removed empty folder: " + root + "/gone/deep"));
    QVERIFY(TreeSnapshot(root) != before);
    QCOMPARE(TrashList().count(listed), 6);

    TrashUndo undo(LastRecord());
    QString reason;
    QVERIFY(undo.Load(reason));
    QCOMPARE(undo.Count(), 6);
    RecordingObserver observer;
    const UndoCounters counters = undo.Run(observer);
    QCOMPARE(counters.restored, 6);
    QCOMPARE(counters.failed, 0);
    QVERIFY(counters.recordFailure.isEmpty());
    QCOMPARE(counters.folders, 3);
    QCOMPARE(observer.starts, QList<int>{6 + 3});
    QCOMPARE(observer.steps, 6 + 3);
    QStringList expected;
    for (const char* file : {"a.txt", "sub/b.doc", "gone/deep/c.tmp", "gone/d", "写真/メモ.txt", "page.html"})
        expected.append("Restored: " + root + '/' + file);
    for (const char* folder : {"gone", "gone/deep", "写真"})
        expected.append("Restored folder: " + root + '/' + folder);
    QCOMPARE(Sorted(observer.lines), Sorted(expected));

    QCOMPARE(TreeSnapshot(root), before);
    QCOMPARE(TrashInfoFiles(HomeTrash()), QStringList());
    QVERIFY2(!TrashList().contains(listed), qPrintable(TrashList()));

    // Spent: a second undo has nothing to put back.
    TrashUndo again(record);
    QVERIFY(again.Load(reason));
    QCOMPARE(again.Count(), 0);
}

// Workers that trash files of the same names side by side give each its own name in the
// trash, its own record there and its own line in the undo record: every file is restored.
void TestTrashUndo::workersTrashSideBySide()
{
    const QString root = NewFolder(QStringLiteral("tree"));
    QStringList originals;
    for (int folder = 0; folder < 24; ++folder) {
        const QString dir = root + QStringLiteral("/f%1/g%2").arg(folder % 6).arg(folder);
        QVERIFY(WriteFile(dir + QStringLiteral("/keep.jpg"), "k"));
        for (int file = 0; file < 20; ++file) {
            const QString path = dir + QStringLiteral("/note%1.txt").arg(file);
            QVERIFY(WriteFile(path, path.toUtf8()));
            originals.append(path);
        }
    }
    originals.sort();
    const QStringList before = TreeSnapshot(root);

    const RecordingObserver run = Clean(root, true, 4);

    const QString record = LastRecord();
    QCOMPARE(run.failures, QStringList());
    QCOMPARE(run.lines.filter(QRegularExpression(QStringLiteral("^Deleted: "))).size(), originals.size());
    QCOMPARE(TrashInfoFiles(HomeTrash()).size(), originals.size());
    QCOMPARE(QDir(HomeTrash() + QStringLiteral("/files")).entryList(QDir::Files).size(), originals.size());
    const QList<TrashedEntry> recorded = ReadRecord(record);
    QCOMPARE(Originals(recorded), originals);
    QSet<QByteArray> names;
    for (const TrashedEntry& entry : recorded) {
        names.insert(entry.name);
        // Each file lies in the trash under the name recorded for it.
        QCOMPARE(ReadFile(HomeTrash() + QStringLiteral("/files/") + QFile::decodeName(entry.name)), entry.original);
    }
    QCOMPARE(names.size(), originals.size());

    TrashUndo undo(record);
    QString reason;
    QVERIFY(undo.Load(reason));
    RecordingObserver observer;
    const UndoCounters counters = undo.Run(observer);
    QCOMPARE(counters.restored, originals.size());
    QCOMPARE(counters.failed, 0);
    QCOMPARE(TreeSnapshot(root), before);
    QCOMPARE(TrashInfoFiles(HomeTrash()), QStringList());
}

// What cannot go back is told, file by file, and stays in the trash; the rest goes back.
void TestTrashUndo::undoReportsWhatCannotGoBack()
{
    const QString root = NewFolder(QStringLiteral("tree"));
    for (const char* file : {"taken.txt", "gone.txt", "restored.txt", "fine.txt"})
        QVERIFY(WriteFile(root + QLatin1Char('/') + file, file));
    Clean(root, true);
    const QString record = LastRecord();
    QVERIFY(WriteFile(root + QStringLiteral("/taken.txt"), "new"));
    QVERIFY(TrashRestore(root + QStringLiteral("/restored.txt")));
    QVERIFY(WriteFile(root + QStringLiteral("/restored.txt"), "edited"));
    for (const TrashedEntry& entry : ReadRecord(record)) {
        if (entry.original.endsWith("/gone.txt"))
            QVERIFY(QFile::remove(HomeTrash() + QStringLiteral("/files/") + QFile::decodeName(entry.name)));
    }

    TrashUndo undo(record);
    QString reason;
    QVERIFY(undo.Load(reason));
    RecordingObserver observer;
    const UndoCounters counters = undo.Run(observer);
    QCOMPARE(counters.restored, 1);
    QCOMPARE(counters.alreadyBack, 1); // restored.txt: out of the trash, and in its place
    QCOMPARE(counters.failed, 2);
    QMap<QString, RestoreResult> failures;
    for (const UndoFailure& failure : counters.failures)
        failures.insert(QFile::decodeName(failure.path).mid(root.size() + 1), failure.result);
    QCOMPARE(failures, (QMap<QString, RestoreResult>{{"taken.txt", RestoreResult::PlaceTaken},
                                                    {"gone.txt", RestoreResult::NotInTrash}}));
    QCOMPARE(Sorted(observer.lines),
             Sorted({"Restored: " + root + "/fine.txt", "Failed to restore: " + root + "/taken.txt",
                     "Failed to restore: " + root + "/gone.txt", "Already restored: " + root + "/restored.txt"}));
    QCOMPARE(ReadFile(root + QStringLiteral("/taken.txt")), QByteArray("new"));
    QCOMPARE(ReadFile(root + QStringLiteral("/restored.txt")), QByteArray("edited"));
    QCOMPARE(ReadFile(root + QStringLiteral("/fine.txt")), QByteArray("fine.txt"));
    QVERIFY2(TrashList().contains(QLatin1Char(' ') + root + QStringLiteral("/taken.txt\n")), qPrintable(TrashList()));
    QCOMPARE(ReadRecord(record).size(), 0);
}

// A stopped undo leaves the files it did not reach in the record, for the next undo.
void TestTrashUndo::stoppedUndoKeepsTheRest()
{
    const QString root = NewFolder(QStringLiteral("tree"));
    for (int i = 0; i < 5; ++i)
        QVERIFY(WriteFile(root + QStringLiteral("/f%1.txt").arg(i), "x"));
    Clean(root, true);
    const QString record = LastRecord();

    TrashUndo undo(record);
    QString reason;
    QVERIFY(undo.Load(reason));
    RecordingObserver observer;
    observer.stopAtQuestion = 4; // the chosen folder, which the run removed, then two files
    const UndoCounters counters = undo.Run(observer);
    QVERIFY(counters.stopped);
    QCOMPARE(counters.folders, 1);
    QCOMPARE(counters.restored, 2);
    QCOMPARE(Entries(root).size(), 2);
    QCOMPARE(ReadRecord(record).size(), 3);

    TrashUndo rest(record);
    QVERIFY(rest.Load(reason));
    RecordingObserver second;
    QCOMPARE(rest.Run(second).restored, 3);
    QCOMPARE(Entries(root).size(), 5);
    QCOMPARE(TrashInfoFiles(HomeTrash()), QStringList());
}

// Folders are recorded with their modes, by their bytes, beside the files, one line each.
void TestTrashUndo::recordKeepsFolders()
{
    const QList<TrashedEntry> entries = {{"/home/u/.local/share/Trash", "a.txt", "/tmp/x/a.txt"}};
    const QList<RemovedFolder> folders = {{"/tmp/x/sub dir", 0755}, {"/tmp/x/two\nlines %41", 01777},
                                          {"/tmp/x/caf\xE9", 0}};
    QString reason;
    QVERIFY(TrashRecord::Write(RecordPath(), entries, folders, reason));
    QList<TrashedEntry> readEntries;
    QList<RemovedFolder> readFolders;
    QVERIFY(TrashRecord::Read(RecordPath(), readEntries, readFolders, reason));
    QCOMPARE(readEntries.size(), 1);
    QCOMPARE(readEntries.first().original, entries.first().original);
    QCOMPARE(readFolders.size(), folders.size());
    for (qsizetype i = 0; i < folders.size(); ++i) {
        QCOMPARE(readFolders[i].path, folders[i].path);
        QCOMPARE(readFolders[i].mode, folders[i].mode);
    }
    QCOMPARE(ReadFile(RecordPath()).count('\n'), entries.size() + folders.size() + 1);
}

// A trash run records every folder it removes, those that were empty before it too, with
// its mode; the undo makes them again, parents first, with those modes.
void TestTrashUndo::undoMakesFoldersAgainWithTheirModes()
{
    const QString root = NewFolder(QStringLiteral("tree"));
    QVERIFY(WriteFile(root + QStringLiteral("/files/a.txt"), "a"));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/outer/inner")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/empty")));
    const QMap<QString, uint> modes{{"", 0751}, {"/empty", 0755}, {"/outer", 0750}, {"/outer/inner", 0705},
                                    {"/files", 0711}};
    for (auto it = modes.cbegin(); it != modes.cend(); ++it)
        QCOMPARE(chmod(QFile::encodeName(root + it.key()).constData(), it.value()), 0);

    const RecordingObserver run = Clean(root, true);

    const QString record = LastRecord();
    QVERIFY(run.lines.contains("Removed empty folder: " + root));
    QVERIFY(!QFileInfo::exists(root));

    TrashUndo undo(record);
    QString reason;
    QVERIFY(undo.Load(reason));
    QCOMPARE(undo.Count(), 1);
    QCOMPARE(undo.Folders(), modes.size());
    RecordingObserver observer;
    const UndoCounters counters = undo.Run(observer);
    QCOMPARE(counters.folders, modes.size());
    QCOMPARE(counters.restored, 1);
    QCOMPARE(counters.failed, 0);
    QCOMPARE(observer.starts, QList<int>{1 + int(modes.size())});
    const QStringList made = observer.lines.filter(QStringLiteral("Restored folder: "));
    QCOMPARE(made.size(), modes.size());
    QCOMPARE(made.first(), "Restored folder: " + root); // parents first
    QVERIFY(made.indexOf("Restored folder: " + root + "/outer") < made.indexOf("Restored folder: " + root + "/outer/inner"));
    for (auto it = modes.cbegin(); it != modes.cend(); ++it) {
        struct stat st;
        QCOMPARE(lstat(QFile::encodeName(root + it.key()).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(uint(st.st_mode & 07777), it.value());
    }
    QCOMPARE(ReadFile(root + QStringLiteral("/files/a.txt")), QByteArray("a"));

    TrashUndo again(record);
    QVERIFY(again.Load(reason));
    QCOMPARE(again.Count() + again.Folders(), 0);
}

// An undo that ends before it could bring its record up to date goes on at the next one:
// what it put back is found in place, no failure.
void TestTrashUndo::undoEndedHalfwayGoesOn()
{
    const QString root = NewFolder(QStringLiteral("tree"));
    QVERIFY(WriteFile(root + QStringLiteral("/keep.jpg"), "k"));
    for (int i = 0; i < 6; ++i)
        QVERIFY(WriteFile(root + QStringLiteral("/sub/f%1.txt").arg(i), "x"));
    QCOMPARE(chmod(QFile::encodeName(root + QStringLiteral("/sub")).constData(), 0750), 0);
    const QStringList before = TreeSnapshot(root);
    Clean(root, true);
    const QString record = LastRecord();
    const QByteArray bytes = ReadFile(record);

    TrashUndo undo(record);
    QString reason;
    QVERIFY(undo.Load(reason));
    RecordingObserver first;
    first.stopAtQuestion = 4; // the folder, two files
    const UndoCounters stopped = undo.Run(first);
    QCOMPARE(stopped.folders, 1);
    QCOMPARE(stopped.restored, 2);
    QVERIFY(WriteFile(record, bytes)); // as the record was when that undo ended

    TrashUndo rest(record);
    QVERIFY(rest.Load(reason));
    QCOMPARE(rest.Count(), 6);
    RecordingObserver second;
    const UndoCounters counters = rest.Run(second);
    QCOMPARE(counters.failed, 0);
    QCOMPARE(counters.folders, 0); // there already
    QCOMPARE(counters.alreadyBack, 2);
    QCOMPARE(counters.restored, 4);
    QCOMPARE(second.lines.filter(QStringLiteral("Already restored: ") + root + QStringLiteral("/sub/")).size(), 2);
    QVERIFY(second.lines.filter(QStringLiteral("Failed")).isEmpty());
    QCOMPARE(TreeSnapshot(root), before);
    struct stat st;
    QCOMPARE(lstat(QFile::encodeName(root + QStringLiteral("/sub")).constData(), &st), 0);
    QCOMPARE(uint(st.st_mode & 07777), 0750u);
    QCOMPARE(TrashInfoFiles(HomeTrash() + QStringLiteral("/info")), QStringList());
}

// An undo killed halfway has spent its record as it went: the next undo puts back the rest.
void TestTrashUndo::undoKilledHalfwayGoesOn()
{
    const QString root = NewFolder(QStringLiteral("tree"));
    QVERIFY(WriteFile(root + QStringLiteral("/keep.jpg"), "k"));
    const int files = 40;
    for (int i = 0; i < files; ++i)
        QVERIFY(WriteFile(root + QStringLiteral("/f%1.txt").arg(i, 2, 10, QLatin1Char('0')), "x"));
    const QStringList before = TreeSnapshot(root);
    Clean(root, true);
    const QString record = LastRecord();

    const ChildResult child = RunInChild([&] {
        TrashUndo undo(record);
        QString reason;
        undo.Load(reason);
        RecordingObserver observer;
        KillAfterTwentyFiles(observer, 2100);
        undo.Run(observer);
        return QByteArray("not killed");
    });
    QCOMPARE(child.status, ChildResult::Crashed);
    QCOMPARE(ReadRecord(record).size(), files - 20);

    TrashUndo rest(record);
    QString reason;
    QVERIFY(rest.Load(reason));
    RecordingObserver observer;
    const UndoCounters counters = rest.Run(observer);
    QCOMPARE(counters.failed, 0);
    QCOMPARE(counters.restored, files - 20);
    QCOMPARE(counters.alreadyBack, 0);
    QCOMPARE(TreeSnapshot(root), before);
    QCOMPARE(TrashInfoFiles(HomeTrash() + QStringLiteral("/info")), QStringList());
}

void TestTrashUndo::systemErrorKeepsTheEntry_data()
{
    QTest::addColumn<int>("error");
    QTest::newRow("no space") << int(ENOSPC);
    QTest::newRow("I/O error") << int(EIO);
    QTest::newRow("permission") << int(EACCES);
}

// A file the system refused to put back stays in the record (and in the trash), told as
// left; the next undo puts it back.
void TestTrashUndo::systemErrorKeepsTheEntry()
{
    QFETCH(int, error);
    const QString root = NewFolder(QStringLiteral("tree"));
    QVERIFY(WriteFile(root + QStringLiteral("/keep.jpg"), "k"));
    for (int i = 0; i < 4; ++i)
        QVERIFY(WriteFile(root + QStringLiteral("/f%1.txt").arg(i), "x"));
    const QStringList before = TreeSnapshot(root);
    Clean(root, true);
    const QString record = LastRecord();

    UndoCounters counters;
    {
        FileSystemFaults::Injection full(FileSystemFaults::Call::Restore, 2, error);
        TrashUndo undo(record);
        QString reason;
        QVERIFY(undo.Load(reason));
        RecordingObserver observer;
        counters = undo.Run(observer);
        QVERIFY(full.Done());
    }
    QCOMPARE(counters.restored, 3);
    QCOMPARE(counters.failed, 1);
    QCOMPARE(counters.left, 1);
    QCOMPARE(counters.failures.size(), 1);
    QCOMPARE(counters.failures.first().result, RestoreResult::Failed);
    QCOMPARE(UndoReason(counters.failures.first()), SystemErrorText(error));
    QCOMPARE(ReadRecord(record).size(), 1);
    QCOMPARE(LastRecord(), record); // still the last run: something is left

    TrashUndo again(record);
    QString reason;
    QVERIFY(again.Load(reason));
    RecordingObserver observer;
    const UndoCounters second = again.Run(observer);
    QCOMPARE(second.restored, 1);
    QCOMPARE(second.left, 0);
    QCOMPARE(TreeSnapshot(root), before);
    QVERIFY(LastRecord().isEmpty());
}

// A record another program holds (its run, or its undo) is not undone: the undo waits a
// moment, then says so. A run that goes on is not the last run: the one before it is.
void TestTrashUndo::heldRecordIsNotUndone()
{
    const QString first = NewFolder(QStringLiteral("first"));
    QVERIFY(WriteFile(first + QStringLiteral("/a.txt"), "a"));
    Clean(first, true);
    const QString record = LastRecord();

    {
        RegularFile holder;
        QString reason;
        QVERIFY(holder.Open(record, RegularFile::Links::Refuse, RegularFile::Mode::Read, reason));
        QCOMPARE(holder.Lock(false, reason), RegularFile::LockResult::Locked);
        const QList<RecordedRun> runs = UndoHistory::List(RecordFolder(), QString());
        QCOMPARE(runs.size(), 1);
        QVERIFY(runs.first().inUse);
        TrashUndo undo(record);
        QVERIFY(!undo.Load(reason));
        QVERIFY(undo.InUse());
    }
    QVERIFY(!QFileInfo::exists(first + QStringLiteral("/a.txt")));

    // While a second run goes on, its record is held and not the last run.
    const QString second = NewFolder(QStringLiteral("second"));
    for (int i = 0; i < 6; ++i)
        QVERIFY(WriteFile(second + QStringLiteral("/f%1.txt").arg(i), "x"));
    RecordingObserver observer;
    QString lastDuringRun;
    bool listedInUse = false;
    observer.onQuestion = [&](int question) {
        if (question != 4)
            return;
        lastDuringRun = LastRecord();
        for (const RecordedRun& run : UndoHistory::List(RecordFolder(), QString()))
            listedInUse = listedInUse || (run.inUse && !run.ended && run.files > 0);
    };
    {
        CleanupRun run(Options(true), observer);
        run.RunFolder(QFile::encodeName(second), 0);
    }
    QCOMPARE(lastDuringRun, record);
    QVERIFY(listedInUse);
    QVERIFY(LastRecord() != record); // ended, the second run is the last

    TrashUndo undo(record);
    QString reason;
    QVERIFY2(undo.Load(reason), qPrintable(reason));
    RecordingObserver undone;
    QCOMPARE(undo.Run(undone).restored, 1);
    QVERIFY(QFileInfo::exists(first + QStringLiteral("/a.txt")));
}

// A run killed before it recorded its last moves: the undo finds them through the trash's
// own records (inside the run's folders, deleted while it ran) and puts them back too; a
// trash record whose file never moved is removed; other trashed files stay.
void TestTrashUndo::killedRunIsFoundThroughTheTrash()
{
    const QString other = NewFolder(QStringLiteral("other"));
    QVERIFY(WriteFile(other + QStringLiteral("/other.txt"), "o"));
    QVERIFY(Trash().MoveToTrash(other + QStringLiteral("/other.txt")));
    QThread::msleep(1100); // the trash keeps seconds: the other file went before the run

    const QString root = NewFolder(QStringLiteral("tree"));
    QVERIFY(WriteFile(root + QStringLiteral("/keep.jpg"), "k"));
    for (int i = 0; i < 10; ++i)
        QVERIFY(WriteFile(root + QStringLiteral("/f%1.txt").arg(i), "x"));
    QVERIFY(WriteFile(root + QStringLiteral("/stayed.doc"), "s"));
    const QStringList before = TreeSnapshot(root);
    RecordingObserver observer;
    observer.onQuestion = [&](int question) {
        if (question != 1)
            return;
        // The trash's records of a file that was about to go: one whole, one cut short.
        QVERIFY(WriteFile(HomeTrash() + QStringLiteral("/info/cut.txt.trashinfo"), "[Trash Info]\n"));
        QVERIFY(WriteFile(HomeTrash() + QStringLiteral("/info/stayed.doc.trashinfo"),
                              "[Trash Info]\nPath=" + QFile::encodeName(root).toPercentEncoding("/") + "/stayed.doc\nDeletionDate="
                                  + QDateTime::currentDateTime().toString(Qt::ISODate).toLatin1() + "\n"));
    };
    {
        RunOptions options = Options(true);
        options.keepListText = QStringLiteral("jpg,doc");
        CleanupRun run(options, observer);
        run.RunFolder(QFile::encodeName(root), 0);
    }
    const QString record = LastRecord();
    // As a kill would leave it: the last four lines not written, no end.
    QList<QByteArray> lines = ReadFile(record).split('\n');
    lines.removeLast(); // after the last line break
    QVERIFY(lines.last().startsWith("end "));
    lines.removeLast();
    for (int i = 0; i < 4; ++i)
        lines.removeLast();
    QVERIFY(WriteFile(record, lines.join('\n') + '\n'));
    QCOMPARE(ReadRecord(record).size(), 6);

    TrashUndo undo(record);
    QString reason;
    QVERIFY(undo.Load(reason));
    QCOMPARE(undo.Recovered(), 4);
    QCOMPARE(undo.Count(), 10);
    RecordingObserver undone;
    const UndoCounters counters = undo.Run(undone);
    QCOMPARE(counters.restored, 10);
    QCOMPARE(counters.failed, 0);
    QCOMPARE(TreeSnapshot(root), before);
    const QStringList left = TrashInfoFiles(HomeTrash() + QStringLiteral("/info"));
    QCOMPARE(left.size(), 1);
    QVERIFY2(left.first().endsWith(QStringLiteral("/other.txt.trashinfo")), qPrintable(left.first()));
    QVERIFY(LastRecord().isEmpty());
}

QTEST_GUILESS_MAIN(TestTrashUndo)
#include "tst_trashundo.moc"
