#include "platform/Shell.h"

#include <QDesktopServices>
#include <QFile>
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

// What xdg-mime says of a local file or folder: the desktop entry of the application that
// opens it, empty when none does.
QString DefaultApplication(const QString& xdgMime, const QString& path)
{
    const auto ask = [&](const QStringList& arguments) {
        QProcess query;
        query.start(xdgMime, arguments);
        if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
            return QString();
        return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
    };
    const QString type = QFileInfo(path).isDir() ? QStringLiteral("inode/directory")
                                                 : ask({QStringLiteral("query"), QStringLiteral("filetype"), path})
                                                       .section(QLatin1Char(';'), 0, 0);
    return type.isEmpty() ? QString() : ask({QStringLiteral("query"), QStringLiteral("default"), type});
}

// An application that runs in a terminal (vim, less) shows nothing when started from a
// window: the desktop's opener starts it without one.
bool RunsInTerminal(const QString& desktopEntry)
{
    QFile entry(QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopEntry));
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    while (!entry.atEnd()) {
        const QByteArray line = entry.readLine().trimmed();
        if (line.startsWith("Terminal="))
            return line.mid(9).trimmed() == "true";
    }
    return false;
}

// Opens a local file or folder with its default application. Where xdg-mime can say which
// that is, false when there is none (the desktop's opener would start and fail unseen);
// elsewhere, the system's answer.
bool OpenLocal(const QUrl& url)
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (!xdgMime.isEmpty()) {
        const QString application = DefaultApplication(xdgMime, url.toLocalFile());
        if (application.isEmpty() || RunsInTerminal(application))
            return false;
    }
    return QDesktopServices::openUrl(url);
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
        return Handler()(folder) || Handler()(QUrl::fromLocalFile(path));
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
    return OpenLocal(folder) || OpenLocal(QUrl::fromLocalFile(path));
}

void SetOpenUrlHandler(OpenUrlHandler handler)
{
    Handler() = std::move(handler);
}

} // namespace Shell
