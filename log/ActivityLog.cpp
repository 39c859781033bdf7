#include "app/Unit1.h"

#include "app/Application.h"
#include "app/TextLines.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTextDocument>
#include <QTimer>

// The activity log. Every line goes at once, timestamped, into LogLines; the screen
// catches up on a short clock: MemoLog receives the lines gathered since its last update
// in one append, and pending events are handled on the same clock. Appending and
// repainting line by line would make the log, not the removal, the slow part of a run.

namespace {

// How often a run lets the window repaint and take input.
constexpr qint64 PumpPeriodMs = 30;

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

void TForm1::AddLog(const QString& text)
{
    if (MemoLog) {
        m_pendingLog.append(text);
        if (m_pendingLog.size() == 1) {
            // Waiting lines reach the screen once the event loop runs, even if no more come.
            if (!m_logFlushTimer) {
                m_logFlushTimer = new QTimer(this);
                m_logFlushTimer->setSingleShot(true);
                m_logFlushTimer->setInterval(0);
                connect(m_logFlushTimer, &QTimer::timeout, this, &TForm1::FlushLog);
            }
            m_logFlushTimer->start();
        }
    }
    if (LogLines) {
        try {
            const qint64 second = QDateTime::currentSecsSinceEpoch();
            if (second != m_stampSecond) {
                m_stamp = QDateTime::fromSecsSinceEpoch(second).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                m_stampSecond = second;
            }
            LogLines->append(m_stamp + QLatin1Char(' ') + text);
        } catch (...) {
            // The on-screen line is there; a missing copy is not worth stopping a run for.
        }
    }
    // Pumped last, so that lines logged by an event handled now follow this one.
    if (MemoLog)
        ProcessMessages();
}

void TForm1::FlushLog()
{
    if (m_logFlushTimer)
        m_logFlushTimer->stop();
    if (m_pendingLog.isEmpty())
        return;
    QString text = m_pendingLog.join(QLatin1Char('\n'));
    m_pendingLog.clear();
    // A memo holding one empty line looks empty to Qt, which would then put the next line
    // in its place instead of after it.
    if (m_memoHasEmptyLine && MemoLog->document()->isEmpty())
        text.prepend(QLatin1Char('\n'));
    MemoLog->appendPlainText(text);
    m_memoHasEmptyLine = MemoLog->document()->isEmpty();
}

void TForm1::ProcessMessages()
{
    // Called once per file by the walk: when the period has not elapsed this is one read
    // of a monotonic clock.
    if (m_pumpClock.isValid() && !m_pumpClock.hasExpired(PumpPeriodMs))
        return;
    m_pumpClock.start();
    FlushLog();
    QCoreApplication::processEvents();
}

void TForm1::SaveLogFile()
{
    if (!CheckBoxEnableLog || !CheckBoxEnableLog->isChecked())
        return;
    if (!LogLines || LogLines->isEmpty())
        return;
    try {
        if (WriteLogFile(ProgramFolder() + QStringLiteral("mrgt_log.txt"), *LogLines))
            LogLines->clear();
    } catch (...) {
        // A log that cannot be written keeps its lines for the next save; nothing is shown.
    }
}
