#include "TestSupport.h"

#include "log/ActivityLog.h"
#include "log/LineListModel.h"
#include "log/LineStore.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

// The log's lines below the window: the compact store, the model the screen shows, and
// LogLines kept in the log file's form.

namespace {

// A log line of about 80 characters, different for every i.
QByteArray LogLine(int i)
{
    return QByteArray("Deleted: /home/user/Downloads/saved pages/download ") + QByteArray::number(i % 397) + "/set_"
        + QByteArray::number(i % 9973) + "/IMG_" + QByteArray::number(i).rightJustified(7, '0') + ".tmp";
}

} // namespace

class TestLogLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storeKeepsLinesAsGiven_data();
    void storeKeepsLinesAsGiven();
    void storeLinesInParts();
    void aMillionLinesInTheStore();
    void modelRowsAreTheLines();
    void modelAddsABatchAsOneInsertion();
    void longestRow();
    void joinedRows();
    void unsavedLinesAreCompact();
    void unsavedLinesInTheFileForm();
};

void TestLogLines::storeKeepsLinesAsGiven_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::newRow("empty lines") << QList<QByteArray>{"", "a", "", ""};
    QTest::newRow("Japanese") << QList<QByteArray>{QString::fromUtf8("削除: /写真/ファイル.txt").toUtf8(), "b"};
    // Lines that fill a block, cross its end, or are longer than a block.
    QTest::newRow("lines across blocks") << QList<QByteArray>{QByteArray(200 * 1024, 'a'), QByteArray(100 * 1024, 'b'),
                                                              QByteArray(1, 'c'), QByteArray(1024 * 1024, 'd'), "e"};
    QTest::newRow("a block exactly full") << QList<QByteArray>{QByteArray(256 * 1024, 'x'), "next", QByteArray(256 * 1024 - 4, 'y'), "z"};
}

void TestLogLines::storeKeepsLinesAsGiven()
{
    QFETCH(QList<QByteArray>, lines);
    LineStore store;
    QList<QByteArrayView> views;
    for (const QByteArray& line : lines) {
        store.Append(line);
        views.append(store.Line(store.Count() - 1));
    }
    QCOMPARE(store.Count(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QCOMPARE(store.Line(i).toByteArray(), lines[i]);
        // Adding lines never moves those already kept.
        QCOMPARE(store.Line(i).constData(), views[i].constData());
    }
    QCOMPARE(store.Text(0), QString::fromUtf8(lines[0]));
}

void TestLogLines::storeLinesInParts()
{
    LineStore store;
    store.Append({"2025-01-02 03:04:05 ", QString::fromUtf8("削除").toUtf8(), "\r\n"});
    store.Append({});
    store.Append({"a", "", "b"});
    QCOMPARE(store.Count(), 3);
    QCOMPARE(store.Line(0).toByteArray(), QString::fromUtf8("2025-01-02 03:04:05 削除\r\n").toUtf8());
    QCOMPARE(store.Line(1).toByteArray(), QByteArray());
    QCOMPARE(store.Line(2).toByteArray(), QByteArray("ab"));
    QCOMPARE(store.Bytes(), QString::fromUtf8("2025-01-02 03:04:05 削除\r\nab").toUtf8());
    store.Clear();
    QCOMPARE(store.Count(), 0);
    QCOMPARE(store.Bytes(), QByteArray());
    QCOMPARE(store.MemoryHeld(), 0);
    store.Append("again");
    QCOMPARE(store.Text(0), QStringLiteral("again"));
}

// What a run of a million files leaves on screen: every line kept, at most about 100 bytes
// for an 80-character line.
void TestLogLines::aMillionLinesInTheStore()
{
    const int count = 1000000;
    const qint64 before = HeapInUse();
    qint64 textBytes = 0;
    {
        LineStore store;
        for (int i = 0; i < count; ++i) {
            const QByteArray line = LogLine(i);
            textBytes += line.size();
            store.Append(line);
        }
        const qint64 used = HeapInUse() - before;
        const double perLine = double(used) / count;
        const double averageLength = double(textBytes) / count;
        qInfo("%.1f bytes per line of %.1f characters (the store counts %lld bytes)", perLine, averageLength,
              qint64(store.MemoryHeld()));
        QVERIFY2(averageLength >= 75 && averageLength <= 85, qPrintable(QString::number(averageLength)));
        QVERIFY2(perLine <= 100, qPrintable(QString::number(perLine)));
        QVERIFY(store.MemoryHeld() <= used);
        for (int i : {0, 1, 4095, 500000, count - 1})
            QCOMPARE(store.Line(i).toByteArray(), LogLine(i));
    }
    QVERIFY(HeapInUse() - before < 1024 * 1024); // all of it goes with the store
}

void TestLogLines::modelRowsAreTheLines()
{
    LineListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.Append({"first", QString::fromUtf8("二行目").toUtf8(), ""});
    model.Append({"fourth"});
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.data(model.index(1)).toString(), QString::fromUtf8("二行目"));
    QCOMPARE(model.data(model.index(2)).toString(), QString());
    QCOMPARE(model.Text(3), QStringLiteral("fourth"));
    QVERIFY(!model.data(model.index(0), Qt::DecorationRole).isValid());
    QCOMPARE(model.rowCount(model.index(0)), 0); // a list: rows have no children
}

