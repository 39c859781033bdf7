#include "ProgramCopy.h"
#include "TestSupport.h"

#include "core/Exception.h"
#include "core/ProgramPaths.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QProcess>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

// The real program, started as a user would, on the test's own X server.
// Records what the standard error report hands the program hosting the layers.
struct ErrorRecorder {
    ErrorRecorder()
        : previous(SetErrorReport([this](const QString& text, const QString& caption) { reports.append({text, caption}); }))
    {
    }
    ~ErrorRecorder() { SetErrorReport(previous); }
    QList<QPair<QString, QString>> reports; // text, caption
    ErrorReport previous;
};

class TestStartUp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void secondStartHandsItsFoldersOver();
    void secondStartWithoutFoldersRaisesTheWindow();
    void killedInstanceLeavesNothingInTheWay();
    void handOverNobodyTakesEndsWithOne();
    void instanceFolderTakenByAnother();
    void noInstanceFolderIsTold();
    void closedWindowEndsWithZero();
    void installedCopyKeepsItsFilesInTheUsersFolders();
    void installedEnglishModule_data();
    void installedEnglishModule();

    void errorBoxText_data();
    void errorBoxText();
    void errorBoxCaption_data();
    void errorBoxCaption();
    void trappedErrorsAreShown();

private:
    bool lockHeld() const;
    bool waitForLock(bool held) const;
    void start(QProcess& process, const QStringList& folders = {});
    // The folders to clean lie apart from the program's folder, below which nothing is
    // ever cleaned.
    QString work(const QString& relative = QString()) const
    {
        return relative.isEmpty() ? m_work->path() : m_work->filePath(relative);
    }

    std::unique_ptr<ProgramCopy> m_copy;
    std::unique_ptr<QTemporaryDir> m_work;
};

void TestStartUp::init()
{
    m_copy = std::make_unique<ProgramCopy>();
    QVERIFY(m_copy->isValid());
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    // The instance mark lives in the copy's runtime folder: the probe looks there too.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_copy->runtimeFolder()));
}

void TestStartUp::cleanup()
{
    m_work.reset();
    m_copy.reset();
}

bool TestStartUp::lockHeld() const
{
    SingleInstance probe(QStringLiteral("MRGT"));
    return !probe.Acquire();
}

bool TestStartUp::waitForLock(bool held) const
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000) {
        if (lockHeld() == held)
            return true;
        QTest::qWait(20);
    }
    return false;
}

void TestStartUp::start(QProcess& process, const QStringList& folders)
{
    QVERIFY(m_copy->start(process, folders));
}

void TestStartUp::secondStartHandsItsFoldersOver()
{
    QProcess first;
    start(first);
    QVERIFY(!ProgramCopy::waitForWindow(first, QStringLiteral("^Marrowgate")).isEmpty());
    // One folder by its full path, one relative to the second start's working folder.
    QVERIFY(WriteFile(work("absolute/notes.txt"), "x"));
    QVERIFY(WriteFile(work("relative 相対/notes.txt"), "x"));
    QVERIFY(WriteFile(work("relative 相対/photo.jpg"), "x"));

    QProcess second;
    QVERIFY(m_copy->start(second, {work("absolute"), "relative 相対"}, work()));
    QCOMPARE(ProgramCopy::waitForExit(second), 0);
    QVERIFY(second.readAllStandardOutput().isEmpty());

    // The running window asks, as for a drop, and runs both in one run.
    QVERIFY(ProgramCopy::answerBox(first, "確認", "Return"));
    QVERIFY(ProgramCopy::answerBox(first, "完了", "Return"));
    QVERIFY(!QFile::exists(work("absolute/notes.txt")));
    QVERIFY(!QFile::exists(work("relative 相対/notes.txt")));
    QVERIFY(QFile::exists(work("relative 相対/photo.jpg")));
    QCOMPARE(first.state(), QProcess::Running); // a drop's run leaves the window open
    first.kill();
    first.waitForFinished();
}

namespace {

// The top-level windows of the X server, top-most first.
QStringList Stacking()
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")});
    if (!xwininfo.waitForFinished(10000))
        return {};
    QStringList windows;
    static const QRegularExpression line(QStringLiteral("^\\s+(0x[0-9a-f]+) "));
    for (const QString& text : QString::fromLatin1(xwininfo.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            windows.append(QString::number(match.captured(1).toULongLong(nullptr, 16)));
    }
    return windows;
}

} // namespace

