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
// Refused: a window runs, but this start may not reach it (it runs with other rights).
// NoMark: the mark cannot be made at all (instance.Problem() says why).
enum class Start { First, HandedOver, Failed, Refused, NoMark };
Start StartOrHandOver(SingleInstance& instance, const QList<QByteArray>& arguments);

// Says why the program cannot start: on standard error, and in a box when there is a
// display to show one on. Returns the exit code, 1.
int TellCannotStart(int& argc, char** argv, const QString& why);

// The program: application object, main window, message loop, and the instance
// listening for later starts. The folders named on the command line (as the process
// received them: bytes, as every path is until it is shown) go to the window, to be
// cleaned at its first activation. Returns the exit code.
int RunApplication(int& argc, char** argv, SingleInstance& instance, const QList<QByteArray>& commandLine);

// A start that may not reach the running window says so in a box (the user would
// otherwise see nothing happen). Returns the exit code.
int ShowHandOverRefused(int& argc, char** argv);

// The texts in the language the program shows (the language module beside the program or
// the installed one), Qt's own included; defined with the main window.
void LoadProgramLanguage();
