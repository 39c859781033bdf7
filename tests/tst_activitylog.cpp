#include "WindowFixture.h"

#include "app/LogMemo.h"
#include "core/ProgramPaths.h"
#include "log/LineListModel.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>

class TestActivityLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void memoAndTimestampedCopy();
    void logLinesTakeEveryLineAtOnce();
    void memoKeepsEmptyLines_data();
    void memoKeepsEmptyLines();
    void memoIsUpdatedInBatches();
    void waitingLinesShowWhenEventLoopRuns();

    void logFileBytes();
    void appendsAcrossSaves();
    void existingFileIsReadBack_data();
    void existingFileIsReadBack();
    void invalidFileIsLeftUntouched_data();
    void invalidFileIsLeftUntouched();
    void unwritableLogKeepsLines_data();
    void unwritableLogKeepsLines();
    void folderTheUserCannotWrite();
    void optionOffWritesNothing();
    void nothingToSave();

    void savedAsTheRunGoes_data();
    void savedAsTheRunGoes();
    void failedSaveDuringARunKeepsLines_data();
    void failedSaveDuringARunKeepsLines();
};

namespace {

const QByteArray Bom("\xEF\xBB\xBF");
const QRegularExpression StampedLine(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}) (.*)$"));

// The texts of a log file: checks the byte-order mark (once, at the start), CR LF after
// every line and the timestamp shape, and gives each line's text.
QStringList LoggedTexts(const QByteArray& bytes)
{
    if (!bytes.startsWith(Bom) || bytes.indexOf(Bom, 1) >= 0) {
        qWarning("no single byte-order mark at the start");
        return {QStringLiteral("<bad byte-order mark>")};
    }
    if (!bytes.endsWith("\r\n")) {
        qWarning("last line without CR LF");
        return {QStringLiteral("<no CR LF at the end>")};
    }
    QStringList texts;
    const QByteArray body = bytes.mid(Bom.size()).chopped(1); // each line now ends in CR
    for (const QByteArray& line : body.split('\n')) {
        if (!line.endsWith('\r') || line.chopped(1).contains('\r')) {
            texts.append(QStringLiteral("<bad line break>"));
            continue;
        }
        const QRegularExpressionMatch match = StampedLine.match(QString::fromUtf8(line.chopped(1)));
        texts.append(match.hasMatch() ? match.captured(2) : QStringLiteral("<no timestamp>"));
    }
    return texts;
}

// Log lines as the file holds them, for comparing whole files.
QByteArray LogBytes(const QStringList& stampedLines)
{
    QByteArray bytes = Bom;
    for (const QString& line : stampedLines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

QStringList Texts(const QStringList& stampedLines)
{
    QStringList texts;
    for (const QString& line : stampedLines)
        texts.append(StampedLine.match(line).captured(2));
    return texts;
}

QStringList LeftoverTemporaries(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("mrgt_log.txt?*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

} // namespace

void TestActivityLog::memoAndTimestampedCopy()
{
    WindowFixture f;
    TForm1& form = f.create();
    const QString text = QStringLiteral("Starting processing folder: /tmp/写真 2024");
    const QDateTime before = QDateTime::currentDateTime();
    form.AddLog(text);
    const QDateTime after = QDateTime::currentDateTime();
    form.FlushLog();

    QCOMPARE(MemoLines(form), QStringList{text});
    QCOMPARE(form.Log->LogLines().size(), 1);
    const QRegularExpressionMatch match = StampedLine.match(form.Log->LogLines().first());
    QVERIFY2(match.hasMatch(), qPrintable(form.Log->LogLines().first()));
    QCOMPARE(match.captured(2), text);
    const QDateTime stamp = QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY(stamp.isValid());
    QVERIFY(stamp.toSecsSinceEpoch() >= before.toSecsSinceEpoch());
    QVERIFY(stamp.toSecsSinceEpoch() <= after.toSecsSinceEpoch());
}

void TestActivityLog::logLinesTakeEveryLineAtOnce()
{
    WindowFixture f;
    TForm1& form = f.create();
    QStringList texts;
    for (int i = 0; i < 3000; ++i) {
        texts.append(i % 7 == 0 ? QString() : QStringLiteral("Deleted: /data/%1.tmp").arg(i));
        form.AddLog(texts.last());
        // the timestamped copy is there the moment AddLog returns, whatever the screen shows
        QCOMPARE(form.Log->LogLineCount(), i + 1);
    }
    QCOMPARE(Texts(form.Log->LogLines()), texts);
    // stamps never go back in time: lines keep their call order
    for (int i = 1; i < form.Log->LogLines().size(); ++i)
        QVERIFY(form.Log->LogLines().at(i - 1).left(19) <= form.Log->LogLines().at(i).left(19));
    form.FlushLog();
    QCOMPARE(MemoLines(form), texts);
}

void TestActivityLog::memoKeepsEmptyLines_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("flushEach");
    QTest::newRow("empty first, flushed one by one") << QStringList{"", "a", "", "", "b"} << true;
    QTest::newRow("empty first, flushed together") << QStringList{"", "a", "", "", "b"} << false;
    QTest::newRow("only empty lines") << QStringList{"", "", ""} << true;
}

void TestActivityLog::memoKeepsEmptyLines()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, flushEach);
    WindowFixture f;
    TForm1& form = f.create();
    for (const QString& text : texts) {
        form.AddLog(text);
        if (flushEach)
            form.FlushLog();
    }
    form.FlushLog();
    QCOMPARE(MemoLines(form), texts);
}