void TestStartUp::secondStartWithoutFoldersRaisesTheWindow()
{
    QProcess first;
    start(first);
    const QString window = ProgramCopy::waitForWindow(first, QStringLiteral("^Marrowgate"));
    QVERIFY(!window.isEmpty());
    QProcess cover; // another program's window over it
    cover.start(QStringLiteral("xlogo"), {QStringLiteral("-geometry"), QStringLiteral("900x900+0+0")});
    QProcess search; // xlogo does not tell its process id: found by its class
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--class"), QStringLiteral("xlogo")});
    QVERIFY(search.waitForFinished(20000));
    const QString covering = QString::fromLatin1(search.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
    QVERIFY(!covering.isEmpty());
    QTRY_VERIFY(Stacking().indexOf(covering) >= 0 && Stacking().indexOf(covering) < Stacking().indexOf(window));

    QProcess second;
    start(second);
    QCOMPARE(ProgramCopy::waitForExit(second), 0);
    QTRY_VERIFY(Stacking().indexOf(window) >= 0 && Stacking().indexOf(window) < Stacking().indexOf(covering));
    QTest::qWait(200);
    QVERIFY(!ProgramCopy::isShown(first, QStringLiteral("^確認$"))); // nothing to confirm
    QCOMPARE(first.state(), QProcess::Running);
    cover.kill();
    cover.waitForFinished();
    first.kill();
    first.waitForFinished();
}

void TestStartUp::killedInstanceLeavesNothingInTheWay()
{
    QProcess first;
    start(first);
    QVERIFY(!ProgramCopy::waitForWindow(first, QStringLiteral("^Marrowgate")).isEmpty());
    QVERIFY(QFileInfo(m_copy->runtimeFolder() + "/MRGT.socket").exists());
    ::kill(pid_t(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished());
    QVERIFY(waitForLock(false));
    QVERIFY(QFileInfo(m_copy->runtimeFolder() + "/MRGT.socket").exists()); // left behind

    // The next start is the running window, and takes the starts after it.
    QProcess next;
    start(next);
    QVERIFY(!ProgramCopy::waitForWindow(next, QStringLiteral("^Marrowgate")).isEmpty());
    QVERIFY(lockHeld());
    QVERIFY(WriteFile(work("notes.txt"), "x"));
    QProcess later;
    start(later, {work()});
    QCOMPARE(ProgramCopy::waitForExit(later), 0);
    QVERIFY(ProgramCopy::answerBox(next, "確認", "Return"));
    QVERIFY(ProgramCopy::answerBox(next, "完了", "Return"));
    QVERIFY(!QFile::exists(work("notes.txt")));
    QCOMPARE(next.state(), QProcess::Running);
    next.kill();
    next.waitForFinished();
}

void TestStartUp::handOverNobodyTakesEndsWithOne()
{
    // The mark is held by something that never listens: the start waits a while for a
    // window to take its folders, then gives up.
    SingleInstance holder(QStringLiteral("MRGT"));
    QVERIFY(holder.Acquire());
    QVERIFY(WriteFile(work("notes.txt"), "x"));
    QProcess program;
    start(program, {work()});
    QCOMPARE(ProgramCopy::waitForExit(program), 1);
    QVERIFY(!ProgramCopy::isShown(program, QStringLiteral(".")));
    QVERIFY(QFile::exists(work("notes.txt")));
}

namespace {

// The first of the private folders in the temp folder, where the instance's mark goes
// when there is no runtime folder.
QString FirstFallback(const QString& temp)
{
    return temp + QStringLiteral("/mrgt-%1").arg(getuid());
}

} // namespace

// Without a runtime folder, the temp folder's first name for the program's own folder was
// made by someone else (here a file stands there): the program starts all the same, in a
// folder of its own, and a later start still hands over to it.
void TestStartUp::instanceFolderTakenByAnother()
{
    QTemporaryDir temp;
    QVERIFY(WriteFile(FirstFallback(temp.path()), "not yours"));
    m_copy->setEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), QString());
    m_copy->setEnvironment(QStringLiteral("TMPDIR"), temp.path());
    QProcess first;
    start(first);
    QVERIFY(!ProgramCopy::waitForWindow(first, QStringLiteral("^Marrowgate")).isEmpty());
    QProcess second;
    start(second);
    QCOMPARE(ProgramCopy::waitForExit(second), 0);
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(ReadFile(FirstFallback(temp.path())), QByteArray("not yours"));
    first.kill();
    first.waitForFinished();
}

