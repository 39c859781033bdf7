#include "engine/CleanupSession.h"

#include "core/Exception.h"
#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"
#include "engine/FolderPool.h"
#include "platform/FileSystem.h"
#include "platform/TickCount.h"

#include <QEventLoop>
#include <QHash>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <set>

namespace {

// How often what the workers told reaches the host: often enough for a smooth progress
// bar and log, seldom enough to cost the event loop nothing.
constexpr int DeliveryPeriodMs = 30;
// Descriptors a work's thread needs free when it starts.
constexpr int ThreadDescriptors = 3;

} // namespace

CleanupSession::CleanupSession(SessionHost& host, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_tick(new QTimer(this))
{
    // Every folder given stays open until its cleanup ends: a drop of a thousand folders
    // must not find the descriptors used up (the common soft limit is 1,024).
    FileSystem::RaiseOpenFileLimit();
    m_tick->setInterval(DeliveryPeriodMs);
    connect(m_tick, &QTimer::timeout, this, [this] {
        Deliver();
        m_host.Pump();
    });
}

CleanupSession::~CleanupSession()
{
    // A session that goes while its work runs stops it and waits for it: the work uses
    // the session's folders and tells the session what happens.
    if (m_work) {
        m_stopRequested = true;
        Hold(false);
        m_work->wait();
        (void)m_workDone.load(std::memory_order_acquire);
        delete m_work;
    }
}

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

void CleanupSession::WaitUntilIdle()
{
    QEventLoop loop;
    const auto check = [&] {
        if (IsIdle() && m_queue.isEmpty())
            loop.quit();
    };
    connect(this, &CleanupSession::phaseChanged, &loop, check, Qt::QueuedConnection);
    if (IsIdle() && m_queue.isEmpty())
        return;
    loop.exec();
}

QList<QByteArray> CleanupSession::WaitingFolders() const
{
    QList<QByteArray> folders;
    for (const Batch& batch : m_queue)
        folders.append(batch.paths);
    return folders;
}

void CleanupSession::RequestStop()
{
    if (m_phase == Phase::Previewing || m_phase == Phase::Running || m_phase == Phase::Undoing)
        m_stopRequested = true;
}

// The question is asked on the session's thread, whose event loop may turn inside it; the
// workers wait in GoOn meanwhile, so nothing more goes until the answer. Work that ends
// all the same (its last file was at hand, or what remains asks nothing: empty folders)
// closes the question, and is reported once the question has closed.
void CleanupSession::AskToStop()
{
    if (m_phase == Phase::Previewing)
        return RequestStop(); // a preview removes nothing: it simply ends
    if ((m_phase != Phase::Running && m_phase != Phase::Undoing) || !m_work || m_stopRequested || m_asking)
        return;
    m_asking = true;
    Hold(true);
    const bool stop = m_host.AskStop();
    m_asking = false;
    if (stop && !m_endWaits)
        m_stopRequested = true; // before the workers go on, so that none removes another file
    Hold(false);
    if (m_endWaits) {
        m_endWaits = false;
        FinishWork(m_endError);
    }
}

CleanupSession::Progress CleanupSession::CurrentProgress() const
{
    Progress progress;
    progress.done = m_filesExamined.load(std::memory_order_relaxed);
    progress.total = m_progressTotal;
    progress.folder = m_progressFolder;
    const quint64 until = m_workEnded != 0 ? m_workEnded : GetTickCount64();
    progress.elapsedMs = until > m_workStarted ? qint64(until - m_workStarted) : 0;
    return progress;
}

// Before the phase of new work is told, so that the host shows no value of the last.
void CleanupSession::ResetProgress(int total)
{
    m_filesExamined = 0;
    m_progressTotal = total;
    m_progressFolder.clear();
    m_workStarted = GetTickCount64();
    m_workEnded = 0;
}

void CleanupSession::Hold(bool held)
{
    {
        const std::lock_guard lock(m_holdLock);
        m_held = held;
    }
    if (!held)
        m_holdChanged.notify_all();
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

void CleanupSession::StartWork(std::function<void()> work, std::function<void(const QString& error)> then)
{
    m_then = std::move(then);
    // A thread takes descriptors of its own (Qt's event dispatcher), and Qt ends the
    // program when it gets none: under a limit so low, the work ends with the reason.
    if (FileSystem::OpenFileLimit() - FileSystem::OpenFileCount() < ThreadDescriptors) {
        m_workError = FileSystem::ErrorText(EMFILE);
        QTimer::singleShot(0, this, [this] { WorkEnded(m_workError); });
        return;
    }
    m_tick->start();
    m_workError.clear();
    m_workDone = false;
    m_folderAtHand.clear();
    m_work = QThread::create([this, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            m_workError = CurrentExceptionMessage();
            if (m_workError.isEmpty())
                m_workError = QStringLiteral("unknown error");
        }
        // Everything the work wrote is the session's thread's once it reads this.
        m_workDone.store(true, std::memory_order_release);
    });
    // Told on the session's thread once the work's thread has ended.
    connect(m_work, &QThread::finished, this, [this] {
        m_work->wait();
        (void)m_workDone.load(std::memory_order_acquire); // the work's writes come over this
        const QString error = m_workError;
        WorkEnded(error);
    });
    m_work->start();
}

void CleanupSession::WorkEnded(const QString& error)
{
    if (m_work) {
        m_work->wait();
        delete m_work;
        m_work = nullptr;
    }
    m_tick->stop();
    m_workEnded = qMax<quint64>(GetTickCount64(), 1);
    Deliver();
    if (m_asking) {
        m_endWaits = true;
        m_endError = error;
        m_host.CloseStopQuestion();
        return;
    }
    FinishWork(error);
}

void CleanupSession::FinishWork(const QString& error)
{
    std::function<void(const QString&)> then = std::move(m_then);
    m_then = nullptr;
    then(error);
}

void CleanupSession::Deliver()
{
    std::vector<Told> told;
    {
        const std::lock_guard lock(m_toldLock);
        told.swap(m_told);
    }
    for (const Told& item : told) {
        if (item.progressTotal >= 0) {
            m_progressFolder = item.folder; // the total is the previews' (a run's) or the record's
        } else if (!item.file.isEmpty()) {
            m_host.FileListed(item.file, item.line);
        } else {
            m_host.AddLog(item.line);
        }
    }
}

// The folders of a batch, opened now; the refused ones are told and left out. The same
// folder given twice, or one inside another given folder, is cleaned once, as part of
// the outer one: merged names them.
bool CleanupSession::Choose(const Batch& batch, QList<QByteArray>& merged)
{
    m_chosen.clear();
    QList<RefusedPath> refused;
    // Past what the open-file limit allows, a folder is let go once looked at, and opened
    // again in its turn.
    const int heldAtOnce = ChosenFolder::HeldAtOnce();
    std::vector<QList<EntryId>> above; // each chosen folder's ancestors
    for (const QByteArray& given : batch.paths) {
        // Launchers and shells can leave blanks around an argument.
        const QByteArray path = batch.origin == Origin::CommandLine ? TrimBytes(given) : given;
        ChosenFolder chosen = ChosenFolder::Open(path);
        if (chosen.openError != 0) {
            refused.append({path, Refusal::CannotOpen, chosen.openError});
            continue;
        }
        if (!chosen.isFolder) {
            refused.append({path, chosen.exists ? Refusal::NotAFolder : Refusal::Missing});
            continue;
        }
        if (chosen.IsRefusedTarget()) {
            refused.append({path, Refusal::RefusedTarget});
            continue;
        }
        above.push_back(chosen.handle.IsOpen() ? chosen.Ancestors() : QList<EntryId>());
        if (int(m_chosen.size()) >= heldAtOnce)
            chosen.Release();
        m_chosen.push_back(std::move(chosen));
    }
    if (!refused.isEmpty())
        m_host.Refused(refused, !m_chosen.empty());
    m_refusedCount = int(refused.size());
    const auto opened = [](const ChosenFolder& chosen) { return chosen.handle.IsOpen() || chosen.released; };
    std::set<EntryId> ids;
    for (const ChosenFolder& chosen : m_chosen) {
        if (opened(chosen))
            ids.insert(chosen.id);
    }
    std::set<EntryId> kept;
    const auto covered = [&](const ChosenFolder& chosen, const QList<EntryId>& ancestors) {
        if (!opened(chosen))
            return false;
        // Of two names of one folder the first given is kept.
        if (!kept.insert(chosen.id).second)
            return true;
        return std::any_of(ancestors.cbegin(), ancestors.cend(),
                           [&](const EntryId& id) { return ids.count(id) > 0; });
    };
    std::vector<ChosenFolder> chosen;
    for (size_t i = 0; i < m_chosen.size(); ++i) {
        if (covered(m_chosen[i], above[i]))
            merged.append(m_chosen[i].path);
        else
            chosen.push_back(std::move(m_chosen[i]));
    }
    m_chosen = std::move(chosen);
    return !m_chosen.empty();
}

// One batch: its folders opened, the refused ones told, and the preview started; the
// confirmation and the run follow when it ends.
void CleanupSession::Process(Batch batch)
{
    // From here on a batch that arrives waits for this one.
    ResetProgress(0);
    SetPhase(Phase::Previewing);
    if (batch.origin == Origin::CommandLine)
        m_host.Pump(); // the host shows itself (the window is drawn) before the first question
    m_origin = batch.origin;
    m_options = m_host.ReadOptions();
    m_options.workers = FolderPool::DefaultWorkers();
    m_merged.clear();
    m_previews.clear();
    m_stopRequested = false;
    if (!Choose(batch, m_merged))
        return NothingLeft();
    StartWork([this] { PreviewChosen(); }, [this](const QString& error) {
        if (!error.isEmpty())
            return FailedWith(error);
        if (m_stopRequested)
            return Cancelled();
        Previewed();
    });
}

void CleanupSession::PreviewChosen()
{
    CleanupRun preview(m_options, *this);
    for (ChosenFolder& chosen : m_chosen) {
        // A folder let go is looked at in its turn; one that changed meanwhile is found
        // out by the run.
        const bool released = chosen.released;
        chosen.Reopen();
        if (std::optional<FolderPreview> found = preview.Preview(chosen)) {
            if (m_options.useTrash)
                found->noTrash = preview.TrashProblem(chosen);
            m_previews.append({chosen.path, *found});
        }
        if (released)
            chosen.Release();
        if (preview.Stopped())
            break;
    }
}

void CleanupSession::Previewed()
{
    SetPhase(Phase::Confirming);
    if (!m_host.Confirm(m_options, m_previews))
        return Cancelled();
    int total = 0;
    for (const auto& entry : std::as_const(m_previews))
        total += entry.second.files;
    ResetProgress(total);
    SetPhase(Phase::Running);
    m_stopRequested = false;
    m_summary = RunSummary();
    m_summary.origin = m_origin;
    m_summary.skipped = m_refusedCount; // given, told before the confirmation, and left alone
    m_summary.trashRun = m_options.useTrash;
    StartWork([this] { RunChosen(); }, [this](const QString& error) { RanChosen(error); });
}

// Nothing is cleaned: a command-line batch ends the program.
void CleanupSession::Cancelled()
{
    m_chosen.clear();
    m_stopRequested = false;
    SetPhase(Phase::Idle);
    if (m_origin == Origin::CommandLine)
        m_closeWhenIdle = true;
    Ended();
}

// No folder of the batch is left to clean once the refused paths are told: the batch ends
// there, as one that cleaned no folder (a command-line batch does not end the program).
void CleanupSession::NothingLeft()
{
    m_chosen.clear();
    SetPhase(Phase::Idle);
    Ended();
}

void CleanupSession::Problem(const QString& text)
{
    const std::lock_guard lock(m_toldLock);
    if (m_summary.problems.size() < RunSummary::ShownProblems)
        m_summary.problems.append(text);
    ++m_summary.problemCount;
}

// Cleans the chosen folders, each through the handle opened when it came. A folder whose
// path names another folder now is left alone: the one confirmed is no longer there.
void CleanupSession::RunChosen()
{
    CleanupRun run(m_options, *this);
    for (const QByteArray& path : std::as_const(m_merged))
        AddLog(QStringLiteral("Cleaned as part of another chosen folder: ") + ShowName(path));
    // Each folder's preview by its path, looked up once a folder rather than by a search.
    QHash<QByteArray, FolderPreview> totals;
    for (const auto& [path, preview] : std::as_const(m_previews))
        totals.insert(path, preview);
    for (ChosenFolder& chosen : m_chosen) {
        // A folder let go is opened again now, and taken only when it is the same folder.
        int error = 0;
        const bool same = chosen.released ? chosen.Reopen(&error) : !chosen.handle.IsOpen() || chosen.StillNamed();
        if (!same && error != 0) {
            const QString reason = FileSystem::ErrorText(error);
            AddLog(QStringLiteral("Skipped folder (cannot be opened): ") + chosen.shown + QStringLiteral(": ") + reason);
            Problem(chosen.shown + QStringLiteral(": ") + reason);
        } else if (!same) {
            AddLog(QStringLiteral("Skipped folder (changed since the confirmation): ") + chosen.shown);
            Problem(chosen.shown + QStringLiteral(": changed since the confirmation"));
        }
        if (!same) {
            ++m_summary.skipped;
            m_summary.anyFolder = true;
            continue;
        }
        const auto preview = totals.constFind(chosen.path);
        m_folderAtHand = chosen.shown;
        const std::optional<RunCounters> counters = run.RunFolder(chosen, preview == totals.cend() ? 0 : preview->files);
        chosen.Release(); // done with: its descriptors go to the folders after it
        if (!counters)
            continue;
        m_summary.anyFolder = true;
        m_summary.removed += counters->deleted;
        m_summary.failed += counters->failed;
        m_summary.skipped += counters->skipped;
        if (preview != totals.cend() && preview->skipped)
            ++m_summary.skipped; // nothing to keep, or a folder the program needs: left alone
        m_summary.stayed += qMax(0, counters->files - counters->targeted);
        if (counters->chosenRemoved)
            m_summary.chosenRemoved.append(chosen.shown);
        if (run.Stopped())
            break;
    }
    m_summary.stopped = run.Stopped();
    run.FinishRecord();
    m_summary.recordPath = run.RecordPath();
    m_summary.recordError = run.RecordFailure();
    if (!m_summary.recordError.isEmpty())
        Problem(QStringLiteral("Undo record not written: ") + m_summary.recordError);
}

// The error is logged, the lines so far saved, the session idle again: then it is shown.
void CleanupSession::FailedWith(const QString& error)
{
    m_host.AddLog(QStringLiteral("Error: ") + error);
    m_host.SaveLogFile();
    SetPhase(Phase::Idle);
    m_host.Failed(error);
    Ended();
}

void CleanupSession::RanChosen(const QString& error)
{
    m_chosen.clear();
    if (!error.isEmpty())
        return FailedWith(error);
    if (m_summary.anyFolder) {
        m_host.SaveLogFile();
        m_host.Completed(m_summary);
        if (m_origin == Origin::CommandLine)
            m_closeWhenIdle = true;
    }
    SetPhase(Phase::Idle);
    Ended();
}

// The next waiting batch has its turn from the event loop; with none, a close asked for
// is signalled.
void CleanupSession::Ended()
{
    if (!IsIdle())
        return; // the host started more when the session went idle (an undo): its end comes later
    m_stopRequested = false;
    if (!m_queue.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            if (!IsIdle() || m_queue.isEmpty())
                return;
            try {
                Process(m_queue.takeFirst());
            } catch (...) {
                // Told to the host as any error that ends a batch, never shown from here.
                m_chosen.clear();
                const QString error = CurrentExceptionMessage();
                FailedWith(error.isEmpty() ? QStringLiteral("unknown error") : error);
            }
        });
        return;
    }
    if (m_closeWhenIdle) {
        m_closeWhenIdle = false;
        Q_EMIT closeRequested();
    }
}

