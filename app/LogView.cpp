#include "app/Unit1.h"

#include "core/ProgramPaths.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTimer>

// The activity log on screen. Every line goes at once, timestamped, into the log's
// LogLines; the screen catches up on a short clock: MemoLog receives the lines gathered
// since its last update in one append, and pending events are handled on the same clock.
// Appending and repainting line by line would make the log, not the removal, the slow
// part of a run.

namespace {

// How often a run lets the window repaint and take input.
constexpr qint64 PumpPeriodMs = 30;

} // namespace

void TForm1::AddLog(const QString& text)
{
    if (!Log)
        return;
    if (Log->Add(text)) {
        // Waiting lines reach the screen once the event loop runs, even if no more come.
        if (!m_logFlushTimer) {
            m_logFlushTimer = new QTimer(this);
            m_logFlushTimer->setSingleShot(true);
            m_logFlushTimer->setInterval(0);
            connect(m_logFlushTimer, &QTimer::timeout, this, &TForm1::FlushLog);
        }
        m_logFlushTimer->start();
    }
    // Pumped last, so that lines logged by an event handled now follow this one.
    ProcessMessages();
}

void TForm1::FlushLog()
{
    if (m_logFlushTimer)
        m_logFlushTimer->stop();
    if (!Log)
        return;
    const QStringList waiting = Log->TakeWaiting();
    if (waiting.isEmpty())
        return;
    QString text = waiting.join(QLatin1Char('\n'));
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
    if (!Log)
        return;
    Log->ClearFailure();
    if (CheckBoxEnableLog->isChecked())
        Log->SaveLogFile(LogFolder() + QStringLiteral("mrgt_log.txt"));
}
