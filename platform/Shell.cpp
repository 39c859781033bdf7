#include "platform/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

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

bool ShowFile(const QString& path)
{
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    if (Handler())
        return Handler()(folder);
    const QString gdbus = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
    if (!gdbus.isEmpty() && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        QProcess call;
        call.start(gdbus, {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--timeout"),
                           QStringLiteral("5"), QStringLiteral("--dest"), QStringLiteral("org.freedesktop.FileManager1"),
                           QStringLiteral("--object-path"), QStringLiteral("/org/freedesktop/FileManager1"),
                           QStringLiteral("--method"), QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
                           QStringLiteral("['%1']").arg(QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()).replace(QLatin1Char('\''), QStringLiteral("%27"))),
                           QString()});
        if (call.waitForFinished(6000) && call.exitStatus() == QProcess::NormalExit && call.exitCode() == 0)
            return true;
    }
    return QDesktopServices::openUrl(folder);
}

void SetOpenUrlHandler(OpenUrlHandler handler)
{
    Handler() = std::move(handler);
}

} // namespace Shell
