#include "Application.h"

#include "Exception.h"
#include "Unit1.h"
#include "platform/Dialogs.h"

#include <QFileInfo>

#include <cstdio>
#include <memory>

namespace {

QString& ExeNameOverride()
{
    static QString path;
    return path;
}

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

QString ExeName()
{
    if (!ExeNameOverride().isEmpty())
        return ExeNameOverride();
    return QCoreApplication::applicationFilePath();
}

void SetExeName(const QString& path)
{
    ExeNameOverride() = path;
}

QString ProgramFolder()
{
    return QFileInfo(ExeName()).path() + QLatin1Char('/');
}

QString ApplicationTitle()
{
    const QString name = QFileInfo(ExeName()).completeBaseName();
    return name.left(1) + name.mid(1).toLower();
}

void ShowException(const QString& message)
{
    QString text = message;
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    if (!qApp) { // no application object to show a box with
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return;
    }
    Dialogs::MessageBox(text, ApplicationTitle(), Dialogs::MB_OK | Dialogs::MB_ICONERROR);
}

QString CurrentExceptionMessage()
{
    try {
        throw;
    } catch (const Exception& error) {
        return error.Message();
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        return QString();
    }
}

void RunTrapped(const std::function<void()>& body)
{
    try {
        body();
    } catch (...) {
        ShowException(CurrentExceptionMessage());
    }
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
