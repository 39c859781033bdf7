#include "engine/CleanupSession.h"

#include "core/Exception.h"
#include "core/TextFunctions.h"
#include "engine/TrashUndo.h"
#include "platform/FileSystem.h"

#include <QHash>
#include <QTimer>

#include <algorithm>
#include <set>

CleanupSession::CleanupSession(SessionHost& host, QObject* parent)
    : QObject(parent)
    , m_host(host)
{
    // Every folder given stays open until its cleanup ends: a drop of a thousand folders
    // must not find the descriptors used up (the common soft limit is 1,024).
    FileSystem::RaiseOpenFileLimit();
}

CleanupSession::~CleanupSession() = default;

void CleanupSession::Enqueue(const QList<QByteArray>& folders, Origin origin)
{
    if (!IsIdle()) {
        // Never a cleanup inside another, nor a confirmation inside another's: the batch
        // waits for the one at hand to end.
        m_queue.append({folders, origin});
        return;
    }
    Process({folders, origin});
}

void CleanupSession::RequestStop()
{
    if (m_phase == Phase::Previewing || m_phase == Phase::Running || m_phase == Phase::Undoing)
        m_stopRequested = true;
}

void CleanupSession::CloseWhenIdle()
{
    m_closeWhenIdle = true;
    if (IsIdle() && m_queue.isEmpty())
        Ended();
}

void CleanupSession::SetPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged(phase);
}

// The folders of a batch, opened now; the refused ones are told and left out. The same
// folder given twice, or one inside another given folder, is cleaned once, as part of
// the outer one: merged names them.
bool CleanupSession::Choose(const Batch& batch, QList<QByteArray>& merged)
{
    m_chosen.clear();
    QList<QPair<QByteArray, Refusal>> refused;
    int refusedTargets = 0;
    for (const QByteArray& given : batch.paths) {
        // Launchers and shells can leave blanks around an argument.
        const QByteArray path = batch.origin == Origin::CommandLine ? TrimBytes(given) : given;
        ChosenFolder chosen = ChosenFolder::Open(path);
        if (!chosen.isFolder) {
            refused.append({path, chosen.exists ? Refusal::NotAFolder : Refusal::Missing});
            continue;
        }
        if (chosen.IsRefusedTarget()) {
            ++refusedTargets;
            refused.append({path, Refusal::RefusedTarget});
            continue;
        }
        m_chosen.push_back(std::move(chosen));
    }
    if (!refused.isEmpty())
        m_host.Refused(refused);
    m_refusedCount = int(refused.size());
    std::set<std::pair<quint64, quint64>> ids;
    for (const ChosenFolder& chosen : m_chosen) {
        if (chosen.handle.IsOpen())
            ids.insert({chosen.id.device, chosen.id.inode});
    }
    std::set<std::pair<quint64, quint64>> kept;
    const auto covered = [&](const ChosenFolder& chosen) {
        if (!chosen.handle.IsOpen())
            return false;
        // Of two names of one folder the first given is kept.
        if (!kept.insert({chosen.id.device, chosen.id.inode}).second)
            return true;
        const QList<EntryId> above = chosen.Ancestors();
        return std::any_of(above.cbegin(), above.cend(),
                           [&](const EntryId& id) { return ids.count({id.device, id.inode}) > 0; });
    };
    for (auto it = m_chosen.begin(); it != m_chosen.end();) {
        if (covered(*it)) {
            merged.append(it->path);
            it = m_chosen.erase(it);
        } else {
            ++it;
        }
    }
    return refusedTargets == 0 || refusedTargets < batch.paths.size();
}

// Walks the chosen folders as the run will, removing nothing. False when it was cancelled.
bool CleanupSession::PreviewChosen(const RunOptions& options, Previews& previews)
{
    SetPhase(Phase::Previewing);
    m_stopRequested = false;
    m_filesExamined = 0;
    CleanupRun preview(options, *this);
    for (ChosenFolder& chosen : m_chosen) {
        if (std::optional<FolderPreview> found = preview.Preview(chosen)) {
            if (options.useTrash)
                found->noTrash = preview.TrashProblem(chosen);
            previews.append({chosen.path, *found});
        }
        if (preview.Stopped())
            break;
    }
    const bool cancelled = m_stopRequested;
    m_stopRequested = false;
    m_filesExamined = 0; // the run counts its own
    return !cancelled;
}

void CleanupSession::Problem(const QString& text)
{
    if (m_summary.problems.size() < RunSummary::ShownProblems)
        m_summary.problems.append(text);
    ++m_summary.problemCount;
}

