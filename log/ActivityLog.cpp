#include "app/Unit1.h"

#include "app/Application.h"
#include "platform/LogFile.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>

// The activity log. Every line goes at once, timestamped, into LogLines; the screen
// catches up on a short clock: MemoLog receives the lines gathered since its last update
// in one append, and pending events are handled on the same clock. Appending and
// repainting line by line would make the log, not the removal, the slow part of a run.

namespace {

// How often a run lets the window repaint and take input.
constexpr qint64 PumpPeriodMs = 30;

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
    m_logFileFailurePath.clear();
    m_logFileFailureReason.clear();
    if (!CheckBoxEnableLog || !CheckBoxEnableLog->isChecked())
        return;
    if (!LogLines || LogLines->isEmpty())
        return;
    const QString path = ProgramFolder() + QStringLiteral("mrgt_log.txt");
    QString reason;
    try {
        if (AppendLogLines(path, *LogLines, &reason)) {
            LogLines->clear();
            return;
        }
    } catch (...) {
        reason = CurrentExceptionMessage();
    }
    // The lines stay for the next save; the window tells the user that this one failed.
    m_logFileFailurePath = path;
    m_logFileFailureReason = reason.isEmpty() ? QStringLiteral("unknown error") : reason;
}
