#pragma once

#include <QByteArray>

// What a command-line program needs of the terminal and of the signals that ask it to
// stop: whether a standard stream is a terminal, a line typed on standard input, and Ctrl+C
// (SIGINT), SIGTERM or SIGHUP noted instead of ending the program, so that the work at hand
// can stop cleanly, its log and record kept. The window watches them too.
namespace Console {

enum class Stream { In, Out, Err };

bool IsTerminal(Stream stream);

// From now on the first SIGINT, SIGTERM or SIGHUP is noted, and a second one ends the
// program at once, as the signal does by default.
void WatchStopSignals();
// The signal noted (SIGINT, SIGTERM, SIGHUP), or 0 while none came.
int StopSignal();

// From now on a write to a pipe whose reader has gone fails (EPIPE) instead of ending the
// program at once (SIGPIPE), so that the work at hand can stop cleanly.
void IgnoreBrokenPipe();

// A line from standard input, without its line end. False at the input's end, on an error,
// or when a stop signal came while waiting.
bool ReadLine(QByteArray& line);

} // namespace Console
