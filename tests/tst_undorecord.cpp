#include "TestSupport.h"

#include "engine/CleanupRun.h"
#include "engine/TrashRecord.h"
#include "engine/TrashUndo.h"
#include "engine/UndoHistory.h"

#include <QDir>
#include <QtTest>

// The record of a trash run and its undo as both systems have them: the folders a run
// removed, Windows' included (drive-letter and long paths, attributes in place of a mode),
// read back; a run to the trash (the freedesktop.org trash on Linux, the Recycle Bin on
// Windows) undone whole, its emptied folders made again; a record one program holds kept
// from another.


class TestUndoRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void foldersOfBothSystemsReadBack_data();
    void foldersOfBothSystemsReadBack();
    void spentLinesLeaveTheRest();
    void runIsUndoneWhole();
    void heldRecordIsKeptFromAnother();

private:
    QTemporaryDir m_root;
};

void TestUndoRecord::initTestCase()
{
    QVERIFY(m_root.isValid());
    // The Linux home trash: beside the trees, on their file system. Windows asks nothing of it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_root.filePath(QStringLiteral("data"))));
}

void TestUndoRecord::foldersOfBothSystemsReadBack_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("attributes");
    QTest::newRow("Linux") << QByteArray("/home/u/Pictures/sub dir") << 0750u << false;
    QTest::newRow("drive letter") << QByteArray("C:/Users/u/Pictures/写真 1") << 0x12u << true;
    QTest::newRow("backslashes") << QByteArray("D:\\photos\\2024") << 0x2021u << true;
    QTest::newRow("long path") << QByteArray("\\\\?\\C:\\Users\\u\\deep") << 0u << true;
    QTest::newRow("share") << QByteArray("//server/share/photos") << 0x1u << true;
}

// A folder line holds either system's folders and reads back as written.
void TestUndoRecord::foldersOfBothSystemsReadBack()
{
    QFETCH(QByteArray, path);
    QFETCH(uint, mode);
    QFETCH(bool, attributes);
    const QString file = m_root.filePath(QStringLiteral("record-%1.txt").arg(QTest::currentDataTag()));
    const TrashedEntry entry{"C:/$Recycle.Bin/S-1-5-21-1", "$RABC123.jpg", path + "/a.txt"};
    RemovedFolder folder;
    folder.path = path;
    folder.mode = mode;
    folder.attributes = attributes;
    QString reason;
    QVERIFY2(TrashRecord::Write(file, {entry}, {folder}, reason), qPrintable(reason));
    RecordContents contents;
    QVERIFY2(TrashRecord::Read(file, contents, reason), qPrintable(reason));
    QCOMPARE(contents.folders.size(), 1);
    QCOMPARE(contents.folders.first().path, path);
    QCOMPARE(contents.folders.first().mode, mode);
    QCOMPARE(contents.folders.first().attributes, attributes);
    QCOMPARE(contents.entries.size(), 1);
    QCOMPARE(contents.entries.first().original, entry.original);
    QCOMPARE(contents.entries.first().trashFolder, entry.trashFolder);
}

// Lines are only appended: what an undo spent leaves the rest, read by the next one.
void TestUndoRecord::spentLinesLeaveTheRest()
{
    const QString folder = m_root.filePath(QStringLiteral("records-spent"));
    QString reason;
    std::unique_ptr<TrashRecord> record = TrashRecord::Create(folder, 1765776612123, {"/a"}, reason);
    QVERIFY2(record, qPrintable(reason));
    const QString path = record->Path();
    QCOMPARE(QFileInfo(path).fileName().left(23), QStringLiteral("run-20251215-053012-123"));
    QVERIFY(record->Add({"/t", "one", "/a/one"}, reason));
    QVERIFY(record->AddFolder({"/a/sub", 0755, false}, reason));
    QVERIFY(record->Add({"/t", "two", "/a/sub/two"}, reason));
    QVERIFY(record->Finish(reason));
    record.reset();

    RecordContents contents;
    bool busy = false;
    std::unique_ptr<TrashRecord> spending = TrashRecord::OpenToSpend(path, contents, busy, reason);
    QVERIFY2(spending, qPrintable(reason));
    QCOMPARE(contents.started, Q_INT64_C(1765776612123));
    QVERIFY(contents.ended > 0);
    QCOMPARE(contents.chosen, QList<QByteArray>{"/a"});
    QCOMPARE(contents.entryItems, (QList<int>{1, 3}));
    QCOMPARE(contents.folderItems, QList<int>{2});
    QVERIFY(spending->Spend(3, reason));
    QVERIFY(spending->Spend(2, reason));
    spending.reset();

    QVERIFY(TrashRecord::Read(path, contents, reason));
    QCOMPARE(contents.entries.size(), 1);
    QCOMPARE(contents.entries.first().name, QByteArray("one"));
    QCOMPARE(contents.folders.size(), 0);
    QCOMPARE(UndoHistory::List(folder, QString()).first().files, 1);
}

