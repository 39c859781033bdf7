/*
 * Drives the single-instance mark and its local socket through successes, refusals and hostile
 * surroundings. A holder takes the mark with Acquire, then serves through Listen from the test
 * thread's event loop, while a second SingleInstance on another thread sends arguments with
 * HandOver and reports Taken, TryAgain or Failed. What the holder receives lands in m_received,
 * and m_take decides its answer. Some tests go round HandOver and speak the wire format over a raw
 * socket, one of them from a forked process under another user. Waiting has to keep the event loop
 * running, or the holder cannot answer.
 */
#include "TestSupport.h"

#include "platform/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QtTest>

#include <atomic>
#include <thread>

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// The data tables keep their values by meta type, so a list of byte strings has to be known as one
// before it can be a column.
Q_DECLARE_METATYPE(QList<QByteArray>)

// The instance mark and the hand-over of a later start's arguments to its holder. The
// holder serves from this thread's event loop; a later start hands over from a thread of
// its own, as it would from a process of its own.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and again before each data row, so rows share no folder and
    // no received arguments.
    void init();
    void cleanup();

    void markIsExclusive();
    void handOverCarriesTheBytes_data();
    void handOverCarriesTheBytes();
    void refusalIsTold();
    void nobodyListening();
    void staleSocketIsReplaced_data();
    void staleSocketIsReplaced();
    void socketIsTheUsersOnly();
    void tooLargeIsNotSent();
    void malformedMessagesAreDropped_data();
    void malformedMessagesAreDropped();
    void silentCallerIsDropped();
    void listenerWithoutAnswerIsNotTriedAgain();
    void otherUsersAreRefused_data();
    void otherUsersAreRefused();
    void fallbackFolderTakenByAnother_data();
    void fallbackFolderTakenByAnother();
    void noFolderOfItsOwn();

private:
    // The socket takes its file name from the instance name, MRGT, and lies directly in the
    // runtime folder. Usable only between init and cleanup, while m_runtime is set.
    QString socketPath() const { return m_runtime->filePath("MRGT.socket"); }
    // The holder: listens and records what it receives, answering m_take.
    void listen(SingleInstance& holder);

    // Declared before the override of the variable, so that on destruction the folder outlives the
    // variable that names it.
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<EnvironmentOverride> m_runtimeVariable;
    // One entry for each hand-over the holder received, each entry being that hand-over's list of
    // arguments.
    QList<QList<QByteArray>> m_received;
    // The value the holder's callback returns: true gives the caller Taken, false gives it
    // TryAgain.
    bool m_take = true;
};

namespace {

using Result = SingleInstance::HandOverResult;

// A later start's hand-over, run on a thread of its own while this one serves the holder.
Result HandOverFromElsewhere(const QList<QByteArray>& arguments, int timeoutMs = 5000)
{
    // Only this flag is read while the thread runs, so only it is atomic. The result is a plain
    // variable, read after the join, which orders the thread's write before the read.
    std::atomic<bool> done{false};
    Result result = Result::Failed;
    // Everything is captured by reference, the arguments included, so this function must not
    // return before the thread has ended.
    std::thread caller([&] {
        SingleInstance later(QStringLiteral("MRGT"));
        result = later.HandOver(arguments, timeoutMs);
        done = true;
    });
    // Waiting this way runs the event loop, from which the holder accepts, reads and answers; a
    // bare join would block it and the hand-over would time out. The limit lies 10 s past the
    // caller's own, 15000 ms by default. Its outcome may be ignored, since the join waits for the
    // thread in either case.
    static_cast<void>(QTest::qWaitFor([&] { return done.load(); }, timeoutMs + 10000));
    caller.join();
    return result;
}

// Appends four bytes, the highest first, whatever the byte order of the machine: 258 is 0x00000102
// and becomes 00 00 01 02.
void PutNumber(QByteArray& bytes, quint32 number)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((number >> shift) & 0xFF));
}

// A hand-over as it goes on the wire, written here independently of the program's code.
QByteArray Message(const QList<QByteArray>& arguments)
{
    // Four letters, the number of arguments, then a length and the bytes for each argument.
    // {"/srv"} gives MRH1, 00 00 00 01, 00 00 00 04 and /srv, 16 bytes in all. Lengths instead of
    // separators let an argument hold line breaks or be empty.
    QByteArray bytes("MRH1");
    PutNumber(bytes, quint32(arguments.size()));
    for (const QByteArray& argument : arguments) {
        PutNumber(bytes, quint32(argument.size()));
        bytes += argument;
    }
    return bytes;
}

