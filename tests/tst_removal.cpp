/*
 * Checks on real files that CleanupRun::RemoveFile deletes for good or moves to the trash as its
 * run's options say, and that on failure it returns false, leaves the files alone and reports
 * nothing to the observer. Everything lies under one temporary root. HOME is moved there once, and
 * XDG_DATA_HOME gets a new folder before each test, so each starts with an empty trash that
 * HomeTrash, TrashList and TrashRestore can look into.
 */
#include "TestSupport.h"
#include "TrashCli.h"

#include "engine/CleanupRun.h"

#include <QDir>
#include <QtTest>

namespace {

// A run in the given mode that records what it would tell the window.
struct Run {
    // Must stay above run: members are built in the order they are declared, and run is handed
    // this observer in its constructor.
    RecordingObserver observer;
    CleanupRun run;

    explicit Run(bool useTrash)
        : run(Options(useTrash), observer)
    {
    }

    // Static because it is called while the members are still being built; it needs nothing from
    // the object.
    static RunOptions Options(bool useTrash)
    {
        RunOptions options;
        options.useTrash = useTrash;
        return options;
    }
};

} // namespace

class TestRemoval : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void permanentRemoval();
    void permanentFailure_data();
    void permanentFailure();
    void toTheTrash();
    void trashFailureLeavesFile();
    void modeComesFromTheRunsOptions();

private:
    QString NewFolder();
    // Follows XDG_DATA_HOME, so it is right only after init has set m_dataHome for the current
    // test.
    QString HomeTrash() const { return m_dataHome + QStringLiteral("/Trash"); }

    QTemporaryDir m_root;
    QString m_dataHome;
    // Counts data folders and case folders together, so no number is used twice: the first test
    // gets data-1 and then case-2.
    int m_folders = 0;
};

void TestRemoval::initTestCase()
{
    QVERIFY(m_root.isValid());
    // No test reaches the real user's trash.
    qputenv("HOME", QFile::encodeName(m_root.filePath(QStringLiteral("home"))));
}

// Runs before each data row as well. The new data folder is only named here, not made, so a test
// may find no trash at all or put something in its place.
void TestRemoval::init()
{
    m_dataHome = m_root.filePath(QStringLiteral("data-%1").arg(++m_folders));
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome));
}

QString TestRemoval::NewFolder()
{
    const QString folder = m_root.filePath(QStringLiteral("case-%1").arg(++m_folders));
    QDir().mkpath(folder);
    return folder;
}

void TestRemoval::permanentRemoval()
{
    Run removal(false);
    // The space and the Japanese letters check that the name survives its way to the file system.
    const QString path = NewFolder() + QStringLiteral("/消す file.tmp");
    QVERIFY(WriteFile(path, "x"));
    QVERIFY(removal.run.RemoveFile(path));
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!QFileInfo::exists(HomeTrash())); // gone for good, not trashed
    QVERIFY(removal.observer.lines.isEmpty());
}

void TestRemoval::permanentFailure_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("parent is a file") << "under a file";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("empty path") << "empty";
}

void TestRemoval::permanentFailure()
{
    QFETCH(QString, kind);
    Run removal(false);
    const QString folder = NewFolder();
    // Stays empty for the kind "empty", which has no branch of its own below.
    QString path;
    if (kind == QLatin1String("missing")) {
        path = folder + QStringLiteral("/missing.tmp");
    } else if (kind == QLatin1String("under a file")) {
        QVERIFY(WriteFile(folder + QStringLiteral("/file"), "x"));
        path = folder + QStringLiteral("/file/child");
    } else if (kind == QLatin1String("folder")) {
        path = folder + QStringLiteral("/sub");
        QVERIFY(WriteFile(path + QStringLiteral("/inside"), "x"));
    }
    QVERIFY(!removal.run.RemoveFile(path));
    QVERIFY(removal.observer.lines.isEmpty());
    // A folder must be refused as a whole: the file inside shows that nothing was removed from it.
    if (kind == QLatin1String("folder"))
        QCOMPARE(ReadFile(path + QStringLiteral("/inside")), QByteArray("x"));
    if (kind == QLatin1String("under a file"))
        QCOMPARE(ReadFile(folder + QStringLiteral("/file")), QByteArray("x"));
}

void TestRemoval::toTheTrash()
{
    Run removal(true);
    const QString path = NewFolder() + QStringLiteral("/old report.doc");
    QVERIFY(WriteFile(path, "report"));
    QVERIFY(removal.run.RemoveFile(path));
    QVERIFY(!QFileInfo::exists(path));
    // The space before and the line end after make the whole path match, not just a part of a
    // longer one.
    QVERIFY(TrashList().contains(QLatin1Char(' ') + path + QLatin1Char('\n')));
    QVERIFY(removal.observer.lines.isEmpty()); // nothing of its own: the caller logs
    // Restoring proves more than the listing does: the trash holds both the contents and the place
    // they came from.
    QVERIFY(TrashRestore(path));
    QCOMPARE(ReadFile(path), QByteArray("report"));
}

void TestRemoval::trashFailureLeavesFile()
{
    // A plain file where the trash folder belongs makes trashing fail for root too, which taking
    // away permissions would not.
    QVERIFY(WriteFile(HomeTrash(), "a file where the trash should be"));
    Run removal(true);
    const QString path = NewFolder() + QStringLiteral("/keep.doc");
    QVERIFY(WriteFile(path, "keep"));
    QVERIFY(!removal.run.RemoveFile(path));
    QCOMPARE(ReadFile(path), QByteArray("keep")); // never deleted instead
    QVERIFY(removal.observer.lines.isEmpty());
}

// A run's mode is the one its options had when it started, whatever another run does.
void TestRemoval::modeComesFromTheRunsOptions()
{
    const QString folder = NewFolder();
    const QStringList paths{folder + QStringLiteral("/1"), folder + QStringLiteral("/2"), folder + QStringLiteral("/3")};
    for (const QString& path : paths)
        QVERIFY(WriteFile(path, "x"));
    // Both runs exist before the first removal. If they shared one mode, the later, permanent run
    // would set it and file 1 would be deleted instead of trashed.
    Run trash(true);
    Run permanent(false);
    QVERIFY(trash.run.RemoveFile(paths.at(0)));
    QVERIFY(permanent.run.RemoveFile(paths.at(1)));
    QVERIFY(trash.run.RemoveFile(paths.at(2)));

    const QString listed = TrashList();
    QVERIFY(listed.contains(QLatin1Char(' ') + paths.at(0) + QLatin1Char('\n')));
    QVERIFY(!listed.contains(QLatin1Char(' ') + paths.at(1) + QLatin1Char('\n')));
    QVERIFY(listed.contains(QLatin1Char(' ') + paths.at(2) + QLatin1Char('\n')));
    // The data folder is new for this test, so the trash holds exactly the two trashed files,
    // under their own names and sorted by name.
    QCOMPARE(QDir(HomeTrash() + QStringLiteral("/files")).entryList(QDir::Files), (QStringList{"1", "3"}));
}

QTEST_GUILESS_MAIN(TestRemoval)
#include "tst_removal.moc"