// No folder of its own can be had: the program says why, in a box and on standard error,
// and ends with 1.
void TestStartUp::noInstanceFolderIsTold()
{
    QTemporaryDir temp;
    QVERIFY(WriteFile(FirstFallback(temp.path()), "x"));
    for (int i = 1; i < 10; ++i)
        QVERIFY(WriteFile(FirstFallback(temp.path()) + QStringLiteral(".%1").arg(i), "x"));
    m_copy->setEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), QString());
    m_copy->setEnvironment(QStringLiteral("TMPDIR"), temp.path());
    QProcess program;
    program.setProcessEnvironment(m_copy->environment());
    program.start(m_copy->program());
    QVERIFY(program.waitForStarted());
    QVERIFY(ProgramCopy::answerBox(program, "Mrgt", "Return"));
    QCOMPARE(ProgramCopy::waitForExit(program), 1);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("起動できません")) && err.contains(FirstFallback(temp.path())), qPrintable(err));
}

void TestStartUp::closedWindowEndsWithZero()
{
    QProcess program;
    start(program);
    const QString window = ProgramCopy::waitForWindow(program, QStringLiteral("^Marrowgate"));
    QVERIFY2(!window.isEmpty(), "the window did not appear");
    QVERIFY(ProgramCopy::closeWindow(window));
    QCOMPARE(ProgramCopy::waitForExit(program), 0);
    QVERIFY(waitForLock(false));
    // The close saved the settings next to the program, and the window's place after them.
    const QByteArray saved = ReadFile(m_copy->file("settings.ini"));
    QVERIFY2(saved.startsWith("[Settings]\nExcludeExtensions=jpg,png,webp\nDeleteSmallImage=0\nWidth=300\nHeight=300\n"
                              "UseRecycleBin=1\nEnableLog=1\n\n[Window]\n"),
             saved.constData());
    QVERIFY2(saved.contains("\nWidth=658\nHeight=666\nMaximized=0\n"), saved.constData());
}