QByteArray WorkingFolder()
{
    // With a null buffer and size 0, getcwd allocates the room itself, so the result has to be
    // freed here, after QByteArray has copied it.
    char* cwd = getcwd(nullptr, 0);
    const QByteArray folder(cwd);
    free(cwd);
    return folder;
}

} // namespace

void TestSingleInstance::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    // Mode 0700, as a runtime folder is expected to have.
    QVERIFY(QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Set before a test makes its first SingleInstance, so that the holder and the later start
    // both find this folder and not the real one of the session.
    m_runtimeVariable = std::make_unique<EnvironmentOverride>("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    m_received.clear();
    m_take = true;
}

void TestSingleInstance::cleanup()
{
    // The override ends first, so that the variable does not name a folder already removed.
    m_runtimeVariable.reset();
    m_runtime.reset();
}

// A failed check in here marks the test as failed but returns only from this helper; the calling
// test runs on. The mark is taken before listening starts.
void TestSingleInstance::listen(SingleInstance& holder)
{
    QVERIFY(holder.Acquire());
    // The callback runs from this thread's event loop, so m_received needs no lock. It reads
    // m_take at each call, which lets a test change the answer after listening has begun.
    QVERIFY(holder.Listen([this](const QList<QByteArray>& arguments) {
        m_received.append(arguments);
        return m_take;
    }));
}

void TestSingleInstance::markIsExclusive()
{
    // Both objects live in one process, so the mark has to exclude by object and not merely by
    // process.
    SingleInstance first(QStringLiteral("MRGT"));
    SingleInstance second(QStringLiteral("MRGT"));
    QVERIFY(first.Acquire());
    QVERIFY(!second.Acquire());
    first.Release();
    QVERIFY(second.Acquire());
}

void TestSingleInstance::handOverCarriesTheBytes_data()
{
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QList<QByteArray>>("received");

    // Relative arguments are expected to arrive completed with the working folder of the caller,
    // which here is the test's own.
    const QByteArray here = WorkingFolder();
    QByteArray long4k(4000, 'x');
    long4k.prepend('/');
    QList<QByteArray> many;
    // Each path is a slash, 4000 letters and its number, so the message comes to about 800 KB and
    // is unlikely to pass in a single read. The numbers make the paths differ, so a lost or
    // swapped one would show.
    for (int i = 0; i < 200; ++i)
        many.append(long4k + QByteArray::number(i));

    // A start without folders still hands over: the holder gets one message with an empty list,
    // not silence.
    QTest::newRow("no folders") << QList<QByteArray>{} << QList<QByteArray>{};
    QTest::newRow("absolute paths") << QList<QByteArray>{"/srv/photos", "/home/u/写真"}
                                    << QList<QByteArray>{"/srv/photos", "/home/u/写真"};
    // These bytes would not survive a conversion to QString and back, so the row fails if the path
    // passes through text on its way.
    QTest::newRow("bytes that are not UTF-8") << QList<QByteArray>{"/tmp/\xff\xfe\x80 name"}
                                              << QList<QByteArray>{"/tmp/\xff\xfe\x80 name"};
    QTest::newRow("line breaks, a NUL-free control byte, blanks")
        << QList<QByteArray>{"/a\nb", "/c\rd\x01", "/ trailing "} << QList<QByteArray>{"/a\nb", "/c\rd\x01", "/ trailing "};
    // The folder and a slash are put in front and nothing is tidied: ./x arrives as the folder
    // followed by /./x. A leading dash gets no special treatment.
    QTest::newRow("relative paths") << QList<QByteArray>{"photos", "./x", "../y", "-style"}
                                    << QList<QByteArray>{here + "/photos", here + "/./x", here + "/../y", here + "/-style"};
    // The first byte alone decides. Here it is a blank, so the slash after it does not count and
    // the argument is completed like a relative one.
    QTest::newRow("a blank before a path makes it relative") << QList<QByteArray>{" /srv"}
                                                             << QList<QByteArray>{here + "/ /srv"};
    // Completing an empty argument would turn it into the working folder, a different request.
    QTest::newRow("empty argument stays empty") << QList<QByteArray>{""} << QList<QByteArray>{""};
    QTest::newRow("200 paths of 4 KB") << many << many;
}

void TestSingleInstance::handOverCarriesTheBytes()
{
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QList<QByteArray>, received);
    SingleInstance holder(QStringLiteral("MRGT"));
    listen(holder);

    QCOMPARE(HandOverFromElsewhere(arguments), Result::Taken);
    // Checked before first(), which must not be called on an empty list.
    QCOMPARE(m_received.size(), 1);
    QCOMPARE(m_received.first(), received);
}

