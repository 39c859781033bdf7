/*
 * Provides what the tests need from Linux: odd files to run into, descriptions of what stands at a
 * path, and bounds on code that may hang or eat memory. Immutable sets a file attribute and proves
 * it by trying a change; MakePlace() uses it and MakeSocket() to build its places. Watchdog bounds
 * code inside the test process and can only end that process, whereas RunInChild() forks, so the
 * test survives and gets a ChildResult. Both take their memory bound from LimitAddressSpace().
 */
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' own count of the heap (GCC installs no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// What the tests need of Linux itself: file attributes, sockets, child processes, limits.

namespace {

bool SetImmutableFlag(const QString& path, bool immutable)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // The flags are read first and written back with one bit changed, so the file's other
        // attributes survive.
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

} // namespace

bool Immutable::Set(const QString& path)
{
    // One object looks after one path, so an earlier one is let go before the new one is taken.
    Release();
    if (!SetImmutableFlag(path, true))
        return false;
    m_path = path;
    // Some file systems take the attribute without honouring it: try a change.
    const QFileInfo info(path);
    QFile probe(info.isDir() ? QDir(path).filePath(QStringLiteral(".immutable-probe")) : path);
    // A failed open is the proof wanted here. Append mode matters when the open succeeds after
    // all: the file's contents are not truncated. In a folder the probe tries to create a new
    // entry, which is removed again below.
    m_set = !probe.open(QIODevice::WriteOnly | QIODevice::Append);
    if (!m_set) {
        probe.close();
        if (info.isDir())
            probe.remove();
        SetImmutableFlag(path, false);
    }
    return m_set;
}

void Immutable::Release()
{
    if (m_set)
        SetImmutableFlag(m_path, false);
    m_set = false;
}

QString DescribePlace(const QString& path, bool withTime)
{
    struct stat st;
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("nothing");
    // The mode is in octal and includes the file type: an ordinary file with permissions 0644
    // reads "mode 100644".
    QString text = QStringLiteral("inode %1 owner %2:%3 mode %4 ").arg(st.st_ino).arg(st.st_uid).arg(st.st_gid).arg(st.st_mode, 0, 8);
    if (withTime)
        text += QStringLiteral("written %1.%2 ").arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
    if (S_ISLNK(st.st_mode))
        return text + QStringLiteral("link to ") + QFile::symLinkTarget(path);
    if (S_ISDIR(st.st_mode))
        return text + QStringLiteral("folder ") + Entries(path).join(u',');
    // FIFOs, sockets and devices are never opened: a FIFO would block and a device such as
    // /dev/zero has no end.
    if (!S_ISREG(st.st_mode))
        return text + QStringLiteral("special");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return text + QStringLiteral("unreadable file");
    // Up to 4096 bytes are shown whole in hex, "Hi" as "file 4869"; a larger file is described by
    // its size and hash.
    if (st.st_size <= 4096)
        return text + QStringLiteral("file ") + QString::fromLatin1(file.readAll().toHex());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return text + QStringLiteral("file of %1 bytes, hash ").arg(st.st_size) + QString::fromLatin1(hash.result().toHex());
}

PlaceMade MakePlace(const QString& place, const QString& path, const QByteArray& contents, const QString& outside,
                    Immutable& immutable)
{
    const QByteArray bytes = QFile::encodeName(path);
    const QDir beside = QFileInfo(outside).dir();
    bool made = true;
    if (place == QLatin1String("regular") || place == QLatin1String("read-only") || place == QLatin1String("immutable"))
        made = WriteFile(path, contents);
    if (place == QLatin1String("read-only"))
        made = made && chmod(bytes.constData(), 0444) == 0;
    // The file has been written by now and stays there when the attribute is refused.
    if (place == QLatin1String("immutable") && made && !immutable.Set(path))
        return PlaceMade::Unsupported;
    if (place == QLatin1String("fifo"))
        made = mkfifo(bytes.constData(), 0644) == 0;
    if (place == QLatin1String("zero"))
        made = QFile::link(QStringLiteral("/dev/zero"), path);
    if (place == QLatin1String("folder"))
        made = QDir().mkdir(path);
    if (place == QLatin1String("socket"))
        made = MakeSocket(path);
    if (place == QLatin1String("dangling"))
        made = QFile::link(beside.filePath(QStringLiteral("made-through-the-link")), path);
    if (place == QLatin1String("outside"))
        made = QFile::link(outside, path);
    // The chain is path, then "step", then outside. QFile::link() does not replace an existing
    // entry, so a "step" left from an earlier call makes this fail.
    if (place == QLatin1String("link to link"))
        made = QFile::link(outside, beside.filePath(QStringLiteral("step"))) && QFile::link(beside.filePath(QStringLiteral("step")), path);
    return made ? PlaceMade::Made : PlaceMade::Failed;
}