void TestActivityLog::memoIsUpdatedInBatches()
{
    WindowFixture f;
    TForm1& form = f.create();
    form.show();
    int updates = 0;
    connect(form.MemoLog->Model(), &QAbstractItemModel::rowsInserted, this, [&] { ++updates; });

    const int count = 5000;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i)
        form.AddLog(QStringLiteral("Deleted: %1").arg(i));
    const qint64 elapsed = clock.elapsed();

    // The memo is updated at most once per pump period (30 ms), not once per line: the
    // bound follows the time the calls really took, so a slow machine cannot fail it.
    QVERIFY2(updates <= 2 + elapsed / 30, qPrintable(QStringLiteral("%1 updates in %2 ms").arg(updates).arg(elapsed)));
    form.FlushLog();
    const QStringList lines = MemoLines(form);
    QCOMPARE(lines.size(), count);
    for (int i = 0; i < count; ++i)
        QCOMPARE(lines.at(i), QStringLiteral("Deleted: %1").arg(i));
}

void TestActivityLog::waitingLinesShowWhenEventLoopRuns()
{
    WindowFixture f;
    TForm1& form = f.create();
    const LineListModel& shown = *form.MemoLog->Model();
    auto lastShown = [&] { return shown.rowCount() > 0 ? shown.Text(shown.rowCount() - 1) : QString(); };
    // Log until a line is left waiting for the next pump.
    QString last;
    for (int i = 0; i < 1000 && (last.isEmpty() || lastShown() == last); ++i) {
        last = QStringLiteral("line %1").arg(i);
        form.AddLog(last);
    }
    if (lastShown() == last)
        QSKIP("every line was shown at once: each call took longer than the pump period");
    // No more calls into the log: only the event loop runs, and the line shows.
    QTRY_COMPARE(lastShown(), last);
    QCOMPARE(shown.rowCount(), form.Log->LogLineCount());
}

void TestActivityLog::logFileBytes()
{
    WindowFixture f;
    TForm1& form = f.create();
    const QStringList texts{QStringLiteral("Starting processing folder: /home/ユーザー/ダウンロード"),
                            QStringLiteral("Deleted: /home/a b/c.tmp"), QString()};
    for (const QString& text : texts)
        form.AddLog(text);
    const QStringList stamped = form.Log->LogLines();
    form.SaveLogFile();

    const QByteArray bytes = ReadFile(f.program.file(QStringLiteral("mrgt_log.txt")));
    QCOMPARE(LoggedTexts(bytes), texts);
    QCOMPARE(bytes, LogBytes(stamped));
    QVERIFY(form.Log->LogLines().isEmpty());
    QVERIFY(f.dialogs.boxes.isEmpty());
    QCOMPARE(LeftoverTemporaries(f.program.path()), QStringList());
}