void TestSingleInstance::refusalIsTold()
{
    SingleInstance holder(QStringLiteral("MRGT"));
    listen(holder);
    m_take = false;
    QCOMPARE(HandOverFromElsewhere({"/srv"}), Result::TryAgain);
    // The refused message did reach the holder, and just once: HandOver leaves any further try to
    // its caller.
    QCOMPARE(m_received.size(), 1);
}

void TestSingleInstance::nobodyListening()
{
    // No socket exists yet. This and the two later stages, starting and ending, all give TryAgain,
    // because in none of them has a holder received the message.
    QCOMPARE(HandOverFromElsewhere({"/srv"}), Result::TryAgain);
    SingleInstance holder(QStringLiteral("MRGT"));
    QVERIFY(holder.Acquire()); // still starting: the mark is taken, nobody listens yet
    QCOMPARE(HandOverFromElsewhere({"/srv"}), Result::TryAgain);
    // The helper calls Acquire again on an instance that already has the mark, and expects true.
    listen(holder);
    holder.StopListening(); // ending
    // StopListening has to remove the socket file itself, since closing a local socket leaves its
    // file behind.
    QVERIFY(!QFile::exists(socketPath()));
    QCOMPARE(HandOverFromElsewhere({"/srv"}), Result::TryAgain);
    QVERIFY(m_received.isEmpty());
}

void TestSingleInstance::staleSocketIsReplaced_data()
{
    QTest::addColumn<QString>("left");
    QTest::newRow("socket of a killed holder") << "socket";
    QTest::newRow("a file") << "file";
    QTest::newRow("a link") << "link";
}

void TestSingleInstance::staleSocketIsReplaced()
{
    QFETCH(QString, left);
    QTemporaryDir elsewhere;
    if (left == "socket") {
        // A socket file whose listener is gone, as a killed holder leaves it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Zeroed, so that the path copied in below ends with a zero byte. The path has to be
        // shorter than the 108 bytes of sun_path.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(socketPath());
        memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // bind creates the file and closing the descriptor does not remove it. What stays is a
        // socket that refuses connections.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        QCOMPARE(::listen(fd, 1), 0);
        ::close(fd);
    } else if (left == "file") {
        QVERIFY(WriteFile(socketPath(), "x"));
    } else {
        // The link points at a file with known content, which shows at the end whether replacing
        // the link touched its target.
        QVERIFY(WriteFile(elsewhere.filePath("target"), "keep"));
        QVERIFY(QFile::link(elsewhere.filePath("target"), socketPath()));
    }
    // Whatever was left at the path, a caller must take it for nobody listening, not for a final
    // failure.
    QCOMPARE(HandOverFromElsewhere({"/srv"}), Result::TryAgain);

    SingleInstance holder(QStringLiteral("MRGT"));
    listen(holder);
    QCOMPARE(HandOverFromElsewhere({"/srv"}), Result::Taken);
    QCOMPARE(m_received, QList<QList<QByteArray>>{{"/srv"}});
    // Only the link row made a target, and it must still hold its text: the link itself is
    // replaced, not followed. In the other rows there is no such file and the read is expected to
    // give nothing.
    QCOMPARE(ReadFile(elsewhere.filePath("target")), left == "link" ? QByteArray("keep") : QByteArray());
}

void TestSingleInstance::socketIsTheUsersOnly()
{
    SingleInstance holder(QStringLiteral("MRGT"));
    listen(holder);
    struct stat st;
    // lstat looks at the entry itself, so a link to a socket would fail the next check.
    QCOMPARE(::lstat(QFile::encodeName(socketPath()).constData(), &st), 0);
    QVERIFY(S_ISSOCK(st.st_mode));
    // On Linux, connecting needs write permission on the socket file, so this mode keeps other
    // ordinary users out.
    QCOMPARE(int(st.st_mode & 0777), 0700);
    QCOMPARE(st.st_uid, geteuid());
}

