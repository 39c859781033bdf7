#pragma once

#include <QApplication>
#include <QStringList>

#include <functional>

// The application object: an error that escapes an event handler is shown in the
// standard error box and the program goes on, as the window relies on.
class TApplication : public QApplication
{
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Full path of the program file. Tests may point it elsewhere, which moves every file
// kept next to the program (settings.ini, mrgt_log.txt, MRGT.ENU).
QString ExeName();
void SetExeName(const QString& path);

// Folder of the program file, with a trailing "/".
QString ProgramFolder();

// The application title: the program file's name without folder and extension, its
// first character kept and the rest in lower case ("MRGT" gives "Mrgt").
QString ApplicationTitle();

// The standard error box: the message, with "." appended when its last character is
// above ".", captioned with the application title.
void ShowException(const QString& message);

// The message of the error being handled; call it inside a catch block. Errors that are
// not the program's own have an empty message, unless they carry a text of their own.
QString CurrentExceptionMessage();

// Runs body and shows any error escaping it in the standard error box.
void RunTrapped(const std::function<void()>& body);

// The folders named on the command line, as the process received them.
void SetCommandLine(const QStringList& arguments);
int ParamCount();
QString ParamStr(int index); // 1-based; empty when out of range

// The program: application object, main window, message loop. Returns the exit code.
int RunApplication(int& argc, char** argv);