void TestStartUp::installedCopyKeepsItsFilesInTheUsersFolders()
{
    // A program folder that nobody, root included, may write: an installed program.
    ProgramCopy copy(QStringLiteral("bin/MRGT"));
    QVERIFY(copy.isValid());
    copy.setEnvironment("XDG_CONFIG_HOME", copy.file("home/config"));
    copy.setEnvironment("XDG_STATE_HOME", copy.file("home/state"));
    QVERIFY(WriteFile(copy.file("work/notes.txt"), "x"));
    Immutable frozen(copy.file("bin"));
    if (!frozen.isSet())
        QSKIP("this file system does not make folders immutable");

    QProcess program;
    QVERIFY(copy.start(program, {copy.file("work")}));
    QVERIFY(ProgramCopy::answerBox(program, "確認", "Return"));
    QVERIFY(ProgramCopy::answerBox(program, "完了", "Return"));
    QCOMPARE(ProgramCopy::waitForExit(program), 0);

    QVERIFY(!QFile::exists(copy.file("work/notes.txt")));
    QVERIFY(ReadFile(copy.file("home/config/marrowgate/settings.ini"))
                .startsWith("[Settings]\nExcludeExtensions=jpg,png,webp\nDeleteSmallImage=0\nWidth=300\nHeight=300\n"
                            "UseRecycleBin=1\nEnableLog=1\n\n[Window]\n"));
    QVERIFY(ReadFile(copy.file("home/state/marrowgate/mrgt_log.txt")).contains("notes.txt"));
    for (const char* folder : {"home/config", "home/config/marrowgate", "home/state", "home/state/marrowgate"})
        QCOMPARE(QFileInfo(copy.file(folder)).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                         | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    QCOMPARE(QDir(copy.file("bin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"MRGT"});
}

void TestStartUp::installedEnglishModule_data()
{
    // LANGUAGE sets the Japanese user's language: LANG=ja_JP.UTF-8 would need the locale
    // generated, or the box's title reaches the X server in a form xdotool cannot match.
    QTest::addColumn<QString>("lang");     // LANG
    QTest::addColumn<QString>("language"); // LANGUAGE: the interface languages in order
    QTest::addColumn<QString>("caption");  // of the confirmation box
    QTest::newRow("English user") << "en_US.UTF-8" << "" << "Confirm";
    QTest::newRow("French user") << "C.UTF-8" << "fr_FR" << "Confirm";
    QTest::newRow("English first, Japanese second") << "C.UTF-8" << "en_GB:ja_JP" << "Confirm";
    QTest::newRow("Japanese user") << "C.UTF-8" << "ja_JP:en_US" << "確認";
}

void TestStartUp::installedEnglishModule()
{
    QFETCH(QString, lang);
    QFETCH(QString, language);
    QFETCH(QString, caption);
    // An install tree: bin/MRGT beside share/marrowgate/MRGT.ENU.
    ProgramCopy copy(QStringLiteral("bin/MRGT"));
    QVERIFY(copy.isValid());
    QVERIFY(QDir().mkpath(copy.file("share/marrowgate")));
    QVERIFY(QFile::copy(BuiltEnglishModule(), copy.file("share/marrowgate/MRGT.ENU")));
    copy.setEnvironment("XDG_CONFIG_HOME", copy.file("home/config"));
    copy.setEnvironment("XDG_STATE_HOME", copy.file("home/state"));
    for (const char* name : {"LC_ALL", "LC_MESSAGES"})
        copy.setEnvironment(name, QString());
    copy.setEnvironment("LANG", lang);
    copy.setEnvironment("LANGUAGE", language);
    QVERIFY(QDir().mkpath(copy.file("work")));

    QProcess program;
    QVERIFY(copy.start(program, {copy.file("work")}));
    QVERIFY(ProgramCopy::answerBox(program, caption, "Escape")); // a cancelled command line closes the window
    QCOMPARE(ProgramCopy::waitForExit(program), 0);
    QVERIFY(QFile::exists(copy.file("home/config/marrowgate/settings.ini")));
    QVERIFY(!QFile::exists(copy.file("bin/settings.ini")));
}

void TestStartUp::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("letter at the end") << "Disk full" << "Disk full.";
    QTest::newRow("digit at the end") << "Error 5" << "Error 5.";
    QTest::newRow("full stop") << "Done." << "Done.";
    QTest::newRow("exclamation mark") << "Stop!" << "Stop!";
    QTest::newRow("closing bracket") << "(none)" << "(none)";
    QTest::newRow("slash") << "C:/" << "C:/.";
    QTest::newRow("Japanese") << "書き込めません" << "書き込めません.";
    QTest::newRow("empty") << "" << "";
}

void TestStartUp::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, text);
    ErrorRecorder recorder;
    ShowException(message);
    QCOMPARE(recorder.reports.size(), 1);
    QCOMPARE(recorder.reports[0].first, text);
}

void TestStartUp::errorBoxCaption_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("caption");
    QTest::newRow("MRGT") << "/opt/mrgt/MRGT" << "Mrgt";
    QTest::newRow("with extension") << "/opt/MRGT.exe" << "Mrgt";
    QTest::newRow("dots in the name") << "/opt/My.PROG.bin" << "My.prog";
    QTest::newRow("lower case start") << "/opt/mrgt" << "mrgt";
}

void TestStartUp::errorBoxCaption()
{
    QFETCH(QString, program);
    QFETCH(QString, caption);
    SetExeName(program);
    ErrorRecorder recorder;
    ShowException(QStringLiteral("x"));
    SetExeName(QString());
    QCOMPARE(recorder.reports.value(0).second, caption);
}

// Errors trapped below the window reach the host's report, never a box of their own.
void TestStartUp::trappedErrorsAreShown()
{
    DialogRecorder boxes;
    ErrorRecorder recorder;
    RunTrapped([] { throw Exception(QStringLiteral("settings.ini に書き込めません")); });
    RunTrapped([] { throw std::runtime_error("out of memory"); });
    RunTrapped([] { throw 42; });
    RunTrapped([] {});
    QCOMPARE(recorder.reports.size(), 3);
    QCOMPARE(recorder.reports[0].first, QStringLiteral("settings.ini に書き込めません."));
    QCOMPARE(recorder.reports[1].first, QStringLiteral("out of memory."));
    QCOMPARE(recorder.reports[2].first, QString());
    QVERIFY(boxes.boxes.isEmpty());
}

QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