void TestSingleInstance::tooLargeIsNotSent()
{
    SingleInstance holder(QStringLiteral("MRGT"));
    listen(holder);
    // One byte more than the cap even before the header is counted. The leading slash keeps the
    // path absolute, so no folder is put in front of it.
    const QByteArray huge = '/' + QByteArray(SingleInstance::MaxHandOverBytes, 'x');
    // Failed and not TryAgain, because the same arguments would be too large the next time as
    // well.
    QCOMPARE(HandOverFromElsewhere({huge}), Result::Failed);
    QVERIFY(m_received.isEmpty());
}

void TestSingleInstance::malformedMessagesAreDropped_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("closedByCaller"); // the caller gives up first
    const QByteArray valid = Message({"/srv"});
    // Announces one argument as long as the whole cap and sends none of it. With the 12 bytes
    // already sent the message would pass the cap, and the holder has only the number to judge by.
    QByteArray lengthPastTheCap("MRH1");
    PutNumber(lengthPastTheCap, 1);
    PutNumber(lengthPastTheCap, quint32(SingleInstance::MaxHandOverBytes));
    QByteArray countPastTheBytes("MRH1");
    // The largest count four bytes can hold, with nothing after it. Room reserved by that number
    // alone would be enormous.
    PutNumber(countPastTheBytes, 0xFFFFFFFF);

    QTest::newRow("another protocol") << QByteArray("GET / HTTP/1.1\r\n\r\n") << false;
    QTest::newRow("bytes after the message") << valid + "x" << false;
    QTest::newRow("an argument longer than the cap") << lengthPastTheCap << false;
    QTest::newRow("more than the cap in all") << Message({QByteArray(SingleInstance::MaxHandOverBytes, 'x')}) << false;
    // A message one byte short looks like one still on its way, so in this row and the next the
    // caller has to close before the holder can know.
    QTest::newRow("cut short") << valid.left(valid.size() - 1) << true;
    QTest::newRow("count with no arguments after it") << countPastTheBytes << true;
}

void TestSingleInstance::malformedMessagesAreDropped()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, closedByCaller);
    SingleInstance holder(QStringLiteral("MRGT"));
    listen(holder);

    QLocalSocket caller;
    caller.connectToServer(socketPath());
    // The system completes the connection from the listening socket's queue, so this succeeds
    // although the holder, on the same thread, has not accepted yet.
    QVERIFY(caller.waitForConnected(5000));
    caller.write(bytes);
    if (closedByCaller) {
        // Caller and holder share this event loop. The pause lets the bytes go out and be read
        // before the connection closes.
        QTest::qWait(200);
        caller.disconnectFromServer();
    }
    QByteArray answer;
    // Each poll first collects what has arrived and then looks at the state, so an answer sent
    // just before the closing is not missed.
    QTRY_VERIFY_WITH_TIMEOUT((answer += caller.readAll(), caller.state() == QLocalSocket::UnconnectedState), 8000);
    QCOMPARE(answer, QByteArray());
    // Leaves time for a callback that would come late, after the connection has gone.
    QTest::qWait(100);
    QVERIFY(m_received.isEmpty());
    // The holder goes on serving.
    QCOMPARE(HandOverFromElsewhere({"/srv"}), Result::Taken);
}

void TestSingleInstance::silentCallerIsDropped()
{
    SingleInstance holder(QStringLiteral("MRGT"));
    listen(holder);
    QLocalSocket caller;
    caller.connectToServer(socketPath());
    QVERIFY(caller.waitForConnected(5000));
    // A correct beginning and then nothing. The caller keeps the connection open, so only a time
    // limit of the holder's can end it.
    caller.write("MRH1");
    QTRY_COMPARE_WITH_TIMEOUT(caller.state(), QLocalSocket::UnconnectedState, 10000);
    QVERIFY(m_received.isEmpty());
}

void TestSingleInstance::listenerWithoutAnswerIsNotTriedAgain()
{
    // Something took the message and never answered: it may have acted on it, so a
    // second try could run the folders twice.
    QLocalServer mute;
    // Given a full path, QLocalServer listens exactly there, where HandOver looks for the holder.
    // Nothing here reads or answers, so the caller runs into its 500 ms limit.
    QVERIFY(mute.listen(socketPath()));
    QCOMPARE(HandOverFromElsewhere({"/srv"}, 500), Result::Failed);
}

