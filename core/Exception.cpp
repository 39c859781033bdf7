#include "core/Exception.h"

#include "core/ProgramPaths.h"
#include "platform/Dialogs.h"

void ShowException(const QString& message)
{
    QString text = message;
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    Dialogs::MessageBox(text, ApplicationTitle(), Dialogs::Buttons::Ok, Dialogs::Icon::Error);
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
