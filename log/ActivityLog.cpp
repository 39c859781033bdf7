#include "log/ActivityLog.h"

#include "core/TextLines.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <utility>

namespace {

void AppendLines(QByteArray& bytes, const QStringList& lines)
{
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
}

// The existing log's lines followed by the new ones, written as a whole to a temporary
// file that then replaces the log, so no failure leaves a cut-off log behind.
bool WriteLogFile(const QString& path, const QStringList& lines)
{
    QByteArray bytes("\xEF\xBB\xBF");
    if (QFileInfo::exists(path)) {
        QFile existing(path);
        if (!existing.open(QIODevice::ReadOnly))
            return false;
        const QByteArray content = existing.readAll();
        if (existing.error() != QFileDevice::NoError)
            return false;
        bool ok = false;
        const QStringList earlier = DecodeUtf8Lines(content, &ok);
        if (!ok)
            return false; // not UTF-8: never overwrite what we cannot read back
        AppendLines(bytes, earlier);
    }
    AppendLines(bytes, lines);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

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

bool ActivityLog::SaveLogFile(const QString& path)
{
    if (m_logLines.isEmpty())
        return true;
    try {
        if (!WriteLogFile(path, m_logLines))
            return false;
        m_logLines.clear();
        return true;
    } catch (...) {
        return false; // the lines stay for the next save
    }
}
