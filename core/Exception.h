#pragma once

#include <QString>

#include <exception>
#include <functional>

// The program's error: a message for the standard error box. Errors travel as
// exceptions up to the application object, which shows them and goes on.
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

// The standard error box: the message, with "." appended when its last character is
// above ".", captioned with the application title.
void ShowException(const QString& message);

// The message of the error being handled; call it inside a catch block. Errors that are
// not the program's own have an empty message, unless they carry a text of their own.
QString CurrentExceptionMessage();

// Runs body and shows any error escaping it in the standard error box.
void RunTrapped(const std::function<void()>& body);