void TestActivityLog::appendsAcrossSaves()
{
    WindowFixture f;
    TForm1& form = f.create();
    form.AddLog(QStringLiteral("run 1"));
    form.SaveLogFile();
    const QByteArray first = ReadFile(f.program.file(QStringLiteral("mrgt_log.txt")));
    form.AddLog(QStringLiteral("run 2 a"));
    form.AddLog(QStringLiteral("run 2 b"));
    form.SaveLogFile();
    const QByteArray second = ReadFile(f.program.file(QStringLiteral("mrgt_log.txt")));

    QVERIFY(second.startsWith(first)); // earlier lines unchanged, byte for byte
    QCOMPARE(LoggedTexts(second), (QStringList{"run 1", "run 2 a", "run 2 b"}));
    QVERIFY(form.Log->LogLines().isEmpty());
}

void TestActivityLog::existingFileIsReadBack_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::addColumn<QByteArray>("kept"); // what the earlier lines become

    QTest::newRow("without byte-order mark") << QByteArray("old 1\r\nold 2\r\n") << QByteArray("old 1\r\nold 2\r\n");
    QTest::newRow("LF and CR breaks") << QByteArray("old 1\nold 2\rold 3\r\n") << QByteArray("old 1\r\nold 2\r\nold 3\r\n");
    // A log with its mark is only appended to: its older bytes stay as they are.
    QTest::newRow("LF and CR breaks after the mark") << QByteArray("\xEF\xBB\xBFold 1\nold 2\rold 3\r\n")
                                                     << QByteArray("old 1\nold 2\rold 3\r\n");
    QTest::newRow("no break at the end") << QByteArray("old") << QByteArray("old\r\n");
    QTest::newRow("no break at the end after the mark") << QByteArray("\xEF\xBB\xBFold") << QByteArray("old\r\n");
    QTest::newRow("Japanese") << QByteArray("\xE5\x89\x8A\xE9\x99\xA4\n") << QByteArray("\xE5\x89\x8A\xE9\x99\xA4\r\n");
    QTest::newRow("empty file") << QByteArray() << QByteArray();
    QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF") << QByteArray();
}

void TestActivityLog::existingFileIsReadBack()
{
    QFETCH(QByteArray, existing);
    QFETCH(QByteArray, kept);
    WindowFixture f;
    const QString path = f.program.file(QStringLiteral("mrgt_log.txt"));
    QVERIFY(WriteFile(path, existing));
    TForm1& form = f.create();
    form.AddLog(QStringLiteral("new"));
    const QString stamped = form.Log->LogLines().first();
    form.SaveLogFile();
    QCOMPARE(ReadFile(path), Bom + kept + stamped.toUtf8() + "\r\n");
}

void TestActivityLog::invalidFileIsLeftUntouched_data()
{
    QTest::addColumn<QByteArray>("existing");
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFEo\0l\0d\0\r\0\n\0", 12);
    QTest::newRow("Latin-1") << QByteArray("\xEF\xBB\xBF" "caf\xE9\r\n");
    QTest::newRow("cut-off sequence") << QByteArray("ok\r\n\xE3\x81");
}

void TestActivityLog::invalidFileIsLeftUntouched()
{
    QFETCH(QByteArray, existing);
    WindowFixture f;
    const QString path = f.program.file(QStringLiteral("mrgt_log.txt"));
    QVERIFY(WriteFile(path, existing));
    TForm1& form = f.create();
    form.AddLog(QStringLiteral("first"));
    form.SaveLogFile();
    form.AddLog(QStringLiteral("second"));
    form.SaveLogFile();

    QCOMPARE(ReadFile(path), existing);
    QCOMPARE(Texts(form.Log->LogLines()), (QStringList{"first", "second"}));
    QVERIFY(f.dialogs.boxes.isEmpty());
    QCOMPARE(LeftoverTemporaries(f.program.path()), QStringList());

    // Once the file is gone, the next save writes every kept line.
    QVERIFY(QFile::remove(path));
    form.SaveLogFile();
    QCOMPARE(LoggedTexts(ReadFile(path)), (QStringList{"first", "second"}));
}

