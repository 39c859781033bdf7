#pragma once

#include <QString>

#include <exception>
#include <functional>

// The program's error: a message for the standard error report. Errors travel as
// exceptions up to a trap (RunTrapped, or the session's own), which reports them and goes on.
class Exception : public std::exception
{
public:
    explicit Exception(QString message)
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8())
    {
    }

    const QString& Message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// How the program hosting these layers shows an error: the window shows its standard error
// box (app/ErrorBox.h); with none set, a program without a window, the error goes to
// standard error. The text is final, the caption the application title.
using ErrorReport = std::function<void(const QString& text, const QString& caption)>;
// Sets the host's report (empty: standard error again); returns the one it replaces.
ErrorReport SetErrorReport(ErrorReport report);

// The standard error report: the message, with "." appended when its last character is
// above ".", captioned with the application title, shown as the host shows errors.
void ShowException(const QString& message);

// The message of the error being handled; call it inside a catch block. Errors that are
// not the program's own have an empty message, unless they carry a text of their own.
QString CurrentExceptionMessage();

// Runs body and reports any error escaping it (ShowException).
void RunTrapped(const std::function<void()>& body);
