#include "TestSupport.h"
#include "OtherMount.h"

#include "engine/CleanupSession.h"
#include "engine/TrashUndo.h"
#include "engine/UndoHistory.h"
#include "platform/FileSystemFaults.h"

#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThread>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>
#include <optional>

#include <cerrno>

#include <sys/resource.h>
#include <unistd.h>

// A cleanup session without a window: a host that records what it is told and answers its
// questions, and a hook where the confirmation is asked (between the preview and the run).
namespace {

class Host : public SessionHost
{
public:
    RunOptions options;
    QStringList lines;
    QList<RefusedPath> refused;
    QList<bool> folderRemained; // for each batch with refusals
    QList<Previews> confirmations;
    std::function<bool(const Previews&)> onConfirm; // default: OK
    std::function<void(int pump)> onPump;
    std::function<bool()> onAskStop; // default: stop
    std::function<void()> onStopAsked; // on the workers' threads, at each file
    int questions = 0;
    int closedQuestions = 0;
    QList<RunSummary> completed;
    QList<UndoCounters> undone;
    QStringList errors;
    int pumps = 0;

    RunOptions ReadOptions() const override { return options; }
    void Refused(const QList<RefusedPath>& paths, bool folderRemains) override
    {
        refused.append(paths);
        folderRemained.append(folderRemains);
    }
    bool Confirm(const RunOptions&, const Previews& previews) override
    {
        confirmations.append(previews);
        return onConfirm ? onConfirm(previews) : true;
    }
    void Completed(const RunSummary& summary) override { completed.append(summary); }
    void UndoCompleted(const UndoCounters& counters) override { undone.append(counters); }
    void Failed(const QString& error) override { errors.append(error); }
    void AddLog(const QString& text) override { lines.append(text); }
    void SaveLogFile() override {}
    void Pump() override
    {
        ++pumps;
        if (onPump)
            onPump(pumps);
    }
    bool AskStop() override
    {
        ++questions;
        return onAskStop ? onAskStop() : true;
    }
    void CloseStopQuestion() override { ++closedQuestions; }
    bool StopAsked() const override
    {
        if (onStopAsked)
            onStopAsked();
        return false;
    }
};

struct Fixture {
    QTemporaryDir work;
    QTemporaryDir data; // the trash home
    EnvironmentOverride dataHome{"XDG_DATA_HOME", QFile::encodeName(data.path())};
    Host host;
    CleanupSession session{host};

    Fixture()
    {
        host.options.keepListText = QStringLiteral("jpg");
        host.options.useTrash = false;
    }
    QString path(const QString& relative) const { return work.filePath(relative); }
    QByteArray bytes(const QString& relative) const { return QFile::encodeName(path(relative)); }
    void make(const QStringList& files) const
    {
        for (const QString& file : files)
            QVERIFY(WriteFile(path(file), "x"));
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(path(relative)); }
    int count(const QString& prefix) const
    {
        return int(std::count_if(host.lines.cbegin(), host.lines.cend(),
                                 [&](const QString& line) { return line.startsWith(prefix); }));
    }
};

} // namespace

class TestCleanupSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void phasesOfACleanup();
    void swapAfterTheConfirmation_data();
    void swapAfterTheConfirmation();
    void linkToTheHomeFolderIsRefused();
    void missingAndFilesAreTold();
    void overlappingFoldersCountOnce_data();
    void overlappingFoldersCountOnce();
    void filesAddedAfterThePreviewAreCounted();
    void noTrashOnTheDrive();
    void manyFoldersAtOnce();
    void batchDuringARunWaitsItsTurn();
    void commandLine_data();
    void commandLine();
    void stopDuringARun();
    void stopQuestionHoldsTheWorkers_data();
    void stopQuestionHoldsTheWorkers();
    void workEndingClosesTheStopQuestion();
    void progressOverEveryFolder();
    void folderThatCannotBeOpenedIsNoSuccess();
    void cancelThePreview();
    void undoIsRefusedWhileBusy();
};

