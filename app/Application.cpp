#include "app/Application.h"

#include "app/Unit1.h"
#include "core/Exception.h"

#include <memory>

namespace {

QStringList& Arguments()
{
    static QStringList arguments;
    return arguments;
}

} // namespace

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

void SetCommandLine(const QStringList& arguments)
{
    Arguments() = arguments;
}

int ParamCount()
{
    return int(Arguments().size());
}

QString ParamStr(int index)
{
    return index >= 1 && index <= ParamCount() ? Arguments().at(index - 1) : QString();
}

int RunApplication(int& argc, char** argv)
{
    std::unique_ptr<TApplication> app;
    std::unique_ptr<TForm1> form;
    RunTrapped([&] {
        app = std::make_unique<TApplication>(argc, argv);
        form = std::make_unique<TForm1>();
        form->show();
        app->exec();
    });
    form.reset(); // the window goes before the application object
    return 0;
}
