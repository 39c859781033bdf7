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

    // Appends LogLines to the log file at path and empties them. On any failure the
    // lines stay for the next save, and FailedPath() and FailureReason() say where and
    // why; false then.
    bool SaveLogFile(const QString& path);
    // Both empty after a save that wrote its lines or had none to write.
    const QString& FailedPath() const { return m_failedPath; }
    const QString& FailureReason() const { return m_failureReason; }
    void ClearFailure();

private:
    QStringList m_logLines;
    QStringList m_waiting;
    qint64 m_stampSecond = -1;
    QString m_stamp; // the timestamp of m_stampSecond
    QString m_failedPath;
    QString m_failureReason;
};