// The screen catches up a batch at a time: one insertion per batch, whatever its size.
void TestLogLines::modelAddsABatchAsOneInsertion()
{
    LineListModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QByteArrayList batch;
    for (int i = 0; i < 5000; ++i)
        batch.append(LogLine(i));
    model.Append(batch);
    model.Append({});
    model.Append({"last"});
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted[0].at(1).toInt(), 0);
    QCOMPARE(inserted[0].at(2).toInt(), 4999);
    QCOMPARE(inserted[1].at(1).toInt(), 5000);
    QCOMPARE(inserted[1].at(2).toInt(), 5000);
    QCOMPARE(model.Text(4321), QString::fromLatin1(LogLine(4321)));
}

void TestLogLines::longestRow()
{
    LineListModel model;
    QCOMPARE(model.LongestRow(), -1);
    model.Append({"ab", "abcd", "abc"});
    QCOMPARE(model.LongestRow(), 1);
    model.Append({"abcd"}); // as long, not longer: the first stays
    QCOMPARE(model.LongestRow(), 1);
    model.Append({"x", QString::fromUtf8("あいう").toUtf8()}); // counted in bytes: 9
    QCOMPARE(model.LongestRow(), 5);
}

void TestLogLines::joinedRows()
{
    LineListModel model;
    model.Append({"one", "", QString::fromUtf8("三").toUtf8(), "four"});
    QCOMPARE(model.JoinedUtf8(0, 3), QString::fromUtf8("one\n\n三\nfour").toUtf8());
    QCOMPARE(model.JoinedUtf8(2, 2), QString::fromUtf8("三").toUtf8());
    QCOMPARE(model.JoinedUtf8(1, 1), QByteArray());
    QCOMPARE(model.JoinedUtf8(3, 4), QByteArray()); // beyond the rows: nothing
}

// With the log file off, LogLines collect for as long as the program runs: UTF-8, about
// the bytes the file will get, instead of a QString each.
void TestLogLines::unsavedLinesAreCompact()
{
    const int count = 200000;
    const qint64 before = HeapInUse();
    {
        ActivityLog log;
        qint64 fileBytes = 0;
        for (int i = 0; i < count; ++i) {
            const QString text = QString::fromLatin1(LogLine(i));
            log.Add(text);
            log.TakeWaiting(); // the screen took them
            fileBytes += 20 + text.size() + 2;
        }
        QCOMPARE(log.LogLineCount(), count);
        const double perLine = double(HeapInUse() - before) / count;
        qInfo("%.1f bytes per unsaved line of %.1f bytes in the file", perLine, double(fileBytes) / count);
        // About the file's bytes and where each line ends; a QString per line would cost
        // well over twice the file's bytes.
        QVERIFY2(perLine <= 1.1 * fileBytes / count + 4, qPrintable(QString::number(perLine)));
    }
    QVERIFY(HeapInUse() - before < 1024 * 1024);
}

void TestLogLines::unsavedLinesInTheFileForm()
{
    ActivityLog log;
    const QStringList texts{QStringLiteral("Starting processing folder: /写真"), QString(), QStringLiteral("last")};
    for (const QString& text : texts)
        log.Add(text);
    QCOMPARE(log.TakeWaiting(), (QByteArrayList{texts[0].toUtf8(), "", "last"}));
    QVERIFY(log.TakeWaiting().isEmpty());
    const QStringList lines = log.LogLines();
    QCOMPARE(lines.size(), 3);
    const QRegularExpression stamped(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (.*)$"));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(stamped.match(lines[i]).captured(1), texts[i]);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("mrgt_log.txt"));
    QVERIFY(log.SaveLogFile(path));
    QByteArray expected("\xEF\xBB\xBF");
    for (const QString& line : lines)
        expected += line.toUtf8() + "\r\n";
    QCOMPARE(ReadFile(path), expected);
    QCOMPARE(log.LogLineCount(), 0);
    QVERIFY(log.LogLines().isEmpty());
}

QTEST_GUILESS_MAIN(TestLogLines)
#include "tst_loglines.moc"