bool MakeSocket(const QString& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    bool bound = false;
    // Strictly less, so that a zero byte from the cleared structure still ends the name. A longer
    // path is refused instead of being cut, which would put the socket elsewhere.
    if (size_t(name.size()) < sizeof address.sun_path) {
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    close(fd); // the socket file stays
    return bound;
}

QString SystemErrorText(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

namespace {

constexpr rlim_t MoreAddressSpace = rlim_t(1) << 30;

// Address space in use now, in bytes.
rlim_t AddressSpaceInUse()
{
    unsigned long long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        // The first number in statm is the total size in pages: 50000 pages of 4096 bytes make
        // 204800000 bytes.
        if (std::fscanf(statm, "%llu", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

bool LimitAddressSpace()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    const rlim_t wanted = AddressSpaceInUse() + MoreAddressSpace;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted)
        return false;
    // Only the soft limit changes. The hard one stays, because a process without privileges could
    // not raise it again, and Watchdog has to restore the old value.
    limit.rlim_cur = wanted;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

} // namespace

Watchdog::Watchdog(const QString& what, int seconds)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0) {
        m_oldLimit[0] = limit.rlim_cur;
        m_oldLimit[1] = limit.rlim_max;
        m_limited = LimitAddressSpace();
    }
    // The thread gets its own copy of the text, already converted, because what belongs to the
    // caller and may be gone when the time runs out.
    const QByteArray name = what.toLocal8Bit();
    m_thread = std::thread([this, name, seconds] {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The wait gives the mutex up while it sleeps. The predicate covers a wakeup without cause
        // and a destructor that ran before the thread got here; false means that the time is up
        // and m_finished is still unset.
        if (!m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_finished; })) {
            std::fprintf(stderr, "FAIL!  : watchdog: %s did not return within %d s: it hangs\n", name.constData(),
                         seconds);
            std::fflush(stderr);
            // _exit() runs no destructors or exit handlers, which could themselves wait for the
            // code that hangs.
            _exit(70);
        }
    });
}

Watchdog::~Watchdog()
{
    {
        // Setting the flag under the mutex means the notification cannot fall between the thread's
        // check and its sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_all();
    // The thread uses this object's members, and destroying a std::thread that is still joinable
    // would terminate the process.
    m_thread.join();
    if (m_limited) {
        struct rlimit limit;
        limit.rlim_cur = m_oldLimit[0];
        limit.rlim_max = m_oldLimit[1];
        setrlimit(RLIMIT_AS, &limit);
    }
}

QString ChildResult::describe() const
{
    switch (status) {
    case Returned:
        return QStringLiteral("returned: ") + QString::fromUtf8(output);
    case Hung:
        return QStringLiteral("hung (killed after its time)");
    case Crashed:
        break;
    }
    return QStringLiteral("crashed or ran out of memory");
}

ChildResult RunInChild(const std::function<QByteArray()>& body, bool asNobody, int seconds)
{
    // The status starts as Crashed, so a failed pipe or fork is reported that way, with no output.
    ChildResult result;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    const gid_t gid = NobodyGid(); // looked up before the fork: no user database in the child
    const uid_t uid = NobodyUid();
    // The child inherits a copy of unwritten stdio buffers; emptied here, they cannot be printed a
    // second time from there.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return result;
    }
    if (pid == 0) {
        close(pipeFds[0]);
        alarm(unsigned(seconds));
        signal(SIGXFSZ, SIG_IGN);
        LimitAddressSpace();
        if (asNobody) {
            // The order matters: once the user id is given up, the process may no longer change
            // its groups. Setting the real, effective and saved ids together leaves no way back to
            // root.
            if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0)
                _exit(3);
        }
        const QByteArray output = body();
        qsizetype done = 0;
        while (done < output.size()) {
            // write() may take only part of a large output, so the loop continues from what has
            // been taken.
            const ssize_t n = write(pipeFds[1], output.constData() + done, size_t(output.size() - done));
            if (n <= 0)
                _exit(4);
            done += n;
        }
        _exit(0);
    }
    // While the parent held its own copy of the write end, read() would never report the end of
    // the output.
    close(pipeFds[1]);
    // The child's alarm ends it; this bound is for a child that ignores it.
    QElapsedTimer clock;
    clock.start();
    // With 20 seconds the alarm comes after 20 s and this bound after 30000 ms.
    const qint64 limitMs = qint64(seconds + 10) * 1000;
    char buffer[4096];
    bool killed = false;
    for (;;) {
        struct pollfd fd = {pipeFds[0], POLLIN, 0};
        // The remaining time is worked out anew each round, so a child that keeps writing cannot
        // stretch it. It is held at 0 or more because poll() takes a negative time as no limit.
        const int left = int(qMax<qint64>(0, limitMs - clock.elapsed()));
        const int ready = poll(&fd, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        // The pipe is emptied before waitpid(): a child with more output than the pipe holds would
        // otherwise block in write() while the parent waited for its end. A read of 0 means the
        // write end is closed.
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.output.append(buffer, n);
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by its alarm counts as hung, like one killed above. Exit code 0 means all
    // output was written; the codes 3 and 4 from above, and other signals such as the abort after
    // an uncaught std::bad_alloc, count as crashed.
    if (killed || (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM))
        result.status = ChildResult::Hung;
    else if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        result.status = ChildResult::Returned;
    else
        result.status = ChildResult::Crashed;
    return result;
}

qint64 HeapInUse()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer's allocator replaces malloc's, and malloc's count stays 0.
    return qint64(__sanitizer_get_current_allocated_bytes());
#endif
    const struct mallinfo2 info = mallinfo2();
    // Large blocks are mapped on their own and counted only in hblkhd, so both figures are needed.
    return qint64(info.uordblks + info.hblkhd);
}

bool RunningAsRoot()
{
    return geteuid() == 0;
}

unsigned NobodyUid()
{
    const struct passwd* user = getpwnam("nobody");
    return user ? user->pw_uid : 65534;
}

unsigned NobodyGid()
{
    const struct passwd* user = getpwnam("nobody");
    // This is the primary group of the user nobody, not a group of that name, which some systems
    // lack.
    return user ? user->pw_gid : 65534;
}
