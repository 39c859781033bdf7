#pragma once

#include "log/LineStore.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QStringList>

// The activity log: every line goes at once, behind a timestamp, into LogLines, where it
// stays until a save has put it in the log file; the same line waits, without timestamp,
// for the window to show it. The window decides when the screen catches up and when to
// save. LogLines are kept in a LineStore as the log file will hold them (UTF-8, each line
// followed by CR LF), so lines that collect while the log file is off cost about their
// bytes in the file, and a save hands them to the file as they are.
class ActivityLog
{
public:
    // Adds one line. True when it is the first line waiting for the screen (the window
    // then arranges for the screen to catch up).
    bool Add(const QString& text);

    // The lines waiting for the screen (UTF-8), in order; taken, so each is shown once.
    QByteArrayList TakeWaiting();

    // Timestamped lines ("yyyy-mm-dd hh:nn:ss text") not yet in the log file.
    QStringList LogLines() const;
    qsizetype LogLineCount() const { return m_unsaved.Count(); }

    // Appends LogLines to the log file at path and empties them. On any failure the
    // lines stay for the next save, and FailedPath() and FailureReason() say where and
    // why; false then.
    bool SaveLogFile(const QString& path);
    // Both empty after a save that wrote its lines or had none to write.
    const QString& FailedPath() const { return m_failedPath; }
    const QString& FailureReason() const { return m_failureReason; }
    void ClearFailure();

private:
    LineStore m_unsaved; // LogLines in the log file's form, each line with its CR LF
    QByteArrayList m_waiting;
    qint64 m_stampSecond = -1;
    QByteArray m_stamp; // the timestamp of m_stampSecond and its blank, in UTF-8
    QString m_failedPath;
    QString m_failureReason;
};
