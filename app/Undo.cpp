#include "app/Unit1.h"

#include "app/LogMemo.h"
#include "core/Exception.h"
#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"
#include "engine/TrashUndo.h"
#include "engine/UndoHistory.h"
#include "platform/Console.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QDateTime>
#include <QMenu>
#include <QProgressBar>

// The undo of a trash run, as the user meets it: Ctrl+Z in the window (UndoAction, which
// the log's context menu holds too) asks whether to put back the files the last trash run
// moved to the trash, then puts them back as a run does its work: busy, with the progress
// bar, a log line per file, the log file saved at the end, a box that says how it went.
// Beside it in the context menu, "Undo an earlier run" lists the newest runs that can
// still be undone. The records it reads are kept beside the log (engine/UndoHistory), so
// they outlive the program.

namespace {

constexpr int FailuresShown = 10;
constexpr int RecentRunsShown = 10;

QString Filled(int id, int number)
{
    return LoadStr(id, number).arg(CountText(number));
}

// "The run of 2026-12-15 05:30: /a, /b"
QString RunLine(const RecordedRun& run)
{
    QStringList folders;
    for (const QByteArray& folder : run.chosen)
        folders.append(ShowName(folder));
    return LoadStr(sUndoRunLine)
        .arg(QDateTime::fromMSecsSinceEpoch(run.started).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
             folders.join(QStringLiteral(", ")));
}

// An edit box keeps Ctrl+Z for its own typing while it has typing to undo; after that (and
// at once when nothing was typed) the key reaches the window and undoes the last trash run.
class UndoKeyPassage : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit || edit->isUndoAvailable() || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo))
            return false;
        event->ignore();
        return true;
    }
};

} // namespace

void TForm1::CreateUndoAction()
{
    UndoAction = new QAction(LoadStr(sUndoCaption), this);
    UndoAction->setObjectName(QStringLiteral("UndoAction"));
    UndoAction->setShortcut(QKeySequence::Undo);
    UndoAction->setShortcutContext(Qt::WindowShortcut);
    addAction(UndoAction);
    MemoLog->addAction(UndoAction); // the log's context menu offers it too
    connect(UndoAction, &QAction::triggered, this, [this] { RunTrapped([this] { UndoLastTrashRun(); }); });
    // Beside it, the runs before the last, filled in each time the list opens.
    UndoEarlierAction = new QAction(LoadStr(sUndoEarlier), this);
    UndoEarlierAction->setObjectName(QStringLiteral("UndoEarlierAction"));
    auto* earlier = new QMenu(this);
    earlier->setObjectName(QStringLiteral("UndoEarlierMenu"));
    UndoEarlierAction->setMenu(earlier);
    MemoLog->addAction(UndoEarlierAction);
    connect(earlier, &QMenu::aboutToShow, this, [this, earlier] { RunTrapped([this, earlier] { FillUndoEarlier(earlier); }); });
    auto* passage = new UndoKeyPassage(this);
    for (QLineEdit* edit : {EditExtensions, EditWidth, EditHeight})
        edit->installEventFilter(passage);
}

// The runs that can be undone, newest first, at most RecentRunsShown: each undoes its run
// after the question.
void TForm1::FillUndoEarlier(QMenu* menu)
{
    menu->clear();
    const QList<RecordedRun> runs = UndoHistory::Undoable(TrashRecordFolder(), TrashRecordFilePath());
    for (const RecordedRun& run : runs.mid(0, RecentRunsShown)) {
        const QString text = RunLine(run) + QStringLiteral(" (") + CountText(run.files) + QLatin1Char(')');
        QAction* action = menu->addAction(text);
        const QString path = run.path;
        connect(action, &QAction::triggered, this, [this, path] { RunTrapped([this, path] { UndoRecordedRun(path); }); });
    }
    if (runs.isEmpty())
        menu->addAction(LoadStr(sUndoNothing))->setEnabled(false);
}

// Reads the record of a trash run, holding it; false, with a box that says why, when there
// is nothing to put back.
bool TForm1::LoadUndo(TrashUndo& undo)
{
    QString reason;
    if (!undo.Load(reason)) {
        if (undo.InUse())
            Dialogs::MessageBox(LoadStr(sUndoInUse) + undo.RecordPath(), LoadStr(sUndoCaption), Dialogs::Buttons::Ok,
                                Dialogs::Icon::Warning);
        else
            Dialogs::MessageBox(LoadStr(sUndoRecordUnreadable) + undo.RecordPath() + QStringLiteral("\n\n") + reason,
                                LoadStr(sUndoCaption), Dialogs::Buttons::Ok, Dialogs::Icon::Error);
        return false;
    }
    if (undo.Count() == 0 && undo.Folders() == 0) {
        Dialogs::MessageBox(LoadStr(sUndoNothing), LoadStr(sUndoCaption), Dialogs::Buttons::Ok,
                            Dialogs::Icon::Information);
        return false;
    }
    return true;
}

