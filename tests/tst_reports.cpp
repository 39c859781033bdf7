#include "TestSupport.h"

#include "core/ResourceStrings.h"
#include "engine/Reports.h"

#include <QFile>
#include <QtTest>

// What both hosts tell the user, from values alone: no window, no disk.
class TestReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void progress_data();
    void progress();
    void refusals_data();
    void refusals();
};

namespace {

// The built-in texts, or the English module's.
struct Language {
    TempProgramFolder program;
    explicit Language(bool english)
    {
        if (english) {
            QVERIFY(QFile::copy(BuiltEnglishModule(), program.file(QStringLiteral("MRGT.ENU"))));
            QVERIFY(LoadNewResourceModule(ExeName()));
        }
    }
    ~Language() { FreeResourceModule(); }
};

} // namespace

void TestReports::progress_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("text");
    // The first moment: no rate and no time left yet, whatever a handful of files suggests.
    QTest::newRow("first moment") << true << qint64(2) << qint64(50000) << qint64(300) << "2 / 50,000 files (0%)";
    QTest::newRow("first moment, ja") << false << qint64(2) << qint64(50000) << qint64(300)
                                      << "2 / 50,000 個のファイル (0%)";
    // After a second the rate; the time left only after a few.
    QTest::newRow("one second") << true << qint64(2450) << qint64(50000) << qint64(1000)
                                << "2,450 / 50,000 files (4%), 2,450 a second";
    QTest::newRow("some seconds") << true << qint64(8604) << qint64(50000) << qint64(4000)
                                  << "8,604 / 50,000 files (17%), 2,151 a second, 0:19 left";
    QTest::newRow("some seconds, ja") << false << qint64(8604) << qint64(50000) << qint64(4000)
                                      << "8,604 / 50,000 個のファイル (17%)、毎秒 2,151 個、残り 0:19";
    QTest::newRow("an hour left") << true << qint64(1000) << qint64(4000000) << qint64(10000)
                                  << "1,000 / 4,000,000 files (0%), 100 a second, 11:06:30 left";
    QTest::newRow("minutes left") << true << qint64(300) << qint64(20000) << qint64(30000)
                                  << "300 / 20,000 files (1%), 10 a second, 32:50 left";
    QTest::newRow("one file") << true << qint64(0) << qint64(1) << qint64(0) << "0 / 1 file (0%)";
    QTest::newRow("done") << true << qint64(40) << qint64(40) << qint64(5000) << "40 / 40 files (100%), 8 a second, 0:00 left";
    // More than the preview counted (files came since): never past 100%, no time left below 0.
    QTest::newRow("more than counted") << true << qint64(45) << qint64(40) << qint64(5000)
                                       << "45 / 40 files (100%), 9 a second, 0:00 left";
    QTest::newRow("an empty folder") << true << qint64(0) << qint64(0) << qint64(0) << "0 / 0 files (100%)";
    QTest::newRow("nothing yet after seconds") << true << qint64(0) << qint64(10) << qint64(5000) << "0 / 10 files (0%)";
}

void TestReports::progress()
{
    QFETCH(bool, english);
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, text);
    Language language(english);
    QCOMPARE(ProgressText(done, total, elapsedMs), text);
}

void TestReports::refusals_data()
{
    using Paths = QList<RefusedPath>;
    QTest::addColumn<bool>("english");
    QTest::addColumn<Paths>("paths");
    QTest::addColumn<bool>("folderRemains");
    QTest::addColumn<QString>("text");
    const Paths three{{"/home/mika", Refusal::RefusedTarget}, {"/tmp/gone", Refusal::Missing}, {"/tmp/a.txt", Refusal::NotAFolder}};
    // Every path in one text, each as what it is; and, with no folder left, that nothing is done.
    QTest::newRow("nothing left") << true << three << false
                                  << "/home/mika cannot be cleaned: the root folder and the home folder itself are never "
                                     "cleaned. Choose a folder inside it.\n/tmp/gone does not exist.\n/tmp/a.txt is not a "
                                     "folder.\n\nNo folder is left to clean: nothing will be deleted.";
    QTest::newRow("a folder remains") << true << Paths{{"/tmp/gone", Refusal::Missing}} << true << "/tmp/gone does not exist.";
    QTest::newRow("nothing left, ja") << false << Paths{{"/tmp/gone", Refusal::Missing}, {"/tmp/a.txt", Refusal::NotAFolder}}
                                      << false
                                      << "/tmp/gone は存在しません。\n/tmp/a.txt はフォルダではありません。\n\n"
                                         "整理できるフォルダがないため、何も削除しません。";
    // A name that is not text is shown as every other name is.
    QTest::newRow("bytes") << true << Paths{{"/tmp/caf\xE9", Refusal::Missing}} << true << "/tmp/caf\\xE9 does not exist.";
}

void TestReports::refusals()
{
    using Paths = QList<RefusedPath>;
    QFETCH(bool, english);
    QFETCH(Paths, paths);
    QFETCH(bool, folderRemains);
    QFETCH(QString, text);
    Language language(english);
    QCOMPARE(RefusalText(paths, folderRemains), text);
}

QTEST_GUILESS_MAIN(TestReports)
#include "tst_reports.moc"