void TestCleanupSession::phasesOfACleanup()
{
    Fixture f;
    f.make({"a/x.txt", "a/y.jpg"});
    QSignalSpy phases(&f.session, &CleanupSession::phaseChanged);
    f.session.Enqueue({f.bytes("a")}, Origin::Drop);
    f.session.WaitUntilIdle();
    QList<CleanupSession::Phase> seen;
    for (const QList<QVariant>& signal : phases)
        seen.append(signal.at(0).value<CleanupSession::Phase>());
    QCOMPARE(seen, (QList<CleanupSession::Phase>{CleanupSession::Phase::Previewing, CleanupSession::Phase::Confirming,
                                                 CleanupSession::Phase::Running, CleanupSession::Phase::Idle}));
    QCOMPARE(f.host.completed.size(), 1);
    const RunSummary& summary = f.host.completed.first();
    QVERIFY(summary.Clean());
    QCOMPARE(summary.removed, 1);
    QCOMPARE(summary.stayed, 1);
    QVERIFY(!f.exists("a/x.txt") && f.exists("a/y.jpg"));
}

// Between the confirmation and the run the chosen path is made to name something else:
// a link to another folder, or another folder put in its place. Neither the folder the
// user saw nor the new one is touched, and the log says why.
void TestCleanupSession::swapAfterTheConfirmation_data()
{
    QTest::addColumn<bool>("useTrash");
    QTest::addColumn<bool>("link");
    QTest::newRow("permanent, a link") << false << true;
    QTest::newRow("permanent, another folder") << false << false;
    QTest::newRow("trash, a link") << true << true;
    QTest::newRow("trash, another folder") << true << false;
}

void TestCleanupSession::swapAfterTheConfirmation()
{
    QFETCH(bool, useTrash);
    QFETCH(bool, link);
    Fixture f;
    f.host.options.useTrash = useTrash;
    f.make({"chosen/a.txt", "chosen/b.txt", "other/x.txt", "other/sub/y.txt"});
    f.host.onConfirm = [&](const Previews& previews) {
        QDir().rename(f.path("chosen"), f.path("seen"));
        if (link)
            QFile::link(f.path("other"), f.path("chosen"));
        else
            WriteFile(f.path("chosen/c.txt"), "x");
        return previews.size() == 1 && previews.first().second.goes == 2;
    };
    f.session.Enqueue({f.bytes("chosen")}, Origin::Drop);
    f.session.WaitUntilIdle();
    QCOMPARE(f.host.confirmations.size(), 1);
    QVERIFY(f.exists("seen/a.txt") && f.exists("seen/b.txt"));
    QVERIFY(f.exists("other/x.txt") && f.exists("other/sub/y.txt"));
    QVERIFY(f.exists("chosen/c.txt") || link);
    QVERIFY(f.host.lines.contains("Skipped folder (changed since the confirmation): " + f.path("chosen")));
    QCOMPARE(f.count("Deleted"), 0);
    QCOMPARE(f.host.completed.size(), 1);
    QCOMPARE(f.host.completed.first().skipped, 1);
    QVERIFY(!f.host.completed.first().Clean());
}

// A link to the home folder is the home folder: refused before anything is looked at.
void TestCleanupSession::linkToTheHomeFolderIsRefused()
{
    Fixture f;
    f.make({"home/notes.txt"});
    EnvironmentOverride home("HOME", f.bytes("home"));
    QVERIFY(QFile::link(f.path("home"), f.path("link")));
    f.session.Enqueue({f.bytes("link")}, Origin::Drop);
    f.session.WaitUntilIdle();
    QCOMPARE(f.host.refused.size(), 1);
    QCOMPARE(f.host.refused.first().why, Refusal::RefusedTarget);
    QCOMPARE(f.host.folderRemained, QList<bool>{false});
    QVERIFY(f.host.confirmations.isEmpty()); // nothing else was given: nothing to confirm
    QVERIFY(f.exists("home/notes.txt"));
    QVERIFY(f.session.IsIdle());
}