void TestActivityLog::unwritableLogKeepsLines_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder named like the log") << "folder" << "not a regular file";
    QTest::newRow("an immutable log file") << "immutable" << SystemErrorText(EPERM);
    QTest::newRow("program folder gone") << "no folder" << SystemErrorText(ENOENT);
    QTest::newRow("a FIFO named like the log") << "fifo" << "not a regular file";
    QTest::newRow("a link to /dev/zero") << "zero" << "symbolic link";
    QTest::newRow("a dangling link") << "dangling" << "symbolic link";
    QTest::newRow("a link to an outside file") << "outside" << "symbolic link";
}

// The run goes on without a box; the lines stay for the next save, the window learns which
// file could not be written and why, and nothing outside the program's folder changes.
void TestActivityLog::unwritableLogKeepsLines()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, reason);
    WindowFixture f;
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("outside.txt"));
    const QByteArray outsideBytes = Bom + "2020-01-01 00:00:00 not the log\r\n";
    QVERIFY(WriteFile(outside, outsideBytes));
    QString logFolder = f.program.path();
    const QByteArray earlier = Bom + "2020-01-01 00:00:00 earlier\r\n";
    const QString log = f.program.file(QStringLiteral("mrgt_log.txt"));
    if (obstacle == QLatin1String("no folder")) {
        logFolder = f.program.file(QStringLiteral("gone"));
        SetExeName(logFolder + QStringLiteral("/MRGT"));
    } else if (obstacle == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(log));
    } else if (obstacle == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(QFile::encodeName(log).constData(), 0644), 0);
    } else if (obstacle == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), log));
    } else if (obstacle == QLatin1String("dangling")) {
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("made-by-the-log.txt")), log));
    } else if (obstacle == QLatin1String("outside")) {
        QVERIFY(QFile::link(outside, log));
    } else {
        QVERIFY(WriteFile(log, earlier));
    }
    const QString path = logFolder + QStringLiteral("/mrgt_log.txt");
    Immutable immutable;
    if (obstacle == QLatin1String("immutable") && !immutable.Set(path))
        QSKIP("this file system does not make files immutable");
    const QString placeBefore = DescribePlace(path);

    TForm1& form = f.create();
    {
        Watchdog watchdog(QStringLiteral("saving the log: ") + QTest::currentDataTag());
        form.AddLog(QStringLiteral("run 1"));
        form.SaveLogFile();
        QCOMPARE(form.LogFileFailurePath(), path);
        QCOMPARE(form.LogFileFailureReason(), reason);
        form.AddLog(QStringLiteral("run 2"));
        form.SaveLogFile(); // the run goes on; nothing is shown
    }
    QCOMPARE(Texts(form.Log->LogLines()), (QStringList{"run 1", "run 2"}));
    QCOMPARE(form.LogFileFailurePath(), path);
    QCOMPARE(form.LogFileFailureReason(), reason);
    QVERIFY(f.dialogs.boxes.isEmpty());
    QCOMPARE(DescribePlace(path), placeBefore);
    QCOMPARE(ReadFile(outside), outsideBytes);
    QCOMPARE(Entries(elsewhere.path()), QStringList{"outside.txt"});
    QCOMPARE(LeftoverTemporaries(logFolder), QStringList());

    // The obstacle goes: the next save writes the lines of both runs.
    QStringList expected{"run 1", "run 2", "run 3"};
    if (obstacle == QLatin1String("immutable")) {
        immutable.Release();
        expected.prepend(QStringLiteral("earlier"));
    } else if (obstacle == QLatin1String("folder")) {
        QVERIFY(QDir(path).removeRecursively());
    } else if (obstacle == QLatin1String("no folder")) {
        QVERIFY(QDir().mkpath(logFolder));
    } else {
        QVERIFY(QFile::remove(path));
    }
    form.AddLog(QStringLiteral("run 3"));
    form.SaveLogFile();
    QCOMPARE(LoggedTexts(ReadFile(path)), expected);
    QVERIFY(form.Log->LogLines().isEmpty());
    QVERIFY(form.LogFileFailurePath().isEmpty());
    QVERIFY(form.LogFileFailureReason().isEmpty());
}

