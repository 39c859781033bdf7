#include "app/Application.h"

#include "app/Unit1.h"
#include "core/Exception.h"
#include "core/ProgramPaths.h"
#include "core/ResourceStrings.h"
#include "platform/Dialogs.h"
#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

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

void LoadProgramLanguage()
{
    const QString module = ProgramFolder() + QStringLiteral("MRGT.ENU");
    if (QFileInfo(module).isFile())
        LoadNewResourceModule(ExeName());
    else if (!CurrentProgramFiles().englishModule.isEmpty())
        LoadResourceModule(CurrentProgramFiles().englishModule);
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
        case SingleInstance::HandOverResult::TryAgain: break;
        }
        if (deadline.hasExpired())
            return Start::Failed;
        QThread::msleep(50);
    }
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
    RunTrapped([&] {
        app = std::make_unique<TApplication>(argc, argv);
        form = std::make_unique<TForm1>();
        form->SetCommandLine(commandLine);
        form->show();
        // Without a socket, later starts find nobody and end with 1, as before.
        instance.Listen([&form](const QList<QByteArray>& arguments) {
            return form && form->TakeHandOver(arguments);
        });
        app->exec();
    });
    instance.StopListening();
    form.reset(); // the window goes before the application object
    return 0;
}
