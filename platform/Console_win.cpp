#include "platform/Console.h"

#include "platform/FileSystem_win.h"

#include <atomic>
#include <csignal>

namespace Console {
namespace {

std::atomic<int> g_stopSignal{0};

HANDLE Handle(Stream stream)
{
    switch (stream) {
    case Stream::In: return GetStdHandle(STD_INPUT_HANDLE);
    case Stream::Out: return GetStdHandle(STD_OUTPUT_HANDLE);
    case Stream::Err: return GetStdHandle(STD_ERROR_HANDLE);
    }
    return INVALID_HANDLE_VALUE;
}

// Runs on a thread of its own that the system starts. Ctrl+C is SIGINT; Ctrl+Break and
// the console's closing are SIGTERM. The first is noted; a second one goes on to the
// default handler, which ends the program.
BOOL WINAPI NoteStop(DWORD event)
{
    const int signal = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
    int none = 0;
    return g_stopSignal.compare_exchange_strong(none, signal) ? TRUE : FALSE;
}

} // namespace

// A console answers its mode; a file or a pipe does not.
bool IsTerminal(Stream stream)
{
    DWORD mode = 0;
    const HANDLE handle = Handle(stream);
    return handle != INVALID_HANDLE_VALUE && handle && GetConsoleMode(handle, &mode);
}

void WatchStopSignals()
{
    SetConsoleCtrlHandler(NoteStop, TRUE);
}

int StopSignal()
{
    return g_stopSignal.load();
}

// Windows has no such signal: a write to a closed pipe fails.
void IgnoreBrokenPipe()
{
}

// The console gives a line when Enter is pressed, and ends the read at once on Ctrl+C;
// a pipe or a file gives what it has. A "\r\n" line end counts as
// "\n".
bool ReadLine(QByteArray& line)
{
    line.clear();
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    for (;;) {
        if (g_stopSignal.load() != 0)
            return false;
        char byte = 0;
        DWORD got = 0;
        const bool read = ReadFile(input, &byte, 1, &got, nullptr);
        if (g_stopSignal.load() != 0)
            return false;
        if (!read && GetLastError() == ERROR_OPERATION_ABORTED) {
            // A console read Ctrl+C ended: the handler's thread notes it a moment later.
            Sleep(50);
            continue;
        }
        if (!read || got == 0)
            return !line.isEmpty(); // the input's end (a pipe's is an error), or a failure
        if (byte == '\n') {
            if (line.endsWith('\r'))
                line.chop(1);
            return true;
        }
        line.append(byte);
    }
}

} // namespace Console
