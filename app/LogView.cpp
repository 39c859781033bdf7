#include "app/Unit1.h"

#include "app/LogMemo.h"
#include "core/ProgramPaths.h"
#include "log/LineListModel.h"
#include "platform/TickCount.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QProgressBar>
#include <QTimer>

// The activity log on screen and in the log file. Every line goes at once, timestamped,
// into the log's LogLines; the screen catches up on a short clock: MemoLog receives the
// lines gathered since its last update in one insertion, the progress bar the count of
// files examined. Appending and repainting line by line would make the log, not the
// removal, the slow part of a run. On the same clock, ten times a second during a run,
// LogLines are appended to the log file, so that a run that is killed leaves the record of
// all but its last moment.

namespace {

// How often MemoLog and the progress bar catch up during a run: ten times a second is
// smooth to the eye, and each catch-up repaints them (about 1 ms).
constexpr quint64 ScreenPeriodMs = 100;
// How often a run appends what it has logged to the log file: a run killed at any moment
// leaves all its lines but the last tenth of a second's.
constexpr quint64 LogSavePeriodMs = 100;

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
}

void TForm1::FlushLog()
{
    if (m_logFlushTimer)
        m_logFlushTimer->stop();
    if (!Log)
        return;
    const QByteArrayList waiting = Log->TakeWaiting();
    if (!waiting.isEmpty())
        MemoLog->Model()->Append(waiting);
}

void TForm1::CatchUp()
{
    const quint64 now = GetTickCount64();
    if (now >= m_nextScreenUpdate) {
        m_nextScreenUpdate = now + ScreenPeriodMs;
        FlushLog();
        if (IsProcessing)
            ShowProgress();
    }
    if (IsProcessing && now >= m_nextLogSave) {
        // A failed save keeps its lines for the next one; the run's last save, before the
        // completion box, tells whether any are left unwritten.
        m_nextLogSave = now + LogSavePeriodMs;
        SaveLogFile();
    }
}

void TForm1::SaveLogFile()
{
    if (!Log)
        return;
    Log->ClearFailure();
    if (CheckBoxEnableLog->isChecked())
        Log->SaveLogFile(LogFilePath());
}
