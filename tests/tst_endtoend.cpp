#include "ProgramCopy.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <optional>
#include <thread>

// The real program as a user meets it: started with folders on its command line from its
// own folder, its boxes answered on the X server, its trees, trash, log file and settings
// checked afterwards.

namespace {

// The keys that press OK in a confirmation whose default button is Cancel (permanent mode):
// Tab from Cancel comes round to OK.
const QString PressOk = QStringLiteral("Tab Return");

QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

// The walk logs in the file system's order: each stretch of its lines is compared as a set.
QStringList WalkStretchesSorted(QStringList lines)
{
    const auto isWalkLine = [](const QString& line) {
        return line.startsWith(QLatin1String("Deleted")) || line.startsWith(QLatin1String("Removed empty folder: "));
    };
    for (auto first = lines.begin(); first != lines.end();) {
        const auto last = std::find_if_not(first, lines.end(), isWalkLine);
        std::sort(first, last);
        first = last == lines.end() ? last : last + 1;
    }
    return lines;
}

// What the trash holds: the original path of every .trashinfo, with the bytes of its file.
QMap<QString, QByteArray> Trashed(const QString& dataHome)
{
    QMap<QString, QByteArray> trashed;
    const QDir trash(dataHome + QStringLiteral("/Trash"));
    const QStringList infos = QDir(trash.filePath(QStringLiteral("info")))
                                  .entryList({QStringLiteral("*.trashinfo")}, QDir::Files | QDir::Hidden);
    for (const QString& info : infos) {
        const QByteArray record = ReadFile(trash.filePath(QStringLiteral("info/") + info));
        const QRegularExpressionMatch path = QRegularExpression(QStringLiteral("^Path=(.*)$"),
                                                                QRegularExpression::MultilineOption)
                                                 .match(QString::fromUtf8(record));
        const QString name = info.chopped(int(qstrlen(".trashinfo")));
        trashed.insert(QUrl::fromPercentEncoding(path.captured(1).toUtf8()),
                       ReadFile(trash.filePath(QStringLiteral("files/") + name)));
    }
    return trashed;
}

// The texts of the log file's lines, once its form is checked: UTF-8 byte-order mark, then
// "yyyy-mm-dd hh:nn:ss text" lines, each ending in CR LF.
void ReadLog(const QString& path, QStringList& texts)
{
    QVERIFY2(QFileInfo::exists(path), "no log file");
    const QByteArray bytes = ReadFile(path);
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("\r\n"));
    QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    lines.removeLast();
    const QRegularExpression form(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ([^\\r\\n]*)$"));
    for (const QString& line : std::as_const(lines)) {
        const QRegularExpressionMatch match = form.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        texts.append(match.captured(1));
    }
}

void MakeImage(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY2(image.save(path), qPrintable(path));
}

// A program folder with its copy of MRGT, a tree to clean and the running program.
struct Session {
    ProgramCopy copy;
    QTemporaryDir tree;
    QProcess program;

    QString path(const QString& relative) const { return tree.filePath(relative); }

    // Each file holds its own relative path, so that a trashed file shows where it was.
    void make(const QStringList& files, const QStringList& folders = {}) const
    {
        for (const QString& file : files)
            QVERIFY(WriteFile(path(file), file.toUtf8()));
        for (const QString& folder : folders)
            QVERIFY(QDir().mkpath(path(folder)));
    }

    void start(const QStringList& arguments)
    {
        QVERIFY(copy.isValid() && tree.isValid());
        QVERIFY(copy.start(program, arguments));
    }

    QString logFile() const { return copy.file(QStringLiteral("mrgt_log.txt")); }
};

// Every file below root, relative, sorted.
QStringList Files(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(root).relativeFilePath(it.next()));
    return Sorted(files);
}

