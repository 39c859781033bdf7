#include "platform/Shell.h"

#include <QDesktopServices>

namespace Shell {
namespace {

OpenUrlHandler& Handler()
{
    static OpenUrlHandler handler;
    return handler;
}

} // namespace

bool OpenUrl(const QUrl& url)
{
    if (Handler())
        return Handler()(url);
    return QDesktopServices::openUrl(url);
}

void SetOpenUrlHandler(OpenUrlHandler handler)
{
    Handler() = std::move(handler);
}

} // namespace Shell
