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

// The program's language: the English module when it lies next to the program (or,
// installed, for a user whose language is not Japanese); else the built-in texts.
void LoadProgramLanguage();

// One window however the program is started: the first start takes the instance's
// mark; a later one hands its folders (possibly none) to the running window and ends.
// Waits a few seconds for a window that is still starting or ending. NoMark: the mark
// cannot be made at all (instance.Problem() says why).
enum class Start { First, HandedOver, Failed, NoMark };
Start StartOrHandOver(SingleInstance& instance, const QList<QByteArray>& arguments);

// Says why the program cannot start: on standard error, and in a box when there is a
// display to show one on. Returns the exit code, 1.
int TellCannotStart(int& argc, char** argv, const QString& why);

// The program: application object, main window, message loop, and the instance
// listening for later starts. The folders named on the command line (as the process
// received them: bytes, as every path is until it is shown) go to the window, to be
// cleaned at its first activation. Returns the exit code.
int RunApplication(int& argc, char** argv, SingleInstance& instance, const QList<QByteArray>& commandLine);
