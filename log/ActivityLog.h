#pragma once

#include <QStringList>

// The activity log: every line goes at once, behind a timestamp, into LogLines, where it
// stays until a save has put it in the log file; the same line waits, without timestamp,
// for the window to show it. The window decides when the screen catches up.
class ActivityLog
{
public:
    // Adds one line. True when it is the first line waiting for the screen (the window
    // then arranges for the screen to catch up).
    bool Add(const QString& text);

    // The lines waiting for the screen, in order; taken, so each is shown once.
    QStringList TakeWaiting();

    // Timestamped lines ("yyyy-mm-dd hh:nn:ss text") not yet in the log file.
    const QStringList& LogLines() const { return m_logLines; }

    // Appends LogLines to the log file at path and empties them. On any failure nothing
    // is reported and the lines stay for the next save; false then.
    bool SaveLogFile(const QString& path);

private:
    QStringList m_logLines;
    QStringList m_waiting;
    qint64 m_stampSecond = -1;
    QString m_stamp; // the timestamp of m_stampSecond
};
