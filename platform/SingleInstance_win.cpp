#include "platform/SingleInstance.h"

#include "platform/FileSystem.h"
#include "platform/FileSystem_win.h"
#include "platform/HandOverMessage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <sddl.h>

#include <memory>

// The mark: a named mutex in the session's own namespace (Local\), held as long as its
// handle is open, so the system drops it however the process ends. Its name carries the
// user's SID, so that two users of one session (runas) keep a mark each.
// The hand-over: a named pipe whose name carries the user's SID too; QLocalServer makes it
// with a DACL that lets only this user open it. Pipe names are not per session and any
// user may make a pipe first, so both ends check the other: the holder that each caller
// runs as the same user, a later start that the pipe's server does.

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const
    {
        if (handle && handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

// The SID of the user a process runs as, in its string form; empty when unknown.
QString UserOf(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return QString();
    const OwnedHandle owned(token);
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<char> buffer(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return QString();
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text))
        return QString();
    const QString sid = QString::fromWCharArray(text);
    LocalFree(text);
    return sid;
}

QString ThisUser()
{
    static const QString sid = UserOf(GetCurrentProcess());
    return sid;
}

bool RunsAsThisUser(DWORD processId)
{
    const OwnedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    return process && !ThisUser().isEmpty() && UserOf(process.get()) == ThisUser();
}

QString PipeName(const QString& name)
{
    return name + QLatin1Char('-') + ThisUser();
}

// Serves one caller: reads its message, hands it to the receiver and answers.
void Serve(QLocalSocket* socket, const SingleInstance::Receiver& receiver)
{
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    ULONG client = 0;
    const HANDLE pipe = reinterpret_cast<HANDLE>(socket->socketDescriptor());
    if (!GetNamedPipeClientProcessId(pipe, &client) || !RunsAsThisUser(client)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    HandOverMessage::Answer(socket, receiver);
}

// Relative paths are made absolute against this process's working folder.
bool MakeAbsolute(QList<QByteArray>& arguments)
{
    const QDir here = QDir::current();
    if (!here.exists())
        return false;
    for (QByteArray& argument : arguments) {
        if (argument.isEmpty())
            continue;
        const QString path = FileSystem::DecodeName(argument);
        if (!QDir::isRelativePath(path))
            continue;
        argument = FileSystem::EncodeName(here.absoluteFilePath(path));
    }
    return true;
}

// One overlapped read or write, waited for until the deadline; false when it did not end in time.
bool Transfer(HANDLE pipe, bool writing, char* data, DWORD size, DWORD& done, const QDeadlineTimer& deadline)
{
    OVERLAPPED overlapped{};
    const OwnedHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    overlapped.hEvent = event.get();
    const BOOL started = writing ? WriteFile(pipe, data, size, nullptr, &overlapped) : ReadFile(pipe, data, size, nullptr, &overlapped);
    if (!started && GetLastError() != ERROR_IO_PENDING)
        return false;
    if (WaitForSingleObject(event.get(), DWORD(qMax<qint64>(0, deadline.remainingTime()))) != WAIT_OBJECT_0) {
        CancelIo(pipe);
        GetOverlappedResult(pipe, &overlapped, &done, TRUE);
        return false;
    }
    return GetOverlappedResult(pipe, &overlapped, &done, FALSE);
}

} // namespace

struct SingleInstance::Mark {
    OwnedHandle mutex;
    std::unique_ptr<QLocalServer> server;
    ~Mark() { server.reset(); } // the pipe goes while the mark is still held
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
    if (ThisUser().isEmpty())
        return false;
    const std::wstring name = (QStringLiteral("Local\\") + PipeName(m_name)).toStdWString();
    OwnedHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
    // Another holder has it (or another user made the name first: never shared with it).
    if (!mutex || GetLastError() == ERROR_ALREADY_EXISTS)
        return false;
    m_mark = std::make_unique<Mark>();
    m_mark->mutex = std::move(mutex);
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
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(PipeName(m_name)))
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
    QByteArray message = HandOverMessage::Encode(absolute);
    if (message.size() > MaxHandOverBytes || ThisUser().isEmpty())
        return HandOverResult::Failed;
    const QDeadlineTimer deadline(timeoutMs);
    const std::wstring path = (QStringLiteral("\\\\.\\pipe\\") + PipeName(m_name)).toStdWString();
    OwnedHandle pipe;
    for (;;) {
        pipe.reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        if (pipe.get() != INVALID_HANDLE_VALUE)
            break;
        pipe.release();
        // The pipe is there but this process may not open it: a holder run as administrator
        // (another integrity level) while this start is not. Waiting changes nothing.
        if (GetLastError() == ERROR_ACCESS_DENIED)
            return HandOverResult::Refused;
        // Every instance of the pipe busy with another caller: wait for one, else nobody listens.
        if (GetLastError() != ERROR_PIPE_BUSY || deadline.hasExpired()
            || !WaitNamedPipeW(path.c_str(), DWORD(qMax<qint64>(1, deadline.remainingTime()))))
            return HandOverResult::TryAgain;
    }
    ULONG server = 0;
    if (!GetNamedPipeServerProcessId(pipe.get(), &server) || !RunsAsThisUser(server))
        return HandOverResult::TryAgain; // somebody else's pipe under our name: nothing is sent
    // The holder may bring its window to the front: only the process the user is working
    // with (this one, started from Explorer) may hand that right on; without it the window
    // stays behind and its taskbar button flashes.
    AllowSetForegroundWindow(server);
    for (qsizetype sent = 0; sent < message.size();) {
        DWORD count = 0;
        if (!Transfer(pipe.get(), true, message.data() + sent, DWORD(message.size() - sent), count, deadline))
            return HandOverResult::TryAgain; // the holder went before it had all
        sent += count;
    }
    // The whole message went: from here on it may have been taken.
    char answer = 0;
    DWORD count = 0;
    if (!Transfer(pipe.get(), false, &answer, 1, count, deadline) || count != 1)
        return HandOverResult::Failed;
    if (answer == 'Y')
        return HandOverResult::Taken;
    return answer == 'N' ? HandOverResult::TryAgain : HandOverResult::Failed;
}