void TForm1::UndoLastTrashRun()
{
    if (!m_session->IsIdle()) {
        Dialogs::Beep(); // never inside a run, its preview or its confirmation
        return;
    }
    QStringList problems;
    const std::optional<RecordedRun> last = UndoHistory::Last(TrashRecordFolder(), TrashRecordFilePath(), &problems);
    if (!last) {
        if (!problems.isEmpty())
            Dialogs::MessageBox(LoadStr(sUndoRecordUnreadable) + problems.join(QLatin1Char('\n')), LoadStr(sUndoCaption),
                                Dialogs::Buttons::Ok, Dialogs::Icon::Error);
        else
            Dialogs::MessageBox(LoadStr(sUndoNothing), LoadStr(sUndoCaption), Dialogs::Buttons::Ok,
                                Dialogs::Icon::Information);
        return;
    }
    UndoRecordedRun(last->path);
}

void TForm1::UndoRecordedRun(const QString& recordPath)
{
    if (!m_session->IsIdle()) {
        Dialogs::Beep();
        return;
    }
    auto undo = std::make_unique<TrashUndo>(recordPath);
    if (!LoadUndo(*undo))
        return;
    RecordedRun run;
    run.started = undo->Contents().started;
    run.chosen = undo->Contents().chosen;
    const QString which = run.started > 0 ? QStringLiteral("\n\n") + RunLine(run) : QString();
    if (Dialogs::MessageBox(Filled(sUndoQuestion, undo->Count()) + which, LoadStr(sUndoCaption),
                            Dialogs::Buttons::OkCancel, Dialogs::Icon::Warning)
        == Dialogs::Answer::Cancel)
        return;
    m_session->Undo(std::move(undo)); // the box that ends it is UndoCompleted's
}

// The undo without its question, right after the run it undoes (its own record), when the
// run's completion box was answered with its undo button.
void TForm1::UndoTrashRunNow(const QString& recordPath)
{
    auto undo = std::make_unique<TrashUndo>(recordPath);
    if (LoadUndo(*undo))
        m_session->Undo(std::move(undo));
}

void TForm1::UndoCompleted(const UndoCounters& counters)
{
    if (Console::StopSignal() != 0)
        return; // the program ends: its log is saved
    ShowUndoCompletion(counters);
}

void TForm1::ShowUndoCompletion(const UndoCounters& counters)
{
    FlushLog();
    ShowProgress();
    QString text = Filled(sUndoDone, counters.restored);
    if (counters.stopped)
        text += QLatin1Char('\n') + LoadStr(sStopped);
    if (counters.failed > 0) {
        text += QLatin1Char('\n') + Filled(sUndoFailed, counters.failed) + QLatin1Char('\n');
        for (const UndoFailure& failure : counters.failures.mid(0, FailuresShown))
            text += QLatin1Char('\n') + ShowName(failure.path) + QStringLiteral(" (") + UndoReason(failure) + QLatin1Char(')');
        if (counters.failed > FailuresShown)
            text += QStringLiteral("\n… (+") + CountText(counters.failed - FailuresShown) + QLatin1Char(')');
    }
    if (counters.left > 0)
        text += QStringLiteral("\n\n") + LoadStr(sUndoLeft).arg(CountText(counters.left));
    if (!counters.recordFailure.isEmpty())
        text += QStringLiteral("\n\n") + LoadStr(sUndoRecordNotSpent) + QStringLiteral(" (") + counters.recordFailure
            + QLatin1Char(')');
    if (!LogFileFailurePath().isEmpty())
        text += QStringLiteral("\n\n") + LoadStr(sLogWriteFailed) + LogFileFailurePath();
    const bool clean = counters.failed == 0 && !counters.stopped && counters.recordFailure.isEmpty()
        && LogFileFailurePath().isEmpty();
    Dialogs::MessageBox(text, LoadStr(sDoneCaption), Dialogs::Buttons::Ok,
                        clean ? Dialogs::Icon::Information : Dialogs::Icon::Warning);
}