void TestCleanupSession::missingAndFilesAreTold()
{
    Fixture f;
    f.make({"loose.txt", "a/x.txt"});
    // A folder that is there but cannot be opened is told with the system's reason.
    const QByteArray tooLong = f.bytes("a") + QByteArray("/.").repeated(PATH_MAX / 2 + 1);
    f.session.Enqueue({f.bytes("missing"), f.bytes("loose.txt"), tooLong, f.bytes("a")}, Origin::Drop);
    f.session.WaitUntilIdle();
    QCOMPARE(f.host.refused, (QList<RefusedPath>{{f.bytes("missing"), Refusal::Missing},
                                                 {f.bytes("loose.txt"), Refusal::NotAFolder},
                                                 {tooLong, Refusal::CannotOpen, ENAMETOOLONG}}));
    QCOMPARE(f.host.folderRemained, QList<bool>{true});
    QCOMPARE(f.host.confirmations.size(), 1);
    QCOMPARE(f.host.confirmations.first().size(), 1);
    QVERIFY(f.exists("loose.txt") && !f.exists("a/x.txt"));

    // No folder among the paths: told so with them, and nothing else is asked.
    f.session.Enqueue({f.bytes("missing"), f.bytes("loose.txt")}, Origin::Drop);
    f.session.WaitUntilIdle();
    QCOMPARE(f.host.folderRemained, (QList<bool>{true, false}));
    QCOMPARE(f.host.confirmations.size(), 1);
    QVERIFY(f.session.IsIdle());
}

// The same folder twice, or a folder inside another chosen one: cleaned once, as part of
// the outer one, and every file counted once in the confirmation and the log.
void TestCleanupSession::overlappingFoldersCountOnce_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QString>("merged");
    QTest::newRow("twice") << QStringList{"a", "a"} << "a";
    QTest::newRow("inside, after") << QStringList{"a", "a/sub"} << "a/sub";
    QTest::newRow("inside, before") << QStringList{"a/sub", "a"} << "a/sub";
    QTest::newRow("through a link") << QStringList{"a", "link"} << "link";
}

void TestCleanupSession::overlappingFoldersCountOnce()
{
    QFETCH(QStringList, given);
    QFETCH(QString, merged);
    Fixture f;
    f.make({"a/1.txt", "a/2.txt", "a/keep.jpg", "a/sub/3.txt"});
    QVERIFY(QFile::link(f.path("a"), f.path("link")));
    QList<QByteArray> paths;
    for (const QString& folder : given)
        paths.append(f.bytes(folder));
    f.session.Enqueue(paths, Origin::Drop);
    f.session.WaitUntilIdle();
    QCOMPARE(f.host.confirmations.size(), 1);
    const Previews& previews = f.host.confirmations.first();
    QCOMPARE(previews.size(), 1);
    QCOMPARE(previews.first().first, f.bytes("a"));
    QCOMPARE(previews.first().second.goes, 3);
    QCOMPARE(f.count("Starting processing folder: "), 1);
    QVERIFY(f.host.lines.contains("Total files in folder: 4"));
    QVERIFY(f.host.lines.contains("Cleaned as part of another chosen folder: " + f.path(merged)));
    QCOMPARE(f.host.completed.first().removed, 3);
    QVERIFY(!f.exists("a/1.txt") && !f.exists("a/sub") && f.exists("a/keep.jpg"));
}

// The run decides for what it meets: a file that came after the preview goes too, and the
// totals count it.
void TestCleanupSession::filesAddedAfterThePreviewAreCounted()
{
    Fixture f;
    f.make({"a/1.txt", "a/2.txt", "a/keep.jpg"});
    f.host.onConfirm = [&](const Previews&) { return WriteFile(f.path("a/late.txt"), "x"); };
    f.session.Enqueue({f.bytes("a")}, Origin::Drop);
    f.session.WaitUntilIdle();
    QCOMPARE(f.host.confirmations.first().first().second.files, 3);
    QVERIFY(f.host.lines.contains("Total files in folder: 4"));
    QVERIFY(f.host.lines.contains("Successfully deleted: 3"));
    QCOMPARE(f.host.completed.first().removed, 3);
    QCOMPARE(f.host.completed.first().stayed, 1);
}