void TestSingleInstance::otherUsersAreRefused_data()
{
    QTest::addColumn<bool>("pastTheMode"); // the caller may pass file modes (CAP_DAC_OVERRIDE)
    QTest::addColumn<int>("outcome");      // the caller's exit code, see below
    QTest::newRow("stopped by the socket's mode") << false << 10;
    QTest::newRow("past the mode, stopped by the user check") << true << 30;
}

void TestSingleInstance::otherUsersAreRefused()
{
    QFETCH(bool, pastTheMode);
    QFETCH(int, outcome);
    // Only root can turn its child into another user.
    if (geteuid() != 0)
        QSKIP("needs root, to call in as another user");
    const passwd* nobody = getpwnam("nobody");
    if (!nobody)
        QSKIP("no user nobody");
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;

    SingleInstance holder(QStringLiteral("MRGT"));
    listen(holder);
    // Path and message are built before the fork, so the child need only read them and make system
    // calls.
    const QByteArray path = QFile::encodeName(socketPath());
    const QByteArray message = Message({"/srv"});

    // The caller, as another user; it tells what it met by its exit code: 10 the connection
    // was refused for lack of permission, 20 the holder took the message, 30 the holder
    // closed the connection without an answer, 40 anything else.
    const pid_t child = fork();
    // The child leaves through _exit alone. A normal return would run destructors and remove the
    // holder's socket and folder under the parent.
    if (child == 0) {
        // Changing from root to another user normally drops the permitted capabilities; this flag
        // keeps them for the capset call below.
        if (pastTheMode)
            prctl(PR_SET_KEEPCAPS, 1);
        // Groups go before the user, because after setresuid the process may no longer change
        // them.
        if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0)
            _exit(40);
        if (pastTheMode) {
            // Version 3 describes 64 capabilities in two blocks of 32 bits, hence the array of
            // two. Process number 0 means the caller itself.
            __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
            __user_cap_data_struct data[2] = {};
            // Leaves this one capability and drops the rest. It is set as effective too, since the
            // change of user cleared the effective set.
            data[0].effective = data[0].permitted = 1u << CAP_DAC_OVERRIDE;
            if (syscall(SYS_capset, &header, data) != 0)
                _exit(40);
        }
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // EACCES comes from a file mode on the way, that of the folder or of the socket.
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            _exit(errno == EACCES ? 10 : 40);
        // The holder may have closed before the message is sent. MSG_NOSIGNAL turns that into an
        // error return instead of a signal that would kill the child, and it counts as closed
        // without an answer.
        if (::send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL) != message.size())
            _exit(30);
        char answer = 0;
        const ssize_t got = ::recv(fd, &answer, 1, 0);
        // The holder says yes with the single letter Y. Zero bytes mean it closed, a negative
        // result that the connection broke; both give 30.
        _exit(got == 1 && answer == 'Y' ? 20 : got <= 0 ? 30 : 40);
    }
    QVERIFY(child > 0);
    int status = 0;
    // Polls with WNOHANG while the event loop runs. A blocking waitpid would stop the holder, and
    // the child would wait for it in turn.
    QVERIFY(QTest::qWaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 10000));
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), outcome);
    QVERIFY(m_received.isEmpty());
}

namespace {

// Without a runtime folder the mark goes to a private folder in the temp folder (here a
// temporary one of the test's). The folder's first name is made beforehand, as another
// user of the machine could make it, in one of these ways.
enum class Taken { OtherUser, Link, WritableByOthers, File };

// True when the obstacle stands at path, where nothing may exist beforehand. Giving the folder to
// another user needs root.
bool Take(Taken how, const QString& path, const QString& elsewhere)
{
    const QByteArray bytes = QFile::encodeName(path);
    switch (how) {
    case Taken::OtherUser: {
        const passwd* nobody = getpwnam("nobody");
        return nobody && ::mkdir(bytes.constData(), 0700) == 0 && ::chown(bytes.constData(), nobody->pw_uid, nobody->pw_gid) == 0;
    }
    case Taken::Link: return QDir().mkpath(elsewhere) && QFile::link(elsewhere, path);
    // mkdir's mode is cut down by the umask, so chmod sets the full 0777 afterwards.
    case Taken::WritableByOthers: return ::mkdir(bytes.constData(), 0700) == 0 && ::chmod(bytes.constData(), 0777) == 0;
    case Taken::File: return WriteFile(path, "x");
    }
    return false;
}

QString FirstFallback(const QString& temp)
{
    // The first name tried, such as mrgt-1000 for user 1000. The names after it add .1, .2 and so
    // on.
    return temp + QStringLiteral("/mrgt-%1").arg(getuid());
}

} // namespace

