#include "platform/Console.h"

#include <cerrno>
#include <csignal>

#include <poll.h>
#include <unistd.h>

namespace Console {
namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

void NoteStop(int signal)
{
    g_stopSignal = signal;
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
}

int StopSignal()
{
    return g_stopSignal;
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