// A drive where no trash can be made: the confirmation says so, and the files stay, each
// logged with the reason.
void TestCleanupSession::noTrashOnTheDrive()
{
    Fixture f;
    OtherMount mount(f.path("mnt"));
    if (!mount.IsValid() || !mount.IsOwn())
        QSKIP("needs a file system of its own to mount (root)");
    const QString top = mount.Top();
    const QString own = QString::number(getuid());
    QVERIFY(WriteFile(top + "/.Trash-" + own, "not a folder"));
    QVERIFY(WriteFile(top + "/photos/a.txt", "x"));
    QVERIFY(WriteFile(top + "/photos/b.jpg", "x"));
    f.host.options.useTrash = true;
    f.session.Enqueue({QFile::encodeName(top + "/photos")}, Origin::Drop);
    f.session.WaitUntilIdle();
    QCOMPARE(f.host.confirmations.size(), 1);
    QCOMPARE(f.host.confirmations.first().first().second.noTrash,
             QStringLiteral("no trash can be made on this file system"));
    QVERIFY(f.host.lines.contains("Failed to delete (no trash can be used): " + top + "/photos/a.txt"));
    QVERIFY(QFileInfo::exists(top + "/photos/a.txt"));
    QCOMPARE(f.host.completed.first().failed, 1);
    QVERIFY(!f.host.completed.first().Clean());

    // A usable trash at the top of the mount: nothing to warn of.
    QVERIFY(QFile::remove(top + "/.Trash-" + own));
    Fixture g;
    g.host.options.useTrash = true;
    g.session.Enqueue({QFile::encodeName(top + "/photos")}, Origin::Drop);
    g.session.WaitUntilIdle();
    QVERIFY(g.host.confirmations.first().first().second.noTrash.isEmpty());
    QVERIFY(!QFileInfo::exists(top + "/photos/a.txt"));
}

// Every folder of a batch stays open until its end: more than the common soft limit of
// 1,024 descriptors are held.
void TestCleanupSession::manyFoldersAtOnce()
{
    Fixture f;
    const int folders = 1500;
    QList<QByteArray> paths;
    for (int i = 0; i < folders; ++i) {
        QVERIFY(WriteFile(f.path(QStringLiteral("f%1/x.txt").arg(i)), "x"));
        paths.append(f.bytes(QStringLiteral("f%1").arg(i)));
    }
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max < rlim_t(3 * folders + 64))
        QSKIP("the hard limit of open files is too low here");
    rlimit common = saved;
    common.rlim_cur = 1024;
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &common), 0);
    {
        Host host;
        host.options.keepListText = QStringLiteral("jpg");
        host.options.useTrash = false;
        CleanupSession session(host);
        session.Enqueue(paths, Origin::Drop);
        session.WaitUntilIdle();
        QVERIFY(host.refused.isEmpty());
        QCOMPARE(host.completed.size(), 1);
        QCOMPARE(host.completed.first().removed, folders);
    }
    setrlimit(RLIMIT_NOFILE, &saved);
    QVERIFY(!f.exists("f0") && !f.exists(QStringLiteral("f%1").arg(folders - 1)));
}

// A batch that arrives during a cleanup waits, and has its own confirmation after it.
void TestCleanupSession::batchDuringARunWaitsItsTurn()
{
    Fixture f;
    f.make({"a/1.txt", "a/2.txt", "b/3.txt"});
    int waiting = 0;
    int completedBefore = -1;
    bool bWasThere = false;
    f.host.onConfirm = [&](const Previews&) {
        if (f.host.confirmations.size() == 1) {
            f.session.Enqueue({f.bytes("b")}, Origin::Drop);
            waiting = f.session.WaitingBatches();
        } else {
            completedBefore = int(f.host.completed.size());
            bWasThere = f.exists("b/3.txt");
        }
        return true;
    };
    f.session.Enqueue({f.bytes("a")}, Origin::Drop);
    f.session.WaitUntilIdle();
    QCOMPARE(waiting, 1);
    QCOMPARE(completedBefore, 1);
    QVERIFY(bWasThere);
    QCOMPARE(f.host.completed.size(), 2);
    QCOMPARE(f.host.confirmations.size(), 2);
    QCOMPARE(f.host.confirmations[1].first().first, f.bytes("b"));
    QVERIFY(!f.exists("b/3.txt"));
}

// A command-line batch ends the program when it was cancelled or cleaned a folder, not
// when it named no folder; its paths are trimmed.
void TestCleanupSession::commandLine_data()
{
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("cleaned");
    QTest::newRow("cleaned") << QStringList{"  %1 "} << true << true << true;
    QTest::newRow("cancelled") << QStringList{"%1"} << false << true << false;
    QTest::newRow("no folder") << QStringList{"%1/x.txt", "%1/missing"} << true << false << false;
    QTest::newRow("only a refused folder") << QStringList{"/"} << true << false << false;
}

