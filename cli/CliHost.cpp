#include "cli/CliHost.h"

#include "cli/JsonReport.h"
#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"
#include "engine/PreviewTotals.h"
#include "engine/TrashUndo.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cerrno>

namespace {

// How often the progress line is redrawn, and how often a run appends what it has logged
// to the log file (as the window does, so that a killed run leaves its record).
constexpr qint64 ProgressPeriodMs = 200;
constexpr qint64 LogSavePeriodMs = 2000;
// Problems listed after the counts (all the session keeps with --verbose).
constexpr int ProblemsShown = 10;

QString Number(qint64 value)
{
    return QLocale(QLocale::English).toString(value);
}

QString Size(qint64 bytes)
{
    return QLocale(QLocale::English).formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString Duration(qint64 seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString RefusalName(Refusal why)
{
    switch (why) {
    case Refusal::Missing: return QStringLiteral("missing");
    case Refusal::NotAFolder: return QStringLiteral("not-a-folder");
    case Refusal::RefusedTarget: return QStringLiteral("refused-target");
    case Refusal::CannotOpen: return QStringLiteral("cannot-be-opened");
    }
    return QString();
}

} // namespace

CliHost::CliHost(const CliOptions& options, const StoredSettings& settings)
    : m_options(options)
{
    m_runOptions.keepListText = options.keep.value_or(settings.excludeExtensions);
    if (options.smallImages) {
        m_runOptions.deleteSmallImages = true;
        m_runOptions.minWidth = options.smallImages->first;
        m_runOptions.minHeight = options.smallImages->second;
    } else {
        m_runOptions.deleteSmallImages = settings.deleteSmallImage;
        m_runOptions.minWidth = StrToIntDef(settings.width, 0);
        m_runOptions.minHeight = StrToIntDef(settings.height, 0);
    }
    m_runOptions.useTrash = options.useTrash.value_or(settings.useRecycleBin);
    m_runOptions.protectedFolders = ProgramOwnFolders();
    m_runOptions.trashRecordPath = TrashRecordFilePath();
    m_logEnabled = !options.noLog && settings.enableLog;
}

CliHost::~CliHost() = default;

int CliHost::Run()
{
    Console::WatchStopSignals();
    Console::IgnoreBrokenPipe(); // a broken pipe is a write error, seen and told
    m_clock.start();
    CleanupSession session(*this);
    m_session = &session;
    QObject::connect(&session, &CleanupSession::progressStarted, &session, [this](int total) {
        m_doneBefore += m_folderTotal;
        m_folderTotal = total;
    });
    QObject::connect(&session, &CleanupSession::phaseChanged, &session, [this](CleanupSession::Phase phase) {
        if (phase == CleanupSession::Phase::Running || phase == CleanupSession::Phase::Undoing) {
            m_runClock.start();
            m_nextProgress = m_clock.elapsed() + ProgressPeriodMs; // a rate needs some files first
            m_doneBefore = 0;
            m_folderTotal = 0;
            m_progressOn = !m_options.quiet && Console::IsTerminal(Console::Stream::Err);
        } else {
            m_progressOn = false;
            ClearProgress();
        }
    });

    const QJsonValue smallImages = m_runOptions.deleteSmallImages
        ? QJsonValue(QJsonObject{{QStringLiteral("width"), m_runOptions.minWidth},
                                 {QStringLiteral("height"), m_runOptions.minHeight}})
        : QJsonValue(QJsonValue::Null);
    m_report.insert(QStringLiteral("options"),
                    QJsonObject{{QStringLiteral("keep"), m_runOptions.keepListText},
                                {QStringLiteral("mode"), m_runOptions.useTrash ? QStringLiteral("trash")
                                                                                : QStringLiteral("permanent")},
                                {QStringLiteral("smallImages"), smallImages},
                                {QStringLiteral("dryRun"), m_options.dryRun},
                                {QStringLiteral("logFile"), m_logEnabled ? QJsonValue(LogFilePath())
                                                                          : QJsonValue(QJsonValue::Null)}});
    const int code = ExitCode(m_options.action == CliOptions::Action::Undo ? Undo() : Clean());
    m_session = nullptr;
    ClearProgress();
    if (m_options.json) {
        m_report.insert(QStringLiteral("exitCode"), code);
        const QByteArray json = QJsonDocument(m_report).toJson(QJsonDocument::Indented);
        if (!m_outputFailed
            && (std::fwrite(json.constData(), 1, size_t(json.size()), stdout) != size_t(json.size())
                || std::fflush(stdout) != 0))
            OutputFailed(errno);
    }
    // The object did not reach its reader: never a success.
    return m_outputFailed && code == ExitDone ? ExitProblems : code;
}

// A stop signal outweighs everything; then standard output that could not be written;
// then a refusal (a folder refused, no confirmation); then problems.
int CliHost::ExitCode(int code) const
{
    if (const int signal = Console::StopSignal())
        return 128 + signal;
    if (m_outputFailed)
        return ExitProblems;
    if (m_refused || m_notConfirmed || code == ExitRefused)
        return ExitRefused;
    return m_problems ? ExitProblems : code;
}

int CliHost::Clean()
{
    m_report.insert(QStringLiteral("action"), QStringLiteral("clean"));
    m_report.insert(QStringLiteral("refused"), QJsonArray());
    m_report.insert(QStringLiteral("preview"), QJsonValue::Null);
    m_report.insert(QStringLiteral("result"), QJsonValue::Null);
    m_session->Enqueue(m_options.folders, Origin::CommandLine);
    m_session->WaitUntilIdle();
    m_report.insert(QStringLiteral("confirmed"), m_confirmed);
    return ExitDone;
}

int CliHost::Undo()
{
    m_report.insert(QStringLiteral("action"), QStringLiteral("undo"));
    m_report.insert(QStringLiteral("undo"), QJsonValue::Null);
    const QString record = TrashRecordFilePath();
    auto loaded = std::make_unique<TrashUndo>(record);
    TrashUndo& undo = *loaded;
    QString reason;
    if (!undo.Load(reason)) {
        const QString text = LoadStr(sUndoRecordUnreadable) + record + QStringLiteral(" (") + reason + QLatin1Char(')');
        m_report.insert(QStringLiteral("error"), text);
        Tell(text);
        return ExitProblems;
    }
    if (undo.Count() == 0) {
        Say(LoadStr(sUndoNothing));
        m_report.insert(QStringLiteral("undo"), JsonReport::Undo({}, 0));
        return ExitDone;
    }
    if (m_options.dryRun) {
        Say(LoadStr(sCliUndoCount).arg(Number(undo.Count())));
        m_report.insert(QStringLiteral("undo"), JsonReport::Undo({}, undo.Count()));
        return ExitDone;
    }
    if (!m_options.yes && !Ask(LoadStr(sUndoQuestion).arg(Number(undo.Count()))))
        return ExitRefused;
    m_total = undo.Count();
    const int recorded = undo.Count();
    m_session->Undo(std::move(loaded));
    m_session->WaitUntilIdle();
    QJsonObject report = m_report.value(QStringLiteral("undo")).toObject();
    report.insert(QStringLiteral("recorded"), recorded);
    m_report.insert(QStringLiteral("undo"), report);
    return ExitDone;
}

void CliHost::Refused(const QList<RefusedPath>& paths)
{
    m_refused = true;
    QJsonArray refused = m_report.value(QStringLiteral("refused")).toArray();
    for (const RefusedPath& path : paths) {
        const QString shown = ShowName(path.path);
        QJsonObject entry{{QStringLiteral("path"), shown}, {QStringLiteral("reason"), RefusalName(path.why)}};
        switch (path.why) {
        case Refusal::Missing: Tell(LoadStr(sCliMissing).arg(shown)); break;
        case Refusal::NotAFolder: Tell(LoadStr(sCliNotAFolder).arg(shown)); break;
        case Refusal::RefusedTarget: Tell(LoadStr(sRefusedTarget).arg(shown)); break;
        case Refusal::CannotOpen:
            Tell(LoadStr(sCliCannotOpen).arg(shown, FileSystem::ErrorText(path.error)));
            entry.insert(QStringLiteral("error"), FileSystem::ErrorText(path.error));
            break;
        }
        refused.append(entry);
    }
    m_report.insert(QStringLiteral("refused"), refused);
}

// The preview in the confirmation's words; then, unless this is a dry run, the run goes
// ahead when there is nothing to ask about, when --yes was given, or when the terminal's
// user says yes. Without a terminal nothing is done.
bool CliHost::Confirm(const RunOptions& options, const Previews& previews)
{
    m_report.insert(QStringLiteral("preview"), JsonReport::Preview(previews));
    m_total = 0;
    for (const auto& entry : previews)
        m_total += entry.second.files;
    const QString preview = PreviewText(options, previews);
    Say(preview);
    if (previews.isEmpty() || StopAsked())
        return false;
    if (m_options.dryRun) {
        Say(LoadStr(sCliDryRun));
        return false;
    }
    // Nothing would go: the run only logs that the folders were looked at.
    m_confirmed = PreviewTotals::Of(previews).Nothing() || m_options.yes || Ask(preview);
    m_notConfirmed = !m_confirmed;
    return m_confirmed;
}

// Asks y/N on the terminal; question is what the answer is about, told on standard error
// when the normal output does not show it.
bool CliHost::Ask(const QString& question)
{
    const bool questionShown = !m_options.quiet && !m_options.json;
    if (!Console::IsTerminal(Console::Stream::In)) {
        if (!questionShown)
            Tell(question);
        Tell(LoadStr(sCliNoTerminal));
        return false;
    }
    if (!questionShown || m_options.action == CliOptions::Action::Undo)
        Tell(question);
    ClearProgress();
    const QByteArray prompt = LoadStr(sCliPrompt).toUtf8();
    std::fflush(stdout);
    std::fwrite(prompt.constData(), 1, size_t(prompt.size()), stderr);
    std::fflush(stderr);
    QByteArray answer;
    const bool read = Console::ReadLine(answer);
    if (!read)
        Tell(QString()); // the prompt's line ends
    const QByteArray word = answer.trimmed().toLower();
    if (read && (word == "y" || word == "yes"))
        return true;
    if (Console::StopSignal() == 0)
        Say(LoadStr(sCliNotConfirmed));
    return false;
}

QString CliHost::PreviewText(const RunOptions& options, const Previews& previews) const
{
    QString text = LoadStr(sKeepListLabel) + options.keepListText;
    if (options.deleteSmallImages)
        text += QStringLiteral("\n") + LoadStr(sSmallImageNotice) + QStringLiteral("\n")
            + LoadStr(sCliSmallImages).arg(Number(options.minWidth), Number(options.minHeight));
    if (previews.isEmpty())
        return text + QStringLiteral("\n\n") + LoadStr(sPreviewNoFolder);

    QStringList folders;
    QStringList withoutTrash;
    for (const auto& [path, preview] : previews) {
        folders.append(ShowName(path));
        if (!preview.noTrash.isEmpty())
            withoutTrash.append(ShowName(path) + QStringLiteral(" (") + preview.noTrash + QLatin1Char(')'));
    }
    const PreviewTotals totals = PreviewTotals::Of(previews);
    text += QStringLiteral("\n\n") + folders.join(QLatin1Char('\n'));
    text += QStringLiteral("\n\n") + LoadStr(options.useTrash ? sPreviewToTrash : sPreviewPermanent);
    text += QLatin1Char('\n');
    text += totals.Nothing() ? LoadStr(sPreviewNothing)
                             : LoadStr(sPreviewTotals, totals.goes).arg(Number(totals.goes), Size(totals.bytes));
    if (!totals.valuableWarning.isEmpty())
        text += QLatin1Char('\n') + totals.valuableWarning;
    if (!withoutTrash.isEmpty())
        text += QStringLiteral("\n\n") + LoadStr(sPreviewNoTrash) + QLatin1Char('\n') + withoutTrash.join(QLatin1Char('\n'));

    QStringList lines;
    for (const PreviewTotals::Extension& row : totals.byExtension)
        lines.append(QStringLiteral("  ")
                     + LoadStr(sDetailsExtension, row.files.count)
                           .arg(row.extension.isEmpty() ? LoadStr(sDetailsNoExtension) : QLatin1Char('.') + row.extension,
                                Number(row.files.count), Size(row.files.bytes)));
    if (totals.smallImages > 0)
        lines.append(QStringLiteral("  ") + LoadStr(sDetailsSmallImages).arg(Number(totals.smallImages)));
    lines.append(LoadStr(sDetailsStay).arg(Number(totals.stays)));
    lines.append(LoadStr(sDetailsFolders).arg(Number(totals.folders)));
    return text + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
}

void CliHost::Completed(const RunSummary& summary)
{
    const double seconds = m_runClock.isValid() ? m_runClock.elapsed() / 1000.0 : 0.0;
    QJsonObject result = JsonReport::Result(summary, seconds);
    ClearProgress();
    if (summary.stopped)
        Say(LoadStr(sStopped));
    Say(LoadStr(sCliCounts)
            .arg(Number(summary.removed), Number(summary.failed), Number(summary.skipped), Number(summary.stayed),
                 QLocale(QLocale::English).toString(seconds, 'f', 1)));
    if (!summary.problems.isEmpty()) {
        const int shown = m_options.verbose ? int(summary.problems.size()) : qMin<int>(ProblemsShown, summary.problems.size());
        QStringList lines{LoadStr(sCliProblems)};
        for (const QString& problem : summary.problems.mid(0, shown))
            lines.append(QStringLiteral("  ") + problem);
        if (summary.problemCount > shown)
            lines.append(QStringLiteral("  … (+") + Number(summary.problemCount - shown) + QLatin1Char(')'));
        Tell(lines.join(QLatin1Char('\n')));
    }
    if (!summary.Clean())
        m_problems = true;
    result.insert(QStringLiteral("logError"), QJsonValue::Null);
    if (!m_log.FailedPath().isEmpty())
        result.insert(QStringLiteral("logError"), m_log.FailedPath() + QStringLiteral(": ") + m_log.FailureReason());
    m_report.insert(QStringLiteral("result"), result);
    LogFailureTold();
}

void CliHost::UndoCompleted(const UndoCounters& counters)
{
    ClearProgress();
    Say(LoadStr(sUndoDone).arg(Number(counters.restored)));
    if (counters.stopped)
        Say(LoadStr(sStopped));
    if (counters.failed > 0) {
        QStringList lines{LoadStr(sUndoFailed).arg(Number(counters.failed))};
        const int shown = m_options.verbose ? int(counters.failures.size()) : qMin<int>(ProblemsShown, counters.failures.size());
        for (const UndoFailure& failure : counters.failures.mid(0, shown))
            lines.append(QStringLiteral("  ") + ShowName(failure.path) + QStringLiteral(" (") + UndoReason(failure) + QLatin1Char(')'));
        if (counters.failed > shown)
            lines.append(QStringLiteral("  … (+") + Number(counters.failed - shown) + QLatin1Char(')'));
        Tell(lines.join(QLatin1Char('\n')));
        m_problems = true;
    }
    if (!counters.recordFailure.isEmpty()) {
        Tell(LoadStr(sUndoRecordNotSpent) + TrashRecordFilePath() + QStringLiteral(" (") + counters.recordFailure
             + QLatin1Char(')'));
        m_problems = true;
    }
    m_report.insert(QStringLiteral("undo"), JsonReport::Undo(counters, 0));
    LogFailureTold();
}

// A record that could not be written is never lost without a word.
void CliHost::LogFailureTold()
{
    if (m_log.FailedPath().isEmpty())
        return;
    Tell(LoadStr(sLogWriteFailed) + m_log.FailedPath() + QStringLiteral(" (") + m_log.FailureReason() + QLatin1Char(')'));
    m_problems = true;
}

void CliHost::Failed(const QString& error)
{
    ClearProgress();
    Tell(LoadStr(sCliError).arg(error));
    m_report.insert(QStringLiteral("error"), error);
    m_problems = true;
    LogFailureTold();
}

void CliHost::AddLog(const QString& text)
{
    m_log.Add(text);
    m_log.TakeWaiting(); // no screen waits for them
    if (m_options.verbose && !m_options.quiet)
        Write(m_options.json ? stderr : stdout, text);
}

void CliHost::SaveLogFile()
{
    m_log.ClearFailure();
    if (m_logEnabled)
        m_log.SaveLogFile(LogFilePath());
}

// While the work runs: a stop signal becomes the session's stop (after the files at hand); the
// log file and the progress line catch up on their clocks.
// A stop signal reaches the workers at once, even while the output blocks the event loop.
bool CliHost::StopAsked() const
{
    return Console::StopSignal() != 0 || m_outputFailed.load(std::memory_order_relaxed);
}

void CliHost::Pump()
{
    if (StopAsked() && !m_stopAsked) {
        m_stopAsked = true;
        m_session->RequestStop();
    }
    const CleanupSession::Phase phase = m_session->CurrentPhase();
    if (phase != CleanupSession::Phase::Running && phase != CleanupSession::Phase::Undoing)
        return;
    const qint64 now = m_clock.elapsed();
    if (now >= m_nextLogSave) {
        // A failed save keeps its lines for the next; the last save tells whether any are left.
        m_nextLogSave = now + LogSavePeriodMs;
        SaveLogFile();
    }
    if (m_progressOn && now >= m_nextProgress) {
        m_nextProgress = now + ProgressPeriodMs;
        PrintProgress();
    }
}

void CliHost::PrintProgress()
{
    const int done = m_doneBefore + m_session->FilesExamined();
    const double seconds = m_runClock.elapsed() / 1000.0;
    const double rate = seconds > 0 ? done / seconds : 0;
    const QString left = rate > 0 ? Duration(qint64((qMax(0, m_total - done)) / rate)) : QStringLiteral("-");
    const QByteArray line = (QStringLiteral("\r") + LoadStr(sCliProgress).arg(Number(done), Number(m_total),
                                                                               Number(qRound64(rate)), left)
                             + QStringLiteral("\x1b[K"))
                                .toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    m_progressShown = true;
}

void CliHost::Say(const QString& text)
{
    if (m_options.quiet || m_options.json)
        return;
    Write(stdout, text);
}

void CliHost::Tell(const QString& text)
{
    Write(stderr, text);
}

void CliHost::Write(FILE* stream, const QString& text)
{
    if (stream == stdout && m_outputFailed)
        return;
    ClearProgress();
    // Names come escaped (ShowName); whatever else a text carries cannot drive the terminal.
    const QByteArray bytes = ShowText(text).toUtf8() + '\n';
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size());
    if ((std::fflush(stream) != 0 || !written) && stream == stdout)
        OutputFailed(errno);
}

void CliHost::OutputFailed(int error)
{
    if (m_outputFailed.exchange(true))
        return;
    Tell(LoadStr(sCliWriteError).arg(FileSystem::ErrorText(error)));
    // The workers see it at their next file (StopAsked); the session stops as for Ctrl+C.
    if (m_session)
        m_session->RequestStop();
}

void CliHost::ClearProgress()
{
    if (!m_progressShown)
        return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    m_progressShown = false;
}
