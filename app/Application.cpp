#include "app/Application.h"

#include "app/ErrorBox.h"
#include "app/Unit1.h"
#include "core/Exception.h"
#include "platform/Console.h"
#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "platform/Dialogs.h"
#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    bool handled = false;
    RunTrapped([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

Start StartOrHandOver(SingleInstance& instance, const QList<QByteArray>& arguments)
{
    // Long enough for a window that is still starting up, or ending, to be done with it.
    const QDeadlineTimer deadline(10000);
    for (;;) {
        if (instance.Acquire())
            return Start::First;
        if (!instance.Problem().isEmpty())
            return Start::NoMark;
        switch (instance.HandOver(arguments, int(qMax<qint64>(1, deadline.remainingTime())))) {
        case SingleInstance::HandOverResult::Taken: return Start::HandedOver;
        case SingleInstance::HandOverResult::Failed: return Start::Failed;
        case SingleInstance::HandOverResult::Refused: return Start::Refused;
        case SingleInstance::HandOverResult::TryAgain: break;
        }
        if (deadline.hasExpired())
            return Start::Failed;
        QThread::msleep(50);
    }
}

namespace {

constexpr int SignalCheckMs = 100;

// SIGTERM, SIGINT or SIGHUP (a log-out, a closed terminal) stop a run or an undo after the
// file at hand, as Esc would, without the boxes; then the log is saved and the program ends.
// Its record is whole by then: each file's line is written as it moves.
void EndOnStopSignals(TForm1& form)
{
    Console::WatchStopSignals();
    auto* check = new QTimer(&form);
    QObject::connect(check, &QTimer::timeout, &form, [&form] {
        const int signal = Console::StopSignal();
        if (signal == 0)
            return;
        CleanupSession& session = form.Session();
        const CleanupSession::Phase phase = session.CurrentPhase();
        if (phase == CleanupSession::Phase::Previewing || phase == CleanupSession::Phase::Running
            || phase == CleanupSession::Phase::Undoing) {
            session.RequestStop();
            return;
        }
        form.SaveLogFile();
        QCoreApplication::exit(128 + signal); // every event loop, a box's too
    });
    check->start(SignalCheckMs);
}

} // namespace

int ShowHandOverRefused(int& argc, char** argv)
{
    RunTrapped([&] {
        TApplication app(argc, argv);
        LoadProgramLanguage();
        Dialogs::MessageBox(LoadStr(sHandOverRefused), LoadStr(sBusyCaption), Dialogs::Buttons::Ok, Dialogs::Icon::Warning);
    });
    return 1;
}

int TellCannotStart(int& argc, char** argv, const QString& why)
{
    // The program's own path, and so its language, needs an application object.
    QString text;
    {
        const QCoreApplication core(argc, argv);
        LoadProgramLanguage();
        text = LoadStr(sStartNoInstanceFolder).arg(why);
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    // Without a display Qt could not even start: standard error alone says it then.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return 1;
    RunTrapped([&] {
        TApplication app(argc, argv);
        Dialogs::MessageBox(text, ApplicationTitle(), Dialogs::Buttons::Ok, Dialogs::Icon::Error);
    });
    return 1;
}

int RunApplication(int& argc, char** argv, SingleInstance& instance, const QList<QByteArray>& commandLine)
{
    std::unique_ptr<TApplication> app;
    std::unique_ptr<TForm1> form;
    int code = 0;
    ReportErrorsInBoxes();
    RunTrapped([&] {
        app = std::make_unique<TApplication>(argc, argv);
        form = std::make_unique<TForm1>();
        form->SetCommandLine(commandLine);
        EndOnStopSignals(*form);
        form->show();
        // Without a socket, later starts find nobody and end with 1, as before.
        instance.Listen([&form](const QList<QByteArray>& arguments) {
            return form && form->TakeHandOver(arguments);
        });
        code = app->exec();
    });
    instance.StopListening();
    form.reset(); // the window goes before the application object
    // Ended by a stop signal, also when the window closed on its own first (a run of the
    // command line ends the program): the code says so, as the command-line tool's does.
    if (const int signal = Console::StopSignal())
        return 128 + signal;
    return code;
}
