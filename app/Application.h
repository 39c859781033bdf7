#pragma once

#include <QApplication>
#include <QByteArray>
#include <QList>

class SingleInstance;

// The application object: an error that escapes an event handler is shown in the
// standard error box and the program goes on, as the window relies on.
class TApplication : public QApplication
{
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// One window however the program is started: the first start takes the instance's
// mark; a later one hands its folders (possibly none) to the running window and ends.
// Waits a few seconds for a window that is still starting or ending.
enum class Start { First, HandedOver, Failed };
Start StartOrHandOver(SingleInstance& instance, const QList<QByteArray>& arguments);

// The program: application object, main window, message loop, and the instance
// listening for later starts. The folders named on the command line (as the process
// received them: bytes, as every path is until it is shown) go to the window, to be
// cleaned at its first activation. Returns the exit code.
int RunApplication(int& argc, char** argv, SingleInstance& instance, const QList<QByteArray>& commandLine);