// The complete lines of a log that a killed run may have left in the middle of a save:
// what follows the last CR LF is not a line yet. Checks the mark and each line's form.
QStringList CompleteLogLines(const QString& path)
{
    const QByteArray bytes = ReadFile(path);
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {QStringLiteral("<no byte-order mark>")};
    QStringList lines = QString::fromUtf8(bytes.mid(3, bytes.lastIndexOf("\r\n") - 1)).split(QStringLiteral("\r\n"));
    lines.removeLast();
    const QRegularExpression form(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [^\\r\\n]*$"));
    for (QString& line : lines) {
        if (!form.match(line).hasMatch())
            line = QStringLiteral("<not a log line> ") + line;
    }
    return lines;
}

// Slows a process down from outside, as a loaded machine would: it runs 2 ms in every 40.
class Throttle
{
public:
    explicit Throttle(qint64 pid)
        : m_thread([this, pid] {
              while (!m_done) {
                  ::kill(pid_t(pid), SIGCONT);
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
                  ::kill(pid_t(pid), SIGSTOP);
                  std::this_thread::sleep_for(std::chrono::milliseconds(38));
              }
              ::kill(pid_t(pid), SIGCONT);
          })
    {
    }
    ~Throttle()
    {
        m_done = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandLineRunCleansFolders();
    void cancelChangesNothing();
    void permanentModeWithSmallImages();
    void englishBoxes();
    void commandLineWithoutFolderStaysOpen();
    void killedRunLeavesItsRecord();
    void programFolderInsideTheTree();
    void escapeStopsARun();
    void undoAtTheNextStart();
};

void TestEndToEnd::commandLineRunCleansFolders()
{
    Session s;
    s.make({"My Photos/photo.jpg", "My Photos/Photo2.JPG", "My Photos/notes.txt", "My Photos/README",
            "My Photos/.hidden", "My Photos/sub/clip.png", "My Photos/sub/doc.pdf", "My Photos/gone/deep/a.tmp",
            "Other/b.txt", "Other/c/d.log", "loose.txt"},
           {"My Photos/empty"});
    const QString photos = s.path("My Photos");
    const QString other = s.path("Other");
    s.start({"  " + photos + " \t", s.path("loose.txt"), s.path("missing"), other});

    // The file and the missing path are named first, then the folders are confirmed.
    QVERIFY(ProgramCopy::answerBox(s.program, "注意", "Return"));
    QVERIFY(ProgramCopy::answerBox(s.program, "確認", "Return"));
    QVERIFY(ProgramCopy::answerBox(s.program, "完了", "Return"));
    QCOMPARE(ProgramCopy::waitForExit(s.program), 0);

    // What the keep list keeps stays; the rest went to the trash; empty folders went, the
    // chosen one included; the file and the missing path on the command line were skipped.
    QCOMPARE(TreeEntries(s.tree.path()),
             Sorted({"My Photos/", "My Photos/photo.jpg", "My Photos/Photo2.JPG", "My Photos/sub/",
                     "My Photos/sub/clip.png", "loose.txt"}));
    const QStringList removed = {"My Photos/notes.txt", "My Photos/README", "My Photos/.hidden",
                                 "My Photos/sub/doc.pdf", "My Photos/gone/deep/a.tmp", "Other/b.txt",
                                 "Other/c/d.log"};
    QMap<QString, QByteArray> expectedTrash;
    for (const QString& file : removed)
        expectedTrash.insert(s.path(file), file.toUtf8());
    QCOMPARE(Trashed(s.copy.dataHome()), expectedTrash);

    QStringList texts;
    ReadLog(s.logFile(), texts);
    if (QTest::currentTestFailed())
        return;
    const QStringList expected =
        Banner(photos, "jpg,png,webp")
        + QStringList{"Deleted: " + photos + "/notes.txt", "Deleted: " + photos + "/README",
                      "Deleted: " + photos + "/.hidden", "Deleted: " + photos + "/sub/doc.pdf",
                      "Deleted: " + photos + "/gone/deep/a.tmp", "Removed empty folder: " + photos + "/gone/deep",
                      "Removed empty folder: " + photos + "/gone", "Removed empty folder: " + photos + "/empty"}
        + Totals(photos, 8, 5, 5, 0) + Banner(other, "jpg,png,webp")
        + QStringList{"Deleted: " + other + "/b.txt", "Deleted: " + other + "/c/d.log",
                      "Removed empty folder: " + other + "/c", "Removed empty folder: " + other}
        + Totals(other, 2, 2, 2, 0);
    QCOMPARE(WalkStretchesSorted(texts), WalkStretchesSorted(expected));

    // The close at the end saved the settings next to the program.
    QVERIFY(ReadFile(s.copy.file("settings.ini"))
                .startsWith("[Settings]\nExcludeExtensions=jpg,png,webp\nDeleteSmallImage=0\nWidth=300\nHeight=300\n"
                            "UseRecycleBin=1\nEnableLog=1\n\n[Window]\n"));
}

void TestEndToEnd::cancelChangesNothing()
{
    Session s;
    s.make({"a/notes.txt", "a/photo.jpg", "a/sub/doc.pdf"}, {"a/empty"});
    const QStringList before = TreeEntries(s.tree.path());
    s.start({s.path("a")});

    QVERIFY(ProgramCopy::answerBox(s.program, "確認", "Escape"));
    QCOMPARE(ProgramCopy::waitForExit(s.program), 0);

    QCOMPARE(TreeEntries(s.tree.path()), before);
    QVERIFY(Trashed(s.copy.dataHome()).isEmpty());
    QVERIFY(!QFileInfo::exists(s.logFile()));
}

void TestEndToEnd::permanentModeWithSmallImages()
{
    Session s;
    QVERIFY(WriteFile(s.copy.file("settings.ini"),
                      "[Settings]\nUseRecycleBin=0\nDeleteSmallImage=1\nWidth=100\nHeight=50\n"));
    QVERIFY(s.tree.isValid());
    MakeImage(s.path("big.png"), 120, 80);
    MakeImage(s.path("exact.webp"), 100, 50); // the thresholds themselves are not small
    MakeImage(s.path("narrow.png"), 99, 80);
    MakeImage(s.path("short.jpg"), 120, 49);
    s.make({"broken.png", "notes.txt", "tiff/scan.tif"}); // an image that cannot be read stays
    s.start({s.tree.path()});

    // Deleting for good, the confirmation's default button is Cancel: Tab goes to OK.
    QVERIFY(ProgramCopy::answerBox(s.program, "確認", PressOk));
    QVERIFY(ProgramCopy::answerBox(s.program, "完了", "Return"));
    QCOMPARE(ProgramCopy::waitForExit(s.program), 0);

    QCOMPARE(TreeEntries(s.tree.path()), Sorted({"big.png", "broken.png", "exact.webp"}));
    QVERIFY(Trashed(s.copy.dataHome()).isEmpty());

    QStringList texts;
    ReadLog(s.logFile(), texts);
    if (QTest::currentTestFailed())
        return;
    const QString root = s.tree.path();
    const QStringList expected = Banner(root, "jpg,png,webp")
        + QStringList{"Deleted (small-dimension images): " + root + "/narrow.png",
                      "Deleted (small-dimension images): " + root + "/short.jpg",
                      "Deleted: " + root + "/notes.txt", "Deleted: " + root + "/tiff/scan.tif",
                      "Removed empty folder: " + root + "/tiff"}
        + Totals(root, 7, 4, 4, 0);
    QCOMPARE(WalkStretchesSorted(texts), WalkStretchesSorted(expected));
}

void TestEndToEnd::englishBoxes()
{
    Session s;
    QVERIFY(QFile::copy(BuiltEnglishModule(), s.copy.file("MRGT.ENU")));
    s.make({"a/notes.txt", "a/photo.jpg"});
    s.start({s.path("a")});

    QVERIFY(ProgramCopy::answerBox(s.program, "Confirm", "Return"));
    QVERIFY(ProgramCopy::answerBox(s.program, "Finished", "Return"));
    QCOMPARE(ProgramCopy::waitForExit(s.program), 0);
    QCOMPARE(TreeEntries(s.tree.path()), Sorted({"a/", "a/photo.jpg"}));
}

void TestEndToEnd::commandLineWithoutFolderStaysOpen()
{
    Session s;
    s.make({"notes.txt"});
    s.start({s.path("notes.txt"), s.path("missing")});

    // The paths are named as what they are, in one box that says nothing will be deleted;
    // nothing else is asked, nothing is processed, and the window stays open and idle until
    // it is closed.
    QVERIFY(ProgramCopy::answerBox(s.program, "注意", "Return"));
    const QString window = ProgramCopy::waitForWindow(s.program, "^Marrowgate");
    QVERIFY2(!window.isEmpty(), "the window did not stay open");
    QVERIFY(!ProgramCopy::isShown(s.program, "^完了$"));
    QVERIFY(!ProgramCopy::isShown(s.program, "^確認$"));
    QVERIFY(ProgramCopy::closeWindow(window));
    QCOMPARE(ProgramCopy::waitForExit(s.program), 0);

    QCOMPARE(TreeEntries(s.tree.path()), QStringList{"notes.txt"});
    QVERIFY(!QFileInfo::exists(s.logFile()));
}

// A run killed halfway (a crash, a log-out, kill -9) in permanent mode, where the log is
// the only record of what went: every file removed more than a few seconds before the
// kill has its line in the log file, and every line names a file that is gone.
void TestEndToEnd::killedRunLeavesItsRecord()
{
    Session s;
    QVERIFY(WriteFile(s.copy.file("settings.ini"), "[Settings]\nUseRecycleBin=0\nEnableLog=1\n"));
    QVERIFY(s.tree.isValid());
    // 100,000 empty files, ten a folder kept; the same names in every folder.
    for (int folder = 0; folder < 1000; ++folder) {
        const QString place = s.path(QStringLiteral("folder %1/").arg(folder));
        QVERIFY(QDir().mkpath(place));
        for (int i = 0; i < 100; ++i) {
            const QString name = i == 0 ? QStringLiteral("Thumbs.db")
                : i % 10 == 0           ? QStringLiteral("photo_%1.jpg").arg(i)
                                        : QStringLiteral("notes_%1.txt").arg(i);
            QFile file(place + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    const QStringList all = Files(s.tree.path());
    QStringList removable;
    for (const QString& file : all) {
        if (!file.endsWith(QLatin1String(".jpg")))
            removable.append(file);
    }
    const QString root = s.tree.path();
    const QString log = s.logFile();
    s.start({root});
    QVERIFY(ProgramCopy::answerBox(s.program, "確認", PressOk));
    const qint64 pid = s.program.processId();
    std::optional<Throttle> throttle(std::in_place, pid);

    // Waits until the log holds a complete line that matches; false when the run ended first.
    const auto waitForLine = [&](const std::function<bool(const QString&)>& wanted) {
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && s.program.state() == QProcess::Running) {
            const QStringList lines = QFileInfo::exists(log) ? CompleteLogLines(log) : QStringList();
            if (std::any_of(lines.begin(), lines.end(), [](const QString& line) { return line.contains(QLatin1String("Finished processing folder: ")); }))
                return false;
            if (std::any_of(lines.begin(), lines.end(), wanted))
                return true;
            QThread::msleep(20);
        }
        return false;
    };
    // 1. A save in the middle of the run has written removals.
    QVERIFY2(waitForLine([](const QString& line) { return line.mid(20).startsWith(QLatin1String("Deleted: ")); }),
             "no removal in the log while the run went on");
    // 2. What is gone now, the program held still while the tree is looked at.
    throttle.reset();
    QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
    const QStringList left = Files(root);
    const qint64 lookedAt = QDateTime::currentSecsSinceEpoch();
    QElapsedTimer sinceLook;
    sinceLook.start();
    QCOMPARE(::kill(pid_t(pid), SIGCONT), 0);
    throttle.emplace(pid);
    // 3. A later save: a line logged in a later second than the look is in the file, and
    //    with it every line logged before it.
    QVERIFY2(waitForLine([&](const QString& line) {
                 return QDateTime::fromString(line.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss")).toSecsSinceEpoch() > lookedAt;
             }),
             "no later save before the run ended");
    // 4. Killed.
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    throttle.reset();
    QVERIFY(s.program.waitForFinished(10000));
    const qint64 killedAfter = sinceLook.elapsed();

    const QStringList lines = CompleteLogLines(log);
    QSet<QString> logged;
    for (const QString& line : lines) {
        QVERIFY2(!line.startsWith(QLatin1String("<")), qPrintable(line));
        const QString text = line.mid(20);
        if (text.startsWith(QLatin1String("Deleted: ")))
            logged.insert(QDir(root).relativeFilePath(text.mid(9)));
        QVERIFY2(!text.startsWith(QLatin1String("Failed")), qPrintable(text));
    }
    const QSet<QString> leftAtLook(left.begin(), left.end());
    const QStringList now = Files(root);
    const QSet<QString> leftNow(now.begin(), now.end());
    int goneBeforeLook = 0;
    int goneUnlogged = 0;
    for (const QString& file : removable) {
        if (!leftAtLook.contains(file)) {
            ++goneBeforeLook;
            QVERIFY2(logged.contains(file), qPrintable(QStringLiteral("removed without a line: ") + file));
        }
        if (!leftNow.contains(file) && !logged.contains(file))
            ++goneUnlogged; // removed after the look: the run's last seconds
    }
    for (const QString& file : logged)
        QVERIFY2(!leftNow.contains(file), qPrintable(QStringLiteral("logged but still there: ") + file));
    QVERIFY(goneBeforeLook > 0);
    QVERIFY2(leftNow.size() > all.size() - removable.size(), "the run had ended: nothing was killed halfway");
    qInfo("%d of %d files removed when the tree was looked at, all logged; killed %.1f s later, "
          "%lld logged in all, %d removed without a line since",
          goneBeforeLook, int(removable.size()), killedAfter / 1000.0, qint64(logged.size()), goneUnlogged);
}

// The tree chosen holds the program's own folder, in permanent mode: the program, its
// settings, its log, its single-instance mark and its trash stay; the rest is cleaned.
void TestEndToEnd::programFolderInsideTheTree()
{
    QTemporaryDir tree;
    for (const char* file : {"notes.txt", "sub/doc.pdf", "photo.jpg"})
        QVERIFY(WriteFile(tree.filePath(file), "x"));
    ProgramCopy copy(QStringLiteral("MRGT"), tree.path());
    QVERIFY(copy.isValid());
    const QByteArray settings("[Settings]\nExcludeExtensions=jpg\nUseRecycleBin=0\nEnableLog=1\n");
    QVERIFY(WriteFile(copy.file("settings.ini"), settings));
    const QStringList programFiles = TreeEntries(copy.folder());
    QProcess program;
    QVERIFY(copy.start(program, {tree.path()}));

    QVERIFY(ProgramCopy::answerBox(program, "確認", PressOk));
    QVERIFY(ProgramCopy::answerBox(program, "完了", "Return"));
    QCOMPARE(ProgramCopy::waitForExit(program), 0);

    const QString programFolder = QDir(copy.folder()).dirName();
    QCOMPARE(TreeEntries(tree.path()), Sorted(QStringList{"photo.jpg", programFolder + "/"}
                                           + [&] {
                                                 QStringList inside;
                                                 for (const QString& entry : TreeEntries(copy.folder()))
                                                     inside.append(programFolder + "/" + entry);
                                                 return inside;
                                             }()));
    // Everything the program had is there, and its log and its mark besides.
    QStringList now = TreeEntries(copy.folder());
    QVERIFY(now.removeOne("mrgt_log.txt"));
    QVERIFY2(now.removeOne("run/MRGT.lock"), qPrintable(now.join(' ')));
    QCOMPARE(now, programFiles);
    QStringList texts;
    ReadLog(copy.file("mrgt_log.txt"), texts);
    QVERIFY(texts.contains("Skipped folder (protected): " + copy.folder()));
    QVERIFY(texts.contains("Deleted: " + tree.filePath("notes.txt")));
    QVERIFY(texts.contains("Total files in folder: 3"));
}

// Esc in the window during a run asks whether to stop; yes stops it after the file at hand,
// the log says the folder was cancelled, and the completion box says the run was stopped.
void TestEndToEnd::escapeStopsARun()
{
    Session s;
    const int files = 40000;
    for (int i = 0; i < files; ++i)
        QVERIFY(WriteFile(s.path(QStringLiteral("big/%1/file%2.tmp").arg(i / 500).arg(i)), "x"));
    s.start({s.path("big")});

    QVERIFY(ProgramCopy::answerBox(s.program, "確認", "Return"));
    const QString window = ProgramCopy::waitForWindow(s.program, QStringLiteral("^Marrowgate"));
    QVERIFY(!window.isEmpty());
    QVERIFY(ProgramCopy::pressKey(window, "Escape"));
    QVERIFY(ProgramCopy::answerBox(s.program, "確認", "Return")); // yes: stop
    QVERIFY(ProgramCopy::answerBox(s.program, "完了", "Return"));
    QCOMPARE(ProgramCopy::waitForExit(s.program), 0);

    QStringList texts;
    ReadLog(s.logFile(), texts);
    QVERIFY(texts.contains("Cancelled: " + s.path("big")));
    QVERIFY(!texts.contains("Finished processing folder: " + s.path("big")));
    const int left = TreeEntries(s.path("big")).filter(QStringLiteral(".tmp")).size();
    QVERIFY2(left > 0 && left < files, qPrintable(QString::number(left)));
    // Every file that went has its line, and only those.
    QCOMPARE(texts.filter(QRegularExpression(QStringLiteral("^Deleted: "))).size(), files - left);
}

// A command-line run in trash mode closes its window after the completion box; the next
// start of the program puts its files back when Ctrl+Z is typed in the window.
void TestEndToEnd::undoAtTheNextStart()
{
    Session s;
    s.make({"a/photo.jpg", "a/notes.txt", "a/sub/doc.pdf", "a/gone/deep/x.tmp"});
    const QStringList before = TreeEntries(s.tree.path());
    s.start({s.path("a")});
    QVERIFY(ProgramCopy::answerBox(s.program, "確認", "Return"));
    QVERIFY(ProgramCopy::answerBox(s.program, "完了", "Return"));
    QCOMPARE(ProgramCopy::waitForExit(s.program), 0);
    QCOMPARE(Trashed(s.copy.dataHome()).size(), 3);
    QVERIFY(!QFileInfo::exists(s.path("a/gone")));

    QProcess again;
    QVERIFY(s.copy.start(again));
    const QString window = ProgramCopy::waitForWindow(again, "^Marrowgate");
    QVERIFY2(!window.isEmpty(), "the window did not open");
    QVERIFY(ProgramCopy::pressKey(window, "ctrl+z"));
    QVERIFY(ProgramCopy::answerBox(again, "元に戻す", "Return"));
    QVERIFY(ProgramCopy::answerBox(again, "完了", "Return"));
    QVERIFY(ProgramCopy::closeWindow(window));
    QCOMPARE(ProgramCopy::waitForExit(again), 0);

    QCOMPARE(TreeEntries(s.tree.path()), before);
    for (const char* file : {"a/notes.txt", "a/sub/doc.pdf", "a/gone/deep/x.tmp"})
        QCOMPARE(ReadFile(s.path(file)), QByteArray(file));
    QVERIFY(Trashed(s.copy.dataHome()).isEmpty());
    QStringList texts;
    ReadLog(s.logFile(), texts);
    QCOMPARE(Sorted(texts.filter(QRegularExpression(QStringLiteral("^Restored: ")))),
             Sorted({"Restored: " + s.path("a/notes.txt"), "Restored: " + s.path("a/sub/doc.pdf"),
                     "Restored: " + s.path("a/gone/deep/x.tmp")}));
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