Q_DECLARE_METATYPE(Taken)

void TestSingleInstance::fallbackFolderTakenByAnother_data()
{
    QTest::addColumn<Taken>("how");
    QTest::newRow("another user's folder") << Taken::OtherUser;
    QTest::newRow("a link to another folder") << Taken::Link;
    QTest::newRow("a folder others may write") << Taken::WritableByOthers;
    QTest::newRow("a file") << Taken::File;
}

// The instance's folder taken before the program starts: the program takes a folder of its
// own under another name, the same for every start of the user's, so that the mark stays
// exclusive and a later start still hands over; the folder taken is left as it is.
void TestSingleInstance::fallbackFolderTakenByAnother()
{
    QFETCH(Taken, how);
    if (how == Taken::OtherUser && geteuid() != 0)
        QSKIP("needs root, to make a folder of another user's");
    QTemporaryDir temp;
    const EnvironmentOverride tempFolder("TMPDIR", QFile::encodeName(temp.path()));
    const EnvironmentOverride noRuntime("XDG_RUNTIME_DIR", QByteArray());
    QVERIFY(Take(how, FirstFallback(temp.path()), temp.filePath("elsewhere")));
    // Recorded before the program runs, to show at the end that nothing was put into or taken out
    // of the folder.
    const QStringList before = Entries(FirstFallback(temp.path()));

    const QString folder = SingleInstance::Folder();
    QVERIFY(!folder.isEmpty());
    QVERIFY(folder.startsWith(temp.path() + '/'));
    QVERIFY(folder != FirstFallback(temp.path()));
    // Asked a second time, with the folder now existing, it must give the same one; otherwise two
    // starts would each hold a mark of their own.
    QCOMPARE(SingleInstance::Folder(), folder);
    struct stat st;
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    QVERIFY(S_ISDIR(st.st_mode));
    QCOMPARE(st.st_uid, getuid());
    QCOMPARE(int(st.st_mode & 0777), 0700);

    SingleInstance holder(QStringLiteral("MRGT"));
    listen(holder);
    SingleInstance second(QStringLiteral("MRGT"));
    QVERIFY(!second.Acquire());
    // An empty problem tells a mark held by another instance from one that could not be made.
    QVERIFY(second.Problem().isEmpty());
    QCOMPARE(HandOverFromElsewhere({"/srv"}), Result::Taken);
    QCOMPARE(m_received, QList<QList<QByteArray>>{{"/srv"}});
    QVERIFY(QFileInfo::exists(folder + "/MRGT.lock"));
    QCOMPARE(Entries(FirstFallback(temp.path())), before);
    // In the link row this shows that nothing was written through the link. In the other rows the
    // folder does not exist and its list is expected to be empty.
    QCOMPARE(Entries(temp.filePath("elsewhere")), QStringList());
}

// Every name taken: the mark cannot be made, and the instance says why, naming the folder.
void TestSingleInstance::noFolderOfItsOwn()
{
    QTemporaryDir temp;
    const EnvironmentOverride tempFolder("TMPDIR", QFile::encodeName(temp.path()));
    const EnvironmentOverride noRuntime("XDG_RUNTIME_DIR", QByteArray());
    const QString first = FirstFallback(temp.path());
    QVERIFY(WriteFile(first, "x"));
    // With the plain name this blocks ten names, up to .9.
    for (int i = 1; i < 10; ++i)
        QVERIFY(WriteFile(first + QStringLiteral(".%1").arg(i), "x"));
    QVERIFY(SingleInstance::Folder().isEmpty());
    SingleInstance instance(QStringLiteral("MRGT"));
    QVERIFY(!instance.Acquire());
    QVERIFY2(instance.Problem().startsWith(first), qPrintable(instance.Problem()));
    QVERIFY2(instance.Problem().endsWith(": Permission denied"), qPrintable(instance.Problem()));
}

// Needs an event loop but no display, so the tests run under a plain QCoreApplication.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
