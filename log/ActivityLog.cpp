#include "log/ActivityLog.h"

#include "core/Exception.h"
#include "platform/LogFile.h"

#include <QDateTime>

#include <utility>

bool ActivityLog::Add(const QString& text)
{
    m_waiting.append(text);
    try {
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        if (second != m_stampSecond) {
            m_stamp = QDateTime::fromSecsSinceEpoch(second).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            m_stampSecond = second;
        }
        m_logLines.append(m_stamp + QLatin1Char(' ') + text);
    } catch (...) {
        // The on-screen line is there; a missing copy is not worth stopping a run for.
    }
    return m_waiting.size() == 1;
}

QStringList ActivityLog::TakeWaiting()
{
    return std::exchange(m_waiting, {});
}

void ActivityLog::ClearFailure()
{
    m_failedPath.clear();
    m_failureReason.clear();
}

bool ActivityLog::SaveLogFile(const QString& path)
{
    ClearFailure();
    if (m_logLines.isEmpty())
        return true;
    QString reason;
    try {
        if (AppendLogLines(path, m_logLines, &reason)) {
            m_logLines.clear();
            return true;
        }
    } catch (...) {
        reason = CurrentExceptionMessage();
    }
    // The lines stay for the next save; the window tells the user that this one failed.
    m_failedPath = path;
    m_failureReason = reason.isEmpty() ? QStringLiteral("unknown error") : reason;
    return false;
}