// A trash run is undone whole: its files and the folders it emptied and removed.
void TestUndoRecord::runIsUndoneWhole()
{
    const QString root = m_root.filePath(QStringLiteral("tree"));
    for (const char* file : {"keep.jpg", "a.txt", "sub/b.doc", "sub/deeper/c.tmp", "写真/メモ.txt"})
        QVERIFY(WriteFile(root + QLatin1Char('/') + QString::fromUtf8(file), file));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/empty")));
    const QStringList before = TreeSnapshot(root);
    const QString records = m_root.filePath(QStringLiteral("records"));

    RecordingObserver run;
    {
        RunOptions options;
        options.keepListText = QStringLiteral("jpg");
        options.useTrash = true;
        options.trashRecordFolder = records;
        CleanupRun cleanup(options, run);
        cleanup.RunFolder(QFile::encodeName(root), 0);
        cleanup.FinishRecord();
        QVERIFY2(cleanup.RecordFailure().isEmpty(), qPrintable(cleanup.RecordFailure()));
    }
    QCOMPARE(run.failures, QStringList());
    QCOMPARE(TreeSnapshot(root), QStringList{"keep.jpg=keep.jpg"});

    const std::optional<RecordedRun> last = UndoHistory::Last(records, QString());
    QVERIFY(last);
    QCOMPARE(last->files, 4);
    QCOMPARE(last->folders, 4); // sub, sub/deeper, 写真, empty
    TrashUndo undo(last->path);
    QString reason;
    QVERIFY2(undo.Load(reason), qPrintable(reason));
    RecordingObserver observer;
    const UndoCounters counters = undo.Run(observer);
    QVERIFY2(counters.failed == 0, qPrintable(observer.lines.join(QLatin1Char('\n'))));
    QCOMPARE(counters.restored, 4);
    QCOMPARE(counters.folders, 4);
    QCOMPARE(counters.left, 0);
    QCOMPARE(TreeSnapshot(root), before);
    QVERIFY(!UndoHistory::Last(records, QString()));
}

// While one program holds a record (its run, or its undo), another's undo is kept out and
// told so; once it is let go, the undo takes it.
void TestUndoRecord::heldRecordIsKeptFromAnother()
{
    const QString folder = m_root.filePath(QStringLiteral("records-held"));
    QString reason;
    std::unique_ptr<TrashRecord> record = TrashRecord::Create(folder, 1765776612123, {"/a"}, reason);
    QVERIFY2(record, qPrintable(reason));
    QVERIFY(record->Add({"/t", "one", "/a/one"}, reason));
    const QString path = record->Path();

    const QList<RecordedRun> runs = UndoHistory::List(folder, QString());
    QCOMPARE(runs.size(), 1);
    QVERIFY(runs.first().inUse);
    QVERIFY(!runs.first().Undoable()); // a run that goes on is no run to undo
    TrashUndo undo(path);
    QVERIFY(!undo.Load(reason));
    QVERIFY(undo.InUse());

    QVERIFY(record->Finish(reason));
    record.reset();
    QVERIFY2(undo.Load(reason), qPrintable(reason));
    QCOMPARE(undo.Count(), 1);
}

QTEST_GUILESS_MAIN(TestUndoRecord)
#include "tst_undorecord.moc"
