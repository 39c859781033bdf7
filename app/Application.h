#pragma once

#include <QApplication>
#include <QByteArray>
#include <QList>

// The application object: an error that escapes an event handler is shown in the
// standard error box and the program goes on, as the window relies on.
class TApplication : public QApplication
{
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The folders named on the command line, as the process received them: bytes, as every
// path is until it is shown.
void SetCommandLine(const QList<QByteArray>& arguments);
int ParamCount();
QByteArray ParamStr(int index); // 1-based; empty when out of range

// The program: application object, main window, message loop. Returns the exit code.
int RunApplication(int& argc, char** argv);
