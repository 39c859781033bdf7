#include "platform/SingleInstance.h"

#include "platform/HandOverMessage.h"
#include "platform/SingleInstanceFolder_unix.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The lock: an flock on NAME.lock in the user's runtime folder, held by the open file.
// The hand-over: a Unix socket NAME.socket beside it. The folder is the user's own
// (mode 0700), the socket is made for the user only, and the holder also checks that
// each caller runs as the same user (SO_PEERCRED). One hand-over is one connection
// carrying one message (platform/HandOverMessage.h).

namespace {

QString SocketPath(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name + QStringLiteral(".socket");
}

bool FromThisUser(qintptr socket)
{
    struct ucred peer;
    socklen_t size = sizeof peer;
    return getsockopt(int(socket), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

// Serves one caller: reads its message, hands it to the receiver and answers.
void Serve(QLocalSocket* socket, const SingleInstance::Receiver& receiver)
{
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!FromThisUser(socket->socketDescriptor())) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    HandOverMessage::Answer(socket, receiver);
}

// Relative paths are made absolute against this process's working folder.
bool MakeAbsolute(QList<QByteArray>& arguments)
{
    QByteArray folder;
    for (QByteArray& argument : arguments) {
        if (argument.isEmpty() || argument.startsWith('/'))
            continue;
        if (folder.isEmpty()) {
            std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
            if (!cwd || cwd.get()[0] != '/')
                return false; // the working folder is gone: the path cannot be told
            folder = cwd.get();
        }
        argument = folder + (folder.endsWith('/') ? "" : "/") + argument;
    }
    return true;
}

// Waits for the socket to be ready for events; false when the deadline passed first.
bool WaitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

// The open lock file: the lock lasts as long as it is open; and the socket once listening.
struct SingleInstance::Mark {
    int fd = -1;
    QString socketPath;
    std::unique_ptr<QLocalServer> server;
    ~Mark()
    {
        server.reset(); // removes the socket while the lock is still held
        close(fd);
    }
};

SingleInstance::SingleInstance(const QString& name)
    : m_name(name)
{
}

SingleInstance::~SingleInstance()
{
    Release();
}

bool SingleInstance::Acquire()
{
    if (m_mark)
        return true;
    QString folder;
    m_problem.clear();
    const int place = OpenOwnFolder(folder, &m_problem);
    if (place < 0)
        return false;
    const QByteArray name = QFile::encodeName(m_name + QStringLiteral(".lock"));
    // Close-on-exec: a browser started from the program must not inherit the mark.
    const int fd = openat(place, name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int error = errno;
    close(place);
    if (fd < 0) {
        m_problem = folder + QLatin1Char('/') + m_name + QStringLiteral(".lock: ") + QString::fromLocal8Bit(strerror(error));
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    m_mark = std::make_unique<Mark>();
    m_mark->fd = fd;
    m_mark->socketPath = SocketPath(folder, m_name);
    return true;
}

void SingleInstance::Release()
{
    m_mark.reset();
}

bool SingleInstance::Listen(Receiver receiver)
{
    if (!m_mark)
        return false;
    StopListening();
    // The holder of the lock owns the socket's name: whatever lies there was left by a
    // holder that was killed.
    QLocalServer::removeServer(m_mark->socketPath);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_mark->socketPath))
        return false;
    QLocalServer* listening = server.get();
    QObject::connect(listening, &QLocalServer::newConnection, listening, [listening, receiver] {
        while (QLocalSocket* socket = listening->nextPendingConnection())
            Serve(socket, receiver);
    });
    m_mark->server = std::move(server);
    return true;
}

void SingleInstance::StopListening()
{
    if (m_mark)
        m_mark->server.reset();
}

SingleInstance::HandOverResult SingleInstance::HandOver(const QList<QByteArray>& arguments, int timeoutMs) const
{
    QList<QByteArray> absolute = arguments;
    if (!MakeAbsolute(absolute))
        return HandOverResult::Failed;
    const QByteArray message = HandOverMessage::Encode(absolute);
    if (message.size() > MaxHandOverBytes)
        return HandOverResult::Failed;
    const QString folder = Folder();
    if (folder.isEmpty())
        return HandOverResult::Failed;
    const QByteArray path = QFile::encodeName(SocketPath(folder, m_name));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return HandOverResult::Failed;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

    const QDeadlineTimer deadline(timeoutMs);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return HandOverResult::Failed;
    const auto result = [fd](HandOverResult value) {
        close(fd);
        return value;
    };
    // A Unix socket connects at once, or not at all (no listener, or its queue is full).
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return result(HandOverResult::TryAgain);
    for (qsizetype sent = 0; sent < message.size();) {
        if (!WaitFor(fd, POLLOUT, deadline))
            return result(HandOverResult::TryAgain);
        const ssize_t count = send(fd, message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
        if (count < 0 && errno != EINTR && errno != EAGAIN)
            return result(HandOverResult::TryAgain); // the holder went before it had all
        if (count > 0)
            sent += count;
    }
    // The whole message went: from here on it may have been taken.
    char answer = 0;
    for (;;) {
        if (!WaitFor(fd, POLLIN, deadline))
            return result(HandOverResult::Failed);
        const ssize_t count = recv(fd, &answer, 1, 0);
        if (count == 1) {
            if (answer == 'Y')
                return result(HandOverResult::Taken);
            return result(answer == 'N' ? HandOverResult::TryAgain : HandOverResult::Failed);
        }
        if (count == 0 || (errno != EINTR && errno != EAGAIN))
            return result(HandOverResult::Failed);
    }
}
