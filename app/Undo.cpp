#include "app/Unit1.h"

#include "app/LogMemo.h"
#include "core/Exception.h"
#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"
#include "engine/TrashUndo.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>

// The undo of the last trash run, as the user meets it: Ctrl+Z in the window (UndoAction,
// which a context menu can hold too) asks whether to put back the files the last trash run
// moved to the trash, then puts them back as a run does its work: busy, with the progress
// bar, a log line per file, the log file saved at the end, a box that says how it went.
// The record it reads is kept beside the log, so it outlives the program.

namespace {

constexpr int FailuresShown = 10;

// 1234567 as "1,234,567", as the run's boxes write numbers.
QString Grouped(int number)
{
    return QLocale(QLocale::English).toString(number);
}

QString Filled(int id, int number)
{
    return LoadStr(id, number).arg(Grouped(number));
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

QString TForm1::TrashRecordPath()
{
    return TrashRecordFilePath();
}

void TForm1::CreateUndoAction()
{
    UndoAction = new QAction(LoadStr(sUndoCaption), this);
    UndoAction->setObjectName(QStringLiteral("UndoAction"));
    UndoAction->setShortcut(QKeySequence::Undo);
    UndoAction->setShortcutContext(Qt::WindowShortcut);
    addAction(UndoAction);
    MemoLog->addAction(UndoAction); // the log's context menu offers it too
    connect(UndoAction, &QAction::triggered, this, [this] { RunTrapped([this] { UndoLastTrashRun(); }); });
    auto* passage = new UndoKeyPassage(this);
    for (QLineEdit* edit : {EditExtensions, EditWidth, EditHeight})
        edit->installEventFilter(passage);
}

// Reads the record of the last trash run; false, with a box that says why, when there is
// nothing to put back.
bool TForm1::LoadUndo(TrashUndo& undo)
{
    QString reason;
    if (!undo.Load(reason)) {
        Dialogs::MessageBox(LoadStr(sUndoRecordUnreadable) + TrashRecordPath() + QStringLiteral("\n\n") + reason,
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
    auto undo = std::make_unique<TrashUndo>(TrashRecordPath());
    if (!LoadUndo(*undo))
        return;
    if (Dialogs::MessageBox(Filled(sUndoQuestion, undo->Count()), LoadStr(sUndoCaption), Dialogs::Buttons::OkCancel,
                            Dialogs::Icon::Warning)
        == Dialogs::Answer::Cancel)
        return;
    m_session->Undo(std::move(undo)); // the box that ends it is UndoCompleted's
}

// The undo without its question, right after the run it undoes, when the run's completion
// box was answered with its undo button.
void TForm1::UndoTrashRunNow()
{
    auto undo = std::make_unique<TrashUndo>(TrashRecordPath());
    if (LoadUndo(*undo))
        m_session->Undo(std::move(undo));
}

void TForm1::UndoCompleted(const UndoCounters& counters)
{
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
            text += QStringLiteral("\n… (+") + Grouped(counters.failed - FailuresShown) + QLatin1Char(')');
    }
    if (!counters.recordFailure.isEmpty())
        text += QStringLiteral("\n\n") + LoadStr(sUndoRecordNotSpent) + TrashRecordPath() + QStringLiteral(" (")
            + counters.recordFailure + QLatin1Char(')');
    if (!LogFileFailurePath().isEmpty())
        text += QStringLiteral("\n\n") + LoadStr(sLogWriteFailed) + LogFileFailurePath();
    const bool clean = counters.failed == 0 && !counters.stopped && counters.recordFailure.isEmpty()
        && LogFileFailurePath().isEmpty();
    Dialogs::MessageBox(text, LoadStr(sDoneCaption), Dialogs::Buttons::Ok,
                        clean ? Dialogs::Icon::Information : Dialogs::Icon::Warning);
}