void TestCleanupSession::commandLine()
{
    QFETCH(QStringList, given);
    QFETCH(bool, answer);
    QFETCH(bool, closes);
    QFETCH(bool, cleaned);
    Fixture f;
    f.make({"a/x.txt"});
    f.host.onConfirm = [&](const Previews&) { return answer; };
    QSignalSpy close(&f.session, &CleanupSession::closeRequested);
    QList<QByteArray> paths;
    for (const QString& path : given)
        paths.append(QFile::encodeName(path.arg(f.path("a"))));
    f.session.Enqueue(paths, Origin::CommandLine);
    f.session.WaitUntilIdle();
    QCOMPARE(close.size(), closes ? 1 : 0);
    QCOMPARE(!f.exists("a/x.txt"), cleaned);
    QCOMPARE(f.host.completed.size(), cleaned ? 1 : 0);
}

// A stop asked while the workers are busy reaches them: the run is held in its first
// listing until the window's event loop has asked for the stop.
void TestCleanupSession::stopDuringARun()
{
    Fixture f;
    f.make({"a/1.txt", "a/2.txt", "a/3.txt"});
    QSemaphore asked;
    std::optional<FileSystemFaults::Injection> hold;
    f.host.onConfirm = [&](const Previews&) {
        hold.emplace(FileSystemFaults::Call::List, 1, [&] { asked.acquire(); });
        return true;
    };
    f.host.onPump = [&](int) {
        if (f.session.CurrentPhase() == CleanupSession::Phase::Running && !f.session.StopRequested()) {
            f.session.RequestStop();
            asked.release();
        }
    };
    f.session.Enqueue({f.bytes("a")}, Origin::Drop);
    f.session.WaitUntilIdle();
    const RunSummary& summary = f.host.completed.first();
    QVERIFY(summary.stopped);
    QVERIFY(!summary.Clean());
    QCOMPARE(summary.removed, 0);
    QCOMPARE(QDir(f.path("a")).entryList(QDir::Files).size(), 3);
    QVERIFY(f.host.lines.contains("Cancelled: " + f.path("a")));
    QVERIFY(!f.session.StopRequested()); // the next cleanup starts afresh
}

void TestCleanupSession::stopQuestionHoldsTheWorkers_data()
{
    QTest::addColumn<bool>("undo");
    QTest::addColumn<bool>("stop");
    QTest::newRow("run, yes") << false << true;
    QTest::newRow("run, no") << false << false;
    QTest::newRow("undo, yes") << true << true;
    QTest::newRow("undo, no") << true << false;
}