// Cleans the chosen folders, each through the handle opened when it came. A folder whose
// path names another folder now is left alone: the one confirmed is no longer there.
RunSummary CleanupSession::RunChosen(const RunOptions& options, const QList<QByteArray>& merged,
                                     const Previews& previews, Origin origin)
{
    m_summary = RunSummary();
    m_summary.origin = origin;
    m_summary.skipped = m_refusedCount; // given, told before the confirmation, and left alone
    m_summary.trashRun = options.useTrash;
    m_stopRequested = false;
    CleanupRun run(options, *this);
    for (const QByteArray& path : merged)
        AddLog(QStringLiteral("Cleaned as part of another chosen folder: ") + ShowName(path));
    // Each folder's preview by its path, looked up once a folder rather than by a search.
    QHash<QByteArray, FolderPreview> totals;
    for (const auto& [path, preview] : previews)
        totals.insert(path, preview);
    for (ChosenFolder& chosen : m_chosen) {
        if (chosen.handle.IsOpen() && !chosen.StillNamed()) {
            AddLog(QStringLiteral("Skipped folder (changed since the confirmation): ") + chosen.shown);
            Problem(chosen.shown + QStringLiteral(": changed since the confirmation"));
            ++m_summary.skipped;
            m_summary.anyFolder = true;
            continue;
        }
        const auto preview = totals.constFind(chosen.path);
        const std::optional<RunCounters> counters = run.RunFolder(chosen, preview == totals.cend() ? 0 : preview->files);
        if (!counters)
            continue;
        m_summary.anyFolder = true;
        m_summary.removed += counters->deleted;
        m_summary.failed += counters->failed;
        m_summary.skipped += counters->skipped;
        if (preview != totals.cend() && preview->skipped)
            ++m_summary.skipped; // nothing to keep, or a folder the program needs: left alone
        m_summary.stayed += qMax(0, counters->files - counters->targeted);
        if (run.Stopped())
            break;
    }
    m_summary.stopped = run.Stopped();
    return m_summary;
}

// One batch, from its folders' arrival to the end of its cleanup.
void CleanupSession::Process(Batch batch)
{
    // From here on a batch that arrives waits for this one.
    SetPhase(Phase::Previewing);
    if (batch.origin == Origin::CommandLine)
        m_host.Pump(); // the host shows itself (the window is drawn) before the first question
    const RunOptions options = m_host.ReadOptions();
    QList<QByteArray> merged;
    Previews previews;
    bool confirmed = false;
    if (Choose(batch, merged) && PreviewChosen(options, previews)) {
        SetPhase(Phase::Confirming);
        confirmed = m_host.Confirm(options, previews);
    }
    if (!confirmed) {
        m_chosen.clear();
        SetPhase(Phase::Idle);
        if (batch.origin == Origin::CommandLine)
            m_closeWhenIdle = true; // the program ends without cleaning anything
        Ended();
        return;
    }

    SetPhase(Phase::Running);
    QString error;
    RunSummary summary;
    try {
        summary = RunChosen(options, merged, previews, batch.origin);
    } catch (...) {
        error = CurrentExceptionMessage();
    }
    m_chosen.clear();
    if (!error.isEmpty()) {
        // The error is logged, the lines so far saved, the session idle again: then it is shown.
        AddLog(QStringLiteral("Error: ") + error);
        m_host.SaveLogFile();
        SetPhase(Phase::Idle);
        m_host.Failed(error);
        Ended();
        return;
    }
    if (summary.anyFolder) {
        m_host.SaveLogFile();
        m_host.Completed(summary);
        if (batch.origin == Origin::CommandLine)
            m_closeWhenIdle = true;
    }
    SetPhase(Phase::Idle);
    Ended();
}

// The next waiting batch has its turn from the event loop; with none, a close asked for
// is signalled.
void CleanupSession::Ended()
{
    m_stopRequested = false;
    if (!m_queue.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            if (IsIdle() && !m_queue.isEmpty())
                RunTrapped([this] { Process(m_queue.takeFirst()); });
        });
        return;
    }
    if (m_closeWhenIdle) {
        m_closeWhenIdle = false;
        Q_EMIT closeRequested();
    }
}

bool CleanupSession::Undo(TrashUndo& undo)
{
    if (!IsIdle())
        return false;
    SetPhase(Phase::Undoing);
    m_stopRequested = false;
    m_filesExamined = 0;
    QString error;
    UndoCounters counters;
    try {
        counters = undo.Run(*this);
    } catch (...) {
        error = CurrentExceptionMessage();
    }
    if (!error.isEmpty()) {
        AddLog(QStringLiteral("Error: ") + error);
        m_host.SaveLogFile();
        SetPhase(Phase::Idle);
        m_host.Failed(error);
    } else {
        m_host.SaveLogFile();
        m_host.UndoCompleted(counters);
        SetPhase(Phase::Idle);
    }
    Ended();
    return true;
}

void CleanupSession::AddLog(const QString& text)
{
    m_host.AddLog(text);
}

void CleanupSession::ProgressStart(int total)
{
    m_filesExamined = 0;
    Q_EMIT progressStarted(total);
}

void CleanupSession::ProgressStep()
{
    ++m_filesExamined;
}

bool CleanupSession::GoOn()
{
    m_host.Pump();
    return !m_stopRequested;
}

void CleanupSession::CompanionRenameFailed(const QString& paths)
{
    m_host.CompanionRenameFailed(paths);
}

void CleanupSession::RemovalFailed(const QString& path, const QString& reason)
{
    Problem(path + QStringLiteral(": ") + reason);
}