bool CleanupSession::Undo(std::unique_ptr<TrashUndo> undo)
{
    if (!IsIdle() || !undo)
        return false;
    ResetProgress(undo->Count() + undo->Folders());
    SetPhase(Phase::Undoing);
    m_stopRequested = false;
    m_undo = std::move(undo);
    StartWork([this] { m_undone = m_undo->Run(*this); }, [this](const QString& error) {
        m_undo.reset();
        if (!error.isEmpty())
            return FailedWith(error);
        m_host.SaveLogFile();
        m_host.UndoCompleted(m_undone);
        SetPhase(Phase::Idle);
        Ended();
    });
    return true;
}

void CleanupSession::AddLog(const QString& text)
{
    const std::lock_guard lock(m_toldLock);
    m_told.push_back({text, -1, QString(), {}});
}

void CleanupSession::FileListed(const QByteArray& path, const QString& shown)
{
    const std::lock_guard lock(m_toldLock);
    m_told.push_back({shown, -1, QString(), path});
}

void CleanupSession::ProgressStart(int total)
{
    const std::lock_guard lock(m_toldLock);
    m_told.push_back({QString(), qMax(total, 0), m_folderAtHand, {}});
}

void CleanupSession::ProgressStep()
{
    m_filesExamined.fetch_add(1, std::memory_order_relaxed);
}

bool CleanupSession::GoOn()
{
    if (m_host.StopAsked())
        m_stopRequested = true;
    // While the user is asked whether to stop, the file at hand is done and the next waits
    // for the answer (a yes is stored before the hold ends).
    if (m_held.load(std::memory_order_acquire)) {
        std::unique_lock lock(m_holdLock);
        m_holdChanged.wait(lock, [this] { return !m_held.load(std::memory_order_relaxed); });
    }
    return !m_stopRequested.load(std::memory_order_relaxed);
}

void CleanupSession::CompanionRenameFailed(const QString& paths)
{
    // Its line is in the log; the report names it among the problems.
    Problem(paths + QStringLiteral(": ") + LoadStr(sCompanionText));
}

void CleanupSession::RemovalFailed(const QString& path, const QString& reason)
{
    Problem(path + QStringLiteral(": ") + reason);
}