// While the host asks whether to stop, the workers wait after the file at hand: nothing
// more goes until the answer. A second request meanwhile asks nothing. No lets the work
// go on to its end; yes stops it there, and the counts say exactly what was done. The
// work is held at its first file until the question is asked.
void TestCleanupSession::stopQuestionHoldsTheWorkers()
{
    QFETCH(bool, undo);
    QFETCH(bool, stop);
    constexpr int Files = 20;
    Fixture f;
    QStringList files;
    for (int i = 0; i < Files; ++i)
        files.append(QStringLiteral("a/%1.txt").arg(i));
    f.make(files);
    const auto present = [&] { return int(QDir(f.path("a")).entryList(QDir::Files).size()); };
    if (undo) {
        // A trash run to put back first.
        f.host.options.useTrash = true;
        f.host.options.trashRecordFolder = f.path("records");
        f.session.Enqueue({f.bytes("a")}, Origin::Drop);
        f.session.WaitUntilIdle();
        QCOMPARE(present(), 0);
    }
    QSemaphore atFile;
    QSemaphore go;
    std::atomic<bool> armed{false};
    f.host.onStopAsked = [&] {
        if (armed.exchange(false)) {
            atFile.release();
            go.acquire();
        }
    };
    f.host.onConfirm = [&](const Previews&) {
        armed = true;
        return true;
    };
    int presentWhileAsked = -1;
    int examinedWhileAsked = -1;
    f.host.onAskStop = [&] {
        go.release(); // the worker may go on, and must wait before its next file
        QThread::msleep(200); // time enough for more to go, were the workers not held
        presentWhileAsked = present();
        examinedWhileAsked = f.session.CurrentProgress().done;
        f.session.AskToStop(); // Esc again while the question is open
        return stop;
    };
    f.host.onPump = [&](int) {
        if (atFile.tryAcquire())
            f.session.AskToStop();
    };
    if (undo) {
        const std::optional<RecordedRun> run = UndoHistory::Last(f.path("records"), QString());
        QVERIFY(run);
        auto record = std::make_unique<TrashUndo>(run->path);
        QString reason;
        QVERIFY2(record->Load(reason), qPrintable(reason));
        QCOMPARE(record->Count(), Files);
        armed = true;
        QVERIFY(f.session.Undo(std::move(record)));
    } else {
        f.session.Enqueue({f.bytes("a")}, Origin::Drop);
    }
    f.session.WaitUntilIdle();

    QCOMPARE(f.host.questions, 1);
    QCOMPARE(f.host.closedQuestions, 0);
    QVERIFY(!f.session.StopQuestionOpen());
    QCOMPARE(examinedWhileAsked, 1); // the file at hand, and none after it
    if (undo) {
        // The undo makes the folder first: nothing came back while the question was open.
        QCOMPARE(presentWhileAsked, 0);
        QCOMPARE(f.host.undone.size(), 1);
        const UndoCounters& counters = f.host.undone.first();
        QCOMPARE(counters.stopped, stop);
        QCOMPARE(counters.restored, stop ? 0 : Files);
        QCOMPARE(counters.failed, 0);
        QCOMPARE(present(), stop ? 0 : Files);
        QCOMPARE(f.count("Restored: "), present());
        return;
    }
    QCOMPARE(presentWhileAsked, Files);
    QCOMPARE(f.host.completed.size(), 1);
    const RunSummary& summary = f.host.completed.first();
    QCOMPARE(summary.stopped, stop);
    QCOMPARE(summary.removed, stop ? 0 : Files);
    QCOMPARE(summary.stayed, stop ? Files : 0);
    QCOMPARE(present(), stop ? Files : 0);
    QVERIFY(f.host.lines.contains(QStringLiteral("Successfully deleted: %1").arg(stop ? 0 : Files)));
    QCOMPARE(f.host.lines.contains("Cancelled: " + f.path("a")), stop);
}

