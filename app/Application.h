#pragma once

#include <QApplication>
#include <QStringList>

// The application object: an error that escapes an event handler is shown in the
// standard error box and the program goes on, as the window relies on.
class TApplication : public QApplication
{
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The folders named on the command line, as the process received them.
void SetCommandLine(const QStringList& arguments);
int ParamCount();
QString ParamStr(int index); // 1-based; empty when out of range

// The program: application object, main window, message loop. Returns the exit code.
int RunApplication(int& argc, char** argv);
