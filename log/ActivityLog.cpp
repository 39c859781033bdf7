#include "log/ActivityLog.h"

#include "core/Exception.h"
#include "platform/LogFile.h"

#include <QDateTime>

#include <utility>

bool ActivityLog::Add(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    m_waiting.append(utf8);
    try {
        const qint64 second = QDateTime::currentSecsSinceEpoch();
        if (second != m_stampSecond) {
            m_stamp = QDateTime::fromSecsSinceEpoch(second).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")).toUtf8();
            m_stampSecond = second;
        }
        m_unsaved.Append({m_stamp, utf8, "\r\n"});
    } catch (...) {
        // The on-screen line is there; a missing copy is not worth stopping a run for.
    }
    return m_waiting.size() == 1;
}

QByteArrayList ActivityLog::TakeWaiting()
{
    return std::exchange(m_waiting, {});
}

QStringList ActivityLog::LogLines() const
{
    QStringList lines;
    lines.reserve(m_unsaved.Count());
    for (qsizetype i = 0; i < m_unsaved.Count(); ++i)
        lines.append(QString::fromUtf8(m_unsaved.Line(i).chopped(2)));
    return lines;
}

void ActivityLog::ClearFailure()
{
    m_failedPath.clear();
    m_failureReason.clear();
}

bool ActivityLog::SaveLogFile(const QString& path)
{
    ClearFailure();
    if (m_unsaved.IsEmpty())
        return true;
    QString reason;
    try {
        if (AppendLogBytes(path, m_unsaved.Bytes(), &reason)) {
            m_unsaved.Clear();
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
