/*
 * Turns one command line into a cleanup, an undo or a listing of the runs that can be undone, and
 * its outcome into text, one JSON object and an exit code. Run lends this object to a session as
 * its host and starts the chosen action; a cleanup and an undo then wait for the session to go
 * idle while the callbacks ask, print and fill the report. The callbacks return no exit code: they
 * set flags, and ExitCode weighs these once the action has returned. All text passes through Say
 * (normal output, silenced by --quiet and --json) or Tell (standard error, not silenced). A failed
 * write to standard output stops the session just as a stop signal does.
 */
#include "cli/CliHost.h"

#include "cli/JsonReport.h"
#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"
#include "engine/PreviewTotals.h"
#include "engine/Reports.h"
#include "engine/TrashUndo.h"
#include "engine/UndoHistory.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cerrno>

namespace {

// How often the progress line is redrawn, and how often a run appends what it has logged
// to the log file (as the window does, so that a killed run leaves its lines: all but the
// last tenth of a second's).
constexpr qint64 ProgressPeriodMs = 200;
constexpr qint64 LogSavePeriodMs = 100;
// Problems listed after the counts (all the session keeps with --verbose).
constexpr int ProblemsShown = 10;

QString Number(qint64 value)
{
    return CountText(value);
}

// When a run began, in local time.
QString When(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The paths as ShowName makes them readable. They are meant for text and JSON; code that opens a
// file needs the original bytes.
QStringList Shown(const QList<QByteArray>& paths)
{
    QStringList shown;
    for (const QByteArray& path : paths)
        shown.append(ShowName(path));
    return shown;
}

// The reason as a fixed word for the JSON report, apart from the sentences of RefusalText, so that
// a script can compare it. A new Refusal value needs its own word here.
QString RefusalName(Refusal why)
{
    switch (why) {
    case Refusal::Missing: return QStringLiteral("missing");
    case Refusal::NotAFolder: return QStringLiteral("not-a-folder");
    case Refusal::RefusedTarget: return QStringLiteral("refused-target");
    case Refusal::CannotOpen: return QStringLiteral("cannot-be-opened");
    }
    // Reached only by a value that has no case above; the report then carries an empty reason.
    return QString();
}

} // namespace

CliHost::CliHost(const CliOptions& options, const StoredSettings& settings)
    : m_options(options)
{
    // What the command line gives wins over the stored setting. An empty keep list given there is
    // still a value, so it replaces the stored one instead of falling back to it.
    m_runOptions.keepListText = options.keep.value_or(settings.excludeExtensions);
    // Sizes on the command line switch the rule on and bring both measures along. Without them the
    // switch and both measures come from the settings together, so a width from one source never
    // meets a height from the other.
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
    m_runOptions.trashRecordFolder = TrashRecordFolder();
    // The option can only turn the log off: a log disabled in the settings stays disabled.
    m_logEnabled = !options.noLog && settings.enableLog;
    m_runOptions.listFiles = options.list;
}

CliHost::~CliHost() = default;

int CliHost::Run()
{
    Console::WatchStopSignals();
    Console::IgnoreBrokenPipe(); // a broken pipe is a write error, seen and told
    m_clock.start();
    CleanupSession session(*this);
    // Points to a local of this function, so it is set for the time of the action only. Code that
    // may run outside that time, such as OutputFailed, tests it for null first.
    m_session = &session;
    // The run clock starts with the work itself, so the seconds told at the end leave out the
    // preview and the wait for an answer. The first progress line is due one period later: work
    // that starts at 1500 ms draws nothing before 1700 ms, and a very short run draws nothing at
    // all.
    QObject::connect(&session, &CleanupSession::phaseChanged, &session, [this](CleanupSession::Phase phase) {
        if (phase == CleanupSession::Phase::Running || phase == CleanupSession::Phase::Undoing) {
            m_runClock.start();
            m_nextProgress = m_clock.elapsed() + ProgressPeriodMs;
            // The line is redrawn with control sequences, which would only litter a file or a
            // pipe.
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
    // These are the merged options, not the bare command line, and they go in before the action
    // starts, so the report holds them however the action ends.
    m_report.insert(QStringLiteral("options"),
                    QJsonObject{{QStringLiteral("keep"), m_runOptions.keepListText},
                                {QStringLiteral("mode"), m_runOptions.useTrash ? QStringLiteral("trash")
                                                                                : QStringLiteral("permanent")},
                                {QStringLiteral("smallImages"), smallImages},
                                {QStringLiteral("dryRun"), m_options.dryRun},
                                {QStringLiteral("logFile"), m_logEnabled ? QJsonValue(QDir::toNativeSeparators(LogFilePath()))
                                                                          : QJsonValue(QJsonValue::Null)}});
    // The action is an argument and so runs to its end first; ExitCode then reads the flags that
    // the callbacks set on the way.
    const int code = ExitCode(m_options.action == CliOptions::Action::Undo      ? Undo()
                                  : m_options.action == CliOptions::Action::History ? History()
                                                                                    : Clean());
    // From here on a failed write has no session to stop; the JSON below is still to be written.
    m_session = nullptr;
    ClearProgress();
    if (m_options.json) {
        if (m_options.list && m_options.action == CliOptions::Action::Clean)
            m_report.insert(QStringLiteral("files"), m_files);
        // The code is settled before the object is written, so a failure of that very write can
        // show in the exit code of the process but not in this field.
        m_report.insert(QStringLiteral("exitCode"), code);
        const QByteArray json = QJsonDocument(m_report).toJson(QJsonDocument::Indented);
        // Written directly and not through Write, which would pass the text through ShowText. The
        // flush belongs to the test because buffered bytes may fail only there. After an earlier
        // failure nothing more is sent to standard output.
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
    // The shell's convention for a process ended by a signal: SIGINT is 2, which gives 130.
    if (const int signal = Console::StopSignal())
        return 128 + signal;
    if (m_outputFailed)
        return ExitProblems;
    // A refusal reaches this point in two ways: as a flag set by a callback during a cleanup, or
    // as the code that Undo returns.
    if (m_refused || m_notConfirmed || code == ExitRefused)
        return ExitRefused;
    return m_problems ? ExitProblems : code;
}

int CliHost::Clean()
{
    m_report.insert(QStringLiteral("action"), QStringLiteral("clean"));
    // The keys get their empty values first, so a reader finds them even when no callback comes to
    // fill them. Refused needs the array to be there to add to it.
    m_report.insert(QStringLiteral("refused"), QJsonArray());
    m_report.insert(QStringLiteral("preview"), QJsonValue::Null);
    m_report.insert(QStringLiteral("result"), QJsonValue::Null);
    m_session->Enqueue(m_options.folders, Origin::CommandLine);
    // The callbacks have done their work when this returns; m_confirmed has no meaning before.
    m_session->WaitUntilIdle();
    m_report.insert(QStringLiteral("confirmed"), m_confirmed);
    // Not a claim of success: refusals, a missing confirmation and problems are in the flags, and
    // ExitCode puts them above this value.
    return ExitDone;
}

int CliHost::History()
{
    m_report.insert(QStringLiteral("action"), QStringLiteral("history"));
    QStringList problems;
    // Records that cannot be read end up in problems and do not hide the others: the readable runs
    // are still listed, and the exit code tells of the rest.
    const QList<RecordedRun> runs = UndoHistory::Undoable(TrashRecordFolder(), TrashRecordFilePath(), &problems);
    for (const QString& problem : std::as_const(problems))
        Tell(LoadStr(sUndoRecordUnreadable) + problem);
    QJsonArray list;
    if (runs.isEmpty())
        Say(LoadStr(sUndoNothing));
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const RecordedRun& run = runs.at(i);
        // One arg call with all the texts, not a chain of calls: a chain would search the text
        // already filled in, and a folder named "%1" would be taken for a place to fill.
        QString line = LoadStr(sCliHistoryLine)
                           .arg(QString::number(i + 1), When(run.started), Number(run.files),
                                Shown(run.chosen).join(QStringLiteral(", ")), run.id);
        if (!run.ended)
            line += LoadStr(sCliInterrupted);
        if (run.inUse)
            line += LoadStr(sCliInUse);
        Say(line);
        list.append(QJsonObject{{QStringLiteral("number"), int(i + 1)},
                                {QStringLiteral("id"), run.id},
                                {QStringLiteral("started"), QDateTime::fromMSecsSinceEpoch(run.started).toString(Qt::ISODateWithMs)},
                                {QStringLiteral("folders"), QJsonArray::fromStringList(Shown(run.chosen))},
                                {QStringLiteral("files"), run.files},
                                {QStringLiteral("removedFolders"), run.folders},
                                {QStringLiteral("interrupted"), !run.ended},
                                {QStringLiteral("inUse"), run.inUse},
                                {QStringLiteral("record"), run.path}});
    }
    m_report.insert(QStringLiteral("runs"), list);
    if (!problems.isEmpty()) {
        m_report.insert(QStringLiteral("error"), problems.join(QLatin1Char('\n')));
        return ExitProblems;
    }
    return ExitDone;
}

int CliHost::Undo()
{
    m_report.insert(QStringLiteral("action"), QStringLiteral("undo"));
    // Stays null when the undo is refused or fails before it starts; the other ways out replace
    // it.
    m_report.insert(QStringLiteral("undo"), QJsonValue::Null);
    QStringList problems;
    // Without a run named on the command line the last one is taken. Only that search fills
    // problems, so a named run that is not found goes to the "no such run" branch below.
    const std::optional<RecordedRun> run = m_options.run.isEmpty()
        ? UndoHistory::Last(TrashRecordFolder(), TrashRecordFilePath(), &problems)
        : UndoHistory::Find(TrashRecordFolder(), TrashRecordFilePath(), m_options.run);
    if (!run) {
        if (!problems.isEmpty()) {
            // A record that cannot be read is never passed over in silence.
            const QString text = LoadStr(sUndoRecordUnreadable) + problems.join(QLatin1Char('\n'));
            m_report.insert(QStringLiteral("error"), text);
            Tell(text);
            return ExitProblems;
        }
        if (!m_options.run.isEmpty()) {
            const QString text = LoadStr(sCliNoSuchRun).arg(m_options.run);
            m_report.insert(QStringLiteral("error"), text);
            Tell(text);
            return ExitProblems;
        }
        // Nothing to undo is a success with a report of zeros, unlike a named run that does not
        // exist.
        Say(LoadStr(sUndoNothing));
        m_report.insert(QStringLiteral("undo"), JsonReport::Undo({}, 0));
        return ExitDone;
    }
    // Kept for UndoCompleted, which must name the record if it could not be marked as spent but is
    // not handed its path.
    m_record = run->path;
    // On the heap because the session takes it over further down. The reference is good only until
    // that move.
    auto loaded = std::make_unique<TrashUndo>(run->path);
    TrashUndo& undo = *loaded;
    QString reason;
    if (!undo.Load(reason)) {
        // A record in use is a refusal, since the same command may work later; a record that
        // cannot be read is a problem.
        const QString text = undo.InUse() ? LoadStr(sUndoInUse) + run->path
                                          : LoadStr(sUndoRecordUnreadable) + run->path + QStringLiteral(" (") + reason
                + QLatin1Char(')');
        m_report.insert(QStringLiteral("error"), text);
        Tell(text);
        return undo.InUse() ? ExitRefused : ExitProblems;
    }
    const QString which = LoadStr(sUndoRunLine).arg(When(run->started), Shown(run->chosen).join(QStringLiteral(", ")));
    // Both counts must be zero. A record with no files but with folders still has something to put
    // back, so it goes on.
    if (undo.Count() == 0 && undo.Folders() == 0) {
        Say(LoadStr(sUndoNothing));
        m_report.insert(QStringLiteral("undo"), JsonReport::Undo({}, 0));
        return ExitDone;
    }
    // Leaves before the question and before the session gets the record, so a dry run needs no
    // terminal and restores nothing.
    if (m_options.dryRun) {
        Say(which);
        Say(LoadStr(sCliUndoCount).arg(Number(undo.Count())));
        m_report.insert(QStringLiteral("undo"), JsonReport::Undo({}, undo.Count()));
        return ExitDone;
    }
    if (!m_options.yes && !Ask(which + QLatin1Char('\n') + LoadStr(sUndoQuestion).arg(Number(undo.Count()))))
        return ExitRefused;
    // Taken now: after the move the undo belongs to the session and may not be asked any more.
    const int recorded = undo.Count();
    m_session->Undo(std::move(loaded));
    m_session->WaitUntilIdle();
    // UndoCompleted has stored its counters here with 0 as the recorded number; the true number
    // and the path are added to them. If the undo failed before that, the value is still null,
    // toObject gives an empty object, and the report holds just these two fields.
    QJsonObject report = m_report.value(QStringLiteral("undo")).toObject();
    report.insert(QStringLiteral("recorded"), recorded);
    report.insert(QStringLiteral("record"), run->path);
    m_report.insert(QStringLiteral("undo"), report);
    return ExitDone;
}

// In the window's words, on standard error.
void CliHost::Refused(const QList<RefusedPath>& paths, bool folderRemains)
{
    // Affects the exit code alone. Folders that were accepted can still be cleaned, and the
    // program then ends with the code for a refusal all the same.
    m_refused = true;
    Tell(RefusalText(paths, folderRemains));
    // toArray gives a copy, so the array is read, extended and put back below. Entries from an
    // earlier call are kept.
    QJsonArray refused = m_report.value(QStringLiteral("refused")).toArray();
    for (const RefusedPath& path : paths) {
        QJsonObject entry{{QStringLiteral("path"), ShowName(path.path)}, {QStringLiteral("reason"), RefusalName(path.why)}};
        // The system's error is added for this reason only; the other reasons say it all by
        // themselves.
        if (path.why == Refusal::CannotOpen)
            entry.insert(QStringLiteral("error"), FileSystem::ErrorText(path.error));
        refused.append(entry);
    }
    m_report.insert(QStringLiteral("refused"), refused);
}

// The preview in the confirmation's words; then, unless this is a dry run, the run goes
// ahead when there is nothing to ask about, when --yes was given, or when the terminal's
// user says yes. Without a terminal nothing is done.
bool CliHost::Confirm(const RunOptions& options, const Previews& previews)
{
    // Stored before the first way out, so the report shows the preview of a dry run and of a run
    // that was declined as well.
    m_report.insert(QStringLiteral("preview"), JsonReport::Preview(previews));
    const QString preview = PreviewText(options, previews);
    Say(preview);
    // Here and after a dry run m_notConfirmed stays false: nobody was asked, so the exit code must
    // not speak of a missing confirmation.
    if (previews.isEmpty() || StopAsked())
        return false;
    if (m_options.dryRun) {
        Say(LoadStr(sCliDryRun));
        return false;
    }
    // Nothing would go: the run only logs that the folders were looked at.
    m_confirmed = PreviewTotals::Of(previews).Nothing() || m_options.yes || Ask(preview);
    // Set only once a real run has come as far as needing a yes; this is what turns a "no" into
    // the exit code for a refusal.
    m_notConfirmed = !m_confirmed;
    return m_confirmed;
}

// Asks y/N on the terminal; question is what the answer is about, told on standard error
// when the normal output does not show it.
bool CliHost::Ask(const QString& question)
{
    const bool questionShown = !m_options.quiet && !m_options.json;
    // It is the input that counts: the output may go to a pipe while somebody can still answer.
    // With no terminal the answer is no, and --yes is the way to run from a script.
    if (!Console::IsTerminal(Console::Stream::In)) {
        if (!questionShown)
            Tell(question);
        Tell(LoadStr(sCliNoTerminal));
        return false;
    }
    // A cleanup has already shown its preview through Say, so it is not repeated here. An undo
    // hands its question to this method alone, so it must be told in each case.
    if (!questionShown || m_options.action == CliOptions::Action::Undo)
        Tell(question);
    ClearProgress();
    // Not sent through Write, which would end the line: the answer is typed behind the prompt.
    // Standard output is flushed first so that the preview stands above the question.
    const QByteArray prompt = LoadStr(sCliPrompt).toUtf8();
    std::fflush(stdout);
    std::fwrite(prompt.constData(), 1, size_t(prompt.size()), stderr);
    std::fflush(stderr);
    QByteArray answer;
    // False when no line could be read, such as at the end of the input; that counts as a no.
    const bool read = Console::ReadLine(answer);
    if (!read)
        Tell(QString()); // the prompt's line ends
    // " YES " becomes "yes" and is accepted; an empty line or any other word is a no, so Enter
    // alone deletes nothing.
    const QByteArray word = answer.trimmed().toLower();
    if (read && (word == "y" || word == "yes"))
        return true;
    // After a stop signal the user knows why nothing happens, so the message is left out.
    if (Console::StopSignal() == 0)
        Say(LoadStr(sCliNotConfirmed));
    return false;
}

// Builds the text from general to detailed: the rules, the folders, where the files go, the totals
// and warnings, then the count for each extension. It changes nothing, and Confirm uses the one
// text both to show and to ask.
QString CliHost::PreviewText(const RunOptions& options, const Previews& previews) const
{
    QString text = LoadStr(sKeepListLabel) + options.keepListText;
    if (options.deleteSmallImages)
        text += QStringLiteral("\n") + LoadStr(sSmallImageNotice) + QStringLiteral("\n")
            + LoadStr(sCliSmallImages).arg(Number(options.minWidth), Number(options.minHeight));
    // With no folder there is nothing to add up, so the text ends after the rules.
    if (previews.isEmpty())
        return text + QStringLiteral("\n\n") + LoadStr(sPreviewNoFolder);

    QStringList folders;
    QStringList withoutTrash;
    for (const auto& [path, preview] : previews) {
        folders.append(ShowName(path));
        // noTrash holds the reason why the folder has no trash and is empty when it has one. The
        // names are gathered here and told after the totals.
        if (!preview.noTrash.isEmpty())
            withoutTrash.append(ShowName(path) + QStringLiteral(" (") + preview.noTrash + QLatin1Char(')'));
    }
    const PreviewTotals totals = PreviewTotals::Of(previews);
    text += QStringLiteral("\n\n") + folders.join(QLatin1Char('\n'));
    text += QStringLiteral("\n\n") + LoadStr(options.useTrash ? sPreviewToTrash : sPreviewPermanent);
    text += QLatin1Char('\n');
    text += totals.Nothing() ? LoadStr(sPreviewNothing)
                             : LoadStr(sPreviewTotals, totals.goes).arg(Number(totals.goes), SizeText(totals.bytes));
    const QString chosenGo = ChosenFoldersGo(previews);
    if (!chosenGo.isEmpty())
        text += QLatin1Char('\n') + chosenGo;
    if (!totals.valuableWarning.isEmpty())
        text += QLatin1Char('\n') + totals.valuableWarning;
    if (totals.placeholders > 0)
        text += QLatin1Char('\n') + LoadStr(sPreviewPlaceholders).arg(Number(totals.placeholders));
    if (!withoutTrash.isEmpty())
        text += QStringLiteral("\n\n") + LoadStr(sPreviewNoTrash) + QLatin1Char('\n') + withoutTrash.join(QLatin1Char('\n'));

    QStringList lines;
    for (const PreviewTotals::Extension& row : totals.byExtension)
        lines.append(QStringLiteral("  ")
                     + LoadStr(sDetailsExtension, row.files.count)
                           .arg(row.extension.isEmpty() ? LoadStr(sDetailsNoExtension) : QLatin1Char('.') + row.extension,
                                Number(row.files.count), SizeText(row.files.bytes)));
    // This line and the one for system entries appear only above zero; the counts of what stays
    // and of the folders are given even when they are 0.
    if (totals.smallImages > 0)
        lines.append(QStringLiteral("  ") + LoadStr(sDetailsSmallImages).arg(Number(totals.smallImages)));
    lines.append(LoadStr(sDetailsStay).arg(Number(totals.stays)));
    if (totals.systemEntries > 0)
        lines.append(QStringLiteral("  ") + LoadStr(sDetailsSystemEntries).arg(Number(totals.systemEntries)));
    lines.append(LoadStr(sDetailsFolders).arg(Number(totals.folders)));
    return text + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
}

void CliHost::Completed(const RunSummary& summary)
{
    // The clock has not started when the run never reached its working phase; the time is then
    // 0.0. Read first, so that the printing below is not counted: 2340 ms gives 2.34 here and
    // "2.3" in the text, with a point in every locale.
    const double seconds = m_runClock.isValid() ? m_runClock.elapsed() / 1000.0 : 0.0;
    QJsonObject result = JsonReport::Result(summary, seconds);
    ClearProgress();
    if (summary.stopped)
        Say(LoadStr(sStopped));
    Say(LoadStr(summary.trashRun ? sCliCountsTrash : sCliCounts)
            .arg(Number(summary.removed), Number(summary.failed), Number(summary.skipped), Number(summary.stayed),
                 QLocale(QLocale::English).toString(seconds, 'f', 1)));
    const QString chosenRemoved = ChosenFoldersRemoved(summary);
    if (!chosenRemoved.isEmpty())
        Say(chosenRemoved);
    if (!summary.problems.isEmpty()) {
        // The list may be shorter than problemCount, as the session keeps a limited number, so the
        // remainder is taken from the count: 25 problems with 10 shown end in "(+15)". With
        // --verbose the whole kept list is shown.
        const int shown = m_options.verbose ? int(summary.problems.size()) : qMin<int>(ProblemsShown, summary.problems.size());
        QStringList lines{LoadStr(sCliProblems)};
        for (const QString& problem : summary.problems.mid(0, shown))
            lines.append(QStringLiteral("  ") + problem);
        if (summary.problemCount > shown)
            lines.append(QStringLiteral("  … (+") + Number(summary.problemCount - shown) + QLatin1Char(')'));
        Tell(lines.join(QLatin1Char('\n')));
    }
    if (!summary.recordError.isEmpty())
        Tell(LoadStr(sRecordNotWritten) + summary.recordError);
    // The summary decides whether this was a problem, not the texts printed above.
    if (!summary.Clean())
        m_problems = true;
    result.insert(QStringLiteral("logError"), QJsonValue::Null);
    // The log keeps its failure until the next SaveLogFile clears it, so this speaks of the latest
    // save.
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
    // Told, but by itself no problem: files that were left do not change the exit code, while
    // failed ones do.
    if (counters.left > 0)
        Tell(LoadStr(sUndoLeft).arg(Number(counters.left)));
    if (!counters.recordFailure.isEmpty()) {
        Tell(LoadStr(sUndoRecordNotSpent) + m_record + QStringLiteral(" (") + counters.recordFailure + QLatin1Char(')'));
        m_problems = true;
    }
    // The 0 is a placeholder for the number of recorded files, which Undo fills in once the
    // session is idle.
    m_report.insert(QStringLiteral("undo"), JsonReport::Undo(counters, 0));
    LogFailureTold();
}

// A record that could not be written is never lost without a word.
void CliHost::LogFailureTold()
{
    // An empty path means that the latest save went well or that the log is off.
    if (m_log.FailedPath().isEmpty())
        return;
    Tell(LoadStr(sLogWriteFailed) + m_log.FailedPath() + QStringLiteral(" (") + m_log.FailureReason() + QLatin1Char(')'));
    m_problems = true;
}

// Takes the place of a completion: the error goes into the report, and the fields that Completed
// or UndoCompleted would have filled keep the values they had.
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
    // With --json or --list standard output belongs to the object or the list, so the log lines
    // move to standard error. --quiet wins over --verbose.
    if (m_options.verbose && !m_options.quiet)
        Write(m_options.json || m_options.list ? stderr : stdout, text);
}

// --list: the files that would go in a dry run (the preview's), else those that went. The
// list has standard output to itself; -0 gives each name's bytes as they are, for xargs -0.
void CliHost::FileListed(const QByteArray& path, const QString& shown)
{
    // A file can be reported by the preview and again by the run. A dry run takes the first report
    // and a real run the second, so the two conditions must be equal for a file to be listed.
    const bool previewing = m_session && m_session->CurrentPhase() == CleanupSession::Phase::Previewing;
    if (previewing != m_options.dryRun)
        return;
    // Nothing is printed now: the names are gathered, and Run puts them into the object at the
    // end.
    if (m_options.json) {
        m_files.append(shown);
    } else if (m_options.null) {
        ClearProgress();
        // The bytes bypass Write, whose escaping and line end would alter the name. A NUL cannot
        // occur in a path, so names with line breaks stay whole.
        std::fwrite(path.constData(), 1, size_t(path.size()), stdout);
        std::fputc('\0', stdout);
    } else {
        Write(stdout, shown);
    }
}

void CliHost::SaveLogFile()
{
    // Forgets the previous failure first, so that FailedPath tells about this attempt alone. This
    // happens with the log turned off too.
    m_log.ClearFailure();
    if (m_logEnabled)
        m_log.SaveLogFile(LogFilePath());
}

// While the work runs: a stop signal becomes the session's stop (after the files at hand); the
// log file and the progress line catch up on their clocks.
// A stop signal reaches the workers at once, even while the output blocks the event loop.
bool CliHost::StopAsked() const
{
    // Reads just the signal and one atomic flag, so a worker may call it at any time. Relaxed
    // order is enough because the flag announces no other data.
    return Console::StopSignal() != 0 || m_outputFailed.load(std::memory_order_relaxed);
}

void CliHost::Pump()
{
    // Asks the session once, however often this is called while the signal stands. It comes before
    // the test of the phase so that a preview can be stopped as well.
    if (StopAsked() && !m_stopAsked) {
        m_stopAsked = true;
        m_session->RequestStop();
    }
    const CleanupSession::Phase phase = m_session->CurrentPhase();
    if (phase != CleanupSession::Phase::Running && phase != CleanupSession::Phase::Undoing)
        return;
    const qint64 now = m_clock.elapsed();
    // The next time counts from now and not from the time that was due: a call that comes late, at
    // 530 ms, sets 630 ms and does not set off a burst of saves to catch up.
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

// The window's progress text, over every folder of the run.
void CliHost::PrintProgress()
{
    const CleanupSession::Progress progress = m_session->CurrentProgress();
    // The return moves to the start of the line, and the sequence at the end erases what a longer
    // text before it left over. There is no line end, so the next one is drawn over it.
    const QByteArray line = (QStringLiteral("\r") + ProgressText(progress.done, progress.total, progress.elapsedMs)
                             + QStringLiteral("\x1b[K"))
                                .toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
    // Tells ClearProgress that there is a line to erase before other text is written.
    m_progressShown = true;
}

void CliHost::Say(const QString& text)
{
    if (m_options.quiet || m_options.json)
        return;
    // --list keeps standard output for the names, so the normal text gives way to standard error.
    Write(m_options.list ? stderr : stdout, text);
}

void CliHost::Tell(const QString& text)
{
    Write(stderr, text);
}

void CliHost::Write(FILE* stream, const QString& text)
{
    if (stream == stdout && m_outputFailed)
        return;
    // Both streams often share one terminal, so the progress line must go even when the text is
    // for standard output; otherwise the two would run together on one line.
    ClearProgress();
    // Names come escaped (ShowName); whatever else a text carries cannot drive the terminal.
    const QByteArray bytes = ShowText(text).toUtf8() + '\n';
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size());
    // Flushed after each text, so a closed pipe is noticed at once and the two streams keep their
    // order. A failure of standard error is passed over: there is nowhere left to tell it, and
    // OutputFailed itself writes there.
    if ((std::fflush(stream) != 0 || !written) && stream == stdout)
        OutputFailed(errno);
}

void CliHost::OutputFailed(int error)
{
    // The exchange lets the first failure alone through, so the message appears once. The flag is
    // up before anything is told, and from then on Write skips standard output.
    if (m_outputFailed.exchange(true))
        return;
    Tell(LoadStr(sCliWriteError).arg(FileSystem::ErrorText(error)));
    // The workers see it at their next file (StopAsked); the session stops as for Ctrl+C.
    if (m_session)
        m_session->RequestStop();
}

void CliHost::ClearProgress()
{
    // Keeps control sequences out of a standard error that never had a progress line, such as a
    // file, and makes the call cheap enough for Write to use it each time.
    if (!m_progressShown)
        return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    m_progressShown = false;
}
