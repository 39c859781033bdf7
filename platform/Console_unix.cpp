#include "platform/Console.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <poll.h>
#include <unistd.h>

namespace Console {
namespace {

// A lock-free atomic: safe in a signal handler, and read by the cleanup's workers too.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void NoteStop(int signal)
{
    g_stopSignal.store(signal, std::memory_order_relaxed);
}

int Descriptor(Stream stream)
{
    switch (stream) {
    case Stream::In: return STDIN_FILENO;
    case Stream::Out: return STDOUT_FILENO;
    case Stream::Err: return STDERR_FILENO;
    }
    return -1;
}

} // namespace

bool IsTerminal(Stream stream)
{
    return isatty(Descriptor(stream)) == 1;
}

void WatchStopSignals()
{
    struct sigaction action = {};
    action.sa_handler = NoteStop;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on (a removal is never failed by a signal); the handler
    // goes after its first use, so a second Ctrl+C ends the program as usual.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr); // the terminal closed, the SSH session ended
}

int StopSignal()
{
    return g_stopSignal.load(std::memory_order_relaxed);
}

void IgnoreBrokenPipe()
{
    std::signal(SIGPIPE, SIG_IGN);
}

bool ReadLine(QByteArray& line)
{
    line.clear();
    for (;;) {
        if (g_stopSignal != 0)
            return false;
        // poll is never restarted after a signal: a Ctrl+C ends the wait at once.
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, 250);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        char byte = 0;
        const ssize_t got = read(STDIN_FILENO, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return !line.isEmpty();
        if (byte == '\n')
            return true;
        line.append(byte);
    }
}

} // namespace Console
