/*
 * Takes an error from where it is caught to where it is shown: RunTrapped catches whatever body
 * throws, CurrentExceptionMessage finds its text, and ShowException passes that to the host's
 * report or, with none set, to standard error.
 */
#include "core/Exception.h"

#include "core/ProgramPaths.h"

#include <cstdio>
#include <utility>

namespace {

ErrorReport& HostReport()
{
    static ErrorReport report;
    return report;
}

} // namespace

ErrorReport SetErrorReport(ErrorReport report)
{
    return std::exchange(HostReport(), std::move(report));
}

void ShowException(const QString& message)
{
    QString text = message;
    // The comparison is by character code: "Done" gains a dot, while "Done." and "Done!" stay as
    // they are.
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    const QString caption = ApplicationTitle();
    if (HostReport())
        HostReport()(text, caption);
    else
        std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
}

QString CurrentExceptionMessage()
{
    try {
        // Rethrowing lets the handlers below sort the error by type; with no error being handled,
        // this would end the program.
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