// The folder takes no new file, the log itself is writable (`echo >> mrgt_log.txt` works):
// the lines are appended all the same.
void TestActivityLog::folderTheUserCannotWrite()
{
    WindowFixture f;
    const QString path = f.program.file(QStringLiteral("mrgt_log.txt"));
    const QByteArray earlier = Bom + "2020-01-01 00:00:00 earlier\r\n";
    QVERIFY(WriteFile(path, earlier));
    Immutable frozen(f.program.path());
    if (!frozen.isSet()) {
        if (RunningAsRoot())
            QSKIP("this file system does not make folders immutable");
        QVERIFY(QFile::setPermissions(f.program.path(), QFile::ReadOwner | QFile::ExeOwner));
    }
    TForm1& form = f.create();
    form.AddLog(QStringLiteral("run 1"));
    const QStringList stamped = form.Log->LogLines();
    form.SaveLogFile();
    QFile::setPermissions(f.program.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(form.Log->LogLines().isEmpty());
    QVERIFY(form.LogFileFailurePath().isEmpty());
    QCOMPARE(ReadFile(path), earlier + LogBytes(stamped).mid(Bom.size()));
}

void TestActivityLog::optionOffWritesNothing()
{
    WindowFixture f;
    const QString path = f.program.file(QStringLiteral("mrgt_log.txt"));
    TForm1& form = f.create();
    form.CheckBoxEnableLog->setChecked(false);
    form.AddLog(QStringLiteral("run 1"));
    form.SaveLogFile();
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(Texts(form.Log->LogLines()), QStringList{"run 1"});

    form.CheckBoxEnableLog->setChecked(true);
    form.AddLog(QStringLiteral("run 2"));
    const QStringList stamped = form.Log->LogLines();
    form.SaveLogFile();
    // the earlier run's line keeps the time it was logged at
    QCOMPARE(ReadFile(path), LogBytes(stamped));
    QCOMPARE(Texts(stamped), (QStringList{"run 1", "run 2"}));
}

void TestActivityLog::nothingToSave()
{
    WindowFixture f;
    TForm1& form = f.create();
    form.SaveLogFile();
    QVERIFY(!QFileInfo::exists(f.program.file(QStringLiteral("mrgt_log.txt"))));
}

void TestActivityLog::savedAsTheRunGoes_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("logOn");
    QTest::newRow("a run, log on") << true << true;
    QTest::newRow("a run, log off") << true << false;
    QTest::newRow("no run") << false << true;
}