// Work that ends while the question is open (what was at hand was the last: here the run
// has only empty folders left to remove) closes the question, and is reported once the
// question has returned, never on top of it.
void TestCleanupSession::workEndingClosesTheStopQuestion()
{
    Fixture f;
    QVERIFY(QDir().mkpath(f.path("a/sub/deeper")));
    QSemaphore listed;
    QSemaphore go;
    std::optional<FileSystemFaults::Injection> hold;
    f.host.onConfirm = [&](const Previews&) {
        hold.emplace(FileSystemFaults::Call::List, 1, [&] {
            listed.release();
            go.acquire();
        });
        return true;
    };
    f.host.onPump = [&](int) {
        if (listed.tryAcquire())
            f.session.AskToStop();
    };
    int completedWhileAsked = -1;
    f.host.onAskStop = [&] {
        go.release();
        // The user has not answered: the event loop turns until the question is closed.
        QDeadlineTimer deadline(10000);
        while (f.host.closedQuestions == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        completedWhileAsked = int(f.host.completed.size());
        return false; // closed: the answer of closing it
    };
    f.session.Enqueue({f.bytes("a")}, Origin::Drop);
    f.session.WaitUntilIdle();

    QCOMPARE(f.host.questions, 1);
    QCOMPARE(f.host.closedQuestions, 1);
    QCOMPARE(completedWhileAsked, 0);
    QCOMPARE(f.host.completed.size(), 1);
    QVERIFY(!f.host.completed.first().stopped);
    QVERIFY(!f.exists("a"));
    QVERIFY(f.session.IsIdle());
}

// The progress counts every file of the run, over all its folders, against what the
// previews met, and names the folder at hand. The run is held in the second folder's
// listing until the session's thread has seen it there.
void TestCleanupSession::progressOverEveryFolder()
{
    Fixture f;
    f.make({"a/1.txt", "a/2.txt", "a/3.jpg", "b/4.txt", "b/5.txt"});
    std::atomic<bool> seen{false};
    std::optional<FileSystemFaults::Injection> hold;
    f.host.onConfirm = [&](const Previews&) {
        hold.emplace(FileSystemFaults::Call::List, 2, [&] {
            QDeadlineTimer deadline(10000);
            while (!seen && !deadline.hasExpired())
                QThread::msleep(5);
        });
        return true;
    };
    QList<CleanupSession::Progress> shown;
    f.host.onPump = [&](int) {
        if (f.session.CurrentPhase() != CleanupSession::Phase::Running)
            return;
        const CleanupSession::Progress progress = f.session.CurrentProgress();
        shown.append(progress);
        if (progress.folder == f.path("b") && progress.done == 3)
            seen = true;
    };
    f.session.Enqueue({f.bytes("a"), f.bytes("b")}, Origin::Drop);
    f.session.WaitUntilIdle();
    QVERIFY2(seen, "the second folder was not shown with the first one's files counted");
    for (const CleanupSession::Progress& progress : shown)
        QCOMPARE(progress.total, 5);
    const CleanupSession::Progress last = f.session.CurrentProgress();
    QCOMPARE(last.done, 5);
    QCOMPARE(last.total, 5);
    QCOMPARE(last.folder, f.path("b"));
}

// A folder the run cannot enter is skipped with its reason, its siblings are cleaned, and
// the run is not reported as a clean one.
void TestCleanupSession::folderThatCannotBeOpenedIsNoSuccess()
{
    Fixture f;
    f.make({"a/locked/1.txt", "a/open/2.txt"});
    std::optional<FileSystemFaults::Injection> refused;
    f.host.onConfirm = [&](const Previews&) {
        refused.emplace(FileSystemFaults::Call::OpenFolder, 1, EACCES);
        return true;
    };
    f.session.Enqueue({f.bytes("a")}, Origin::Drop);
    f.session.WaitUntilIdle();
    QVERIFY(refused && refused->Done());
    const RunSummary& summary = f.host.completed.first();
    QCOMPARE(summary.skipped, 1);
    QVERIFY(!summary.Clean());
    QCOMPARE(summary.problemCount, 1);
    QVERIFY2(summary.problems.first().endsWith(SystemErrorText(EACCES)), qPrintable(summary.problems.first()));
    QCOMPARE(f.count("Skipped folder (cannot be opened): "), 1);
    QCOMPARE(int(f.exists("a/locked/1.txt")) + int(f.exists("a/open/2.txt")), 1); // the other one was cleaned
}

void TestCleanupSession::cancelThePreview()
{
    Fixture f;
    f.make({"a/1.txt", "a/2.txt"});
    QSemaphore asked;
    FileSystemFaults::Injection hold(FileSystemFaults::Call::List, 1, [&] { asked.acquire(); });
    f.host.onPump = [&](int) {
        if (!f.session.StopRequested()) {
            f.session.RequestStop();
            asked.release();
        }
    };
    f.session.Enqueue({f.bytes("a")}, Origin::Drop);
    f.session.WaitUntilIdle();
    QVERIFY(f.host.confirmations.isEmpty());
    QVERIFY(f.host.lines.isEmpty());
    QVERIFY(f.exists("a/1.txt") && f.exists("a/2.txt"));
    QVERIFY(f.session.IsIdle());
}

// An undo never runs inside a cleanup.
void TestCleanupSession::undoIsRefusedWhileBusy()
{
    Fixture f;
    f.make({"a/1.txt"});
    bool refused = false;
    f.host.onConfirm = [&](const Previews&) {
        refused = !f.session.Undo(std::make_unique<TrashUndo>(f.path("record.txt")));
        return false;
    };
    f.session.Enqueue({f.bytes("a")}, Origin::Drop);
    f.session.WaitUntilIdle();
    QVERIFY(refused);
    QVERIFY(f.host.undone.isEmpty());
}

QTEST_GUILESS_MAIN(TestCleanupSession)
#include "tst_cleanupsession.moc"