// Ten seconds of the clock, a line every 10 ms, as a run logs its removals, and the window
// catching up as the session's pump has it: during a run with the log on, no line waits in
// LogLines for much more than a tenth of a second (what a kill would lose), and the file is
// appended to ten times a second, not at every line. Afterwards the file holds what one
// save at the end would have written.
void TestActivityLog::savedAsTheRunGoes()
{
    QFETCH(bool, running);
    QFETCH(bool, logOn);
    WindowFixture f;
    quint64 now = 100000;
    TickCountOverride clock([&] { return now; });
    TForm1& form = f.create();
    form.CheckBoxEnableLog->setChecked(logOn);
    if (running)
        form.SetBusyState(true);
    const QString path = f.program.file(QStringLiteral("mrgt_log.txt"));
    const qint64 firstSecond = QDateTime::currentSecsSinceEpoch();

    QStringList texts;
    int appends = 0;
    qint64 size = 0;
    for (int i = 0; i < 1000; ++i) {
        now = 100000 + quint64(i) * 10;
        texts.append(QStringLiteral("Deleted: /data/%1.tmp").arg(i));
        form.AddLog(texts.last());
        form.CatchUp();
        const qint64 sizeNow = QFileInfo(path).size();
        if (sizeNow != size) {
            ++appends;
            size = sizeNow;
        }
        if (running && logOn) {
            // The lines of the last tenth of a second and one pump period at most.
            QVERIFY2(form.Log->LogLineCount() <= (100 + 30) / 10 + 1,
                     qPrintable(QStringLiteral("%1 lines waiting at %2 ms").arg(form.Log->LogLineCount()).arg(i * 10)));
        }
    }
    QVERIFY(f.dialogs.boxes.isEmpty());
    if (running && logOn) {
        QVERIFY2(appends >= 95 && appends <= 101, qPrintable(QString::number(appends)));
        QCOMPARE(LoggedTexts(ReadFile(path)) + Texts(form.Log->LogLines()), texts);
    } else {
        QCOMPARE(appends, 0);
        QCOMPARE(Texts(form.Log->LogLines()), texts);
    }

    // The run's end: the last save, then idle.
    form.SaveLogFile();
    form.SetBusyState(false);
    if (!logOn) {
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(form.Log->LogLineCount(), texts.size());
        return;
    }
    const QByteArray bytes = ReadFile(path);
    QCOMPARE(LoggedTexts(bytes), texts); // one mark, every line with its stamp and CR LF
    QVERIFY(form.Log->LogLines().isEmpty());
    const QByteArrayList lines = bytes.mid(Bom.size()).split('\n');
    qint64 previous = firstSecond;
    for (const QByteArray& line : lines.mid(0, lines.size() - 1)) {
        const qint64 second = QDateTime::fromString(QString::fromLatin1(line.left(19)), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                  .toSecsSinceEpoch();
        QVERIFY(second >= previous); // the time each line was logged at, in order
        previous = second;
    }
    QVERIFY(previous <= QDateTime::currentSecsSinceEpoch());
}

void TestActivityLog::failedSaveDuringARunKeepsLines_data()
{
    QTest::addColumn<bool>("writableAgain");
    QTest::newRow("the log can be written again before the end") << true;
    QTest::newRow("the log stays unwritable") << false;
}

// A save in the middle of a run that fails shows nothing and loses nothing: the lines wait
// for the next save, and only the run's last save decides whether the completion box
// names the log file.
void TestActivityLog::failedSaveDuringARunKeepsLines()
{
    QFETCH(bool, writableAgain);
    WindowFixture f;
    quint64 now = 0;
    TickCountOverride clock([&] { return now; });
    const QString path = f.program.file(QStringLiteral("mrgt_log.txt"));
    QVERIFY(QDir().mkpath(path)); // a folder where the log should be
    TForm1& form = f.create();
    form.SetBusyState(true);
    QStringList texts;
    for (int i = 0; i < 500; ++i) {
        now = quint64(i) * 10;
        if (i == 250 && writableAgain)
            QVERIFY(QDir(path).removeRecursively());
        texts.append(QStringLiteral("Deleted: /data/%1.tmp").arg(i));
        form.AddLog(texts.last());
        form.CatchUp();
    }
    QVERIFY(f.dialogs.boxes.isEmpty()); // never a box in the middle of a run
    if (writableAgain) {
        // The save at four seconds wrote what the failed ones kept.
        const QStringList written = LoggedTexts(ReadFile(path));
        QVERIFY(written.size() >= 400);
        QCOMPARE(written + Texts(form.Log->LogLines()), texts);
    } else {
        QCOMPARE(Texts(form.Log->LogLines()), texts);
        QCOMPARE(form.LogFileFailurePath(), path);
    }

    form.SaveLogFile(); // the run's last save
    form.SetBusyState(false);
    if (writableAgain) {
        QCOMPARE(LoggedTexts(ReadFile(path)), texts);
        QVERIFY(form.LogFileFailurePath().isEmpty());
    } else {
        QCOMPARE(Texts(form.Log->LogLines()), texts);
        QCOMPARE(form.LogFileFailurePath(), path);
        QCOMPARE(form.LogFileFailureReason(), QStringLiteral("not a regular file"));
    }
}

QTEST_MAIN(TestActivityLog)
#include "tst_activitylog.moc"
