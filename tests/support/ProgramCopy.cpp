#include "ProgramCopy.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

namespace {

// Generous bounds: a loaded machine is slow, not wrong.
const int WindowTimeout = 60000;
const int GoneTimeout = 5000;
const int ExitTimeout = 60000;

// Runs xdotool; its standard output, or nothing when it failed or took too long.
QString Xdotool(const QStringList& arguments, int timeout = 10000)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForFinished(timeout)) {
        xdotool.kill();
        xdotool.waitForFinished();
        return QString();
    }
    return QString::fromLatin1(xdotool.readAllStandardOutput()).trimmed();
}

// Search arguments for the visible windows of the process with a title; "--all" because
// xdotool otherwise takes a window that meets any one of the conditions.
QStringList WindowSearch(const QProcess& process, const QString& titlePattern)
{
    return {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
            QStringLiteral("--pid"), QString::number(process.processId()), QStringLiteral("--name"), titlePattern};
}

} // namespace

ProgramCopy::ProgramCopy(const QString& program, const QString& parent)
    : m_dir(parent.isEmpty() ? QDir::tempPath() + QStringLiteral("/ProgramCopy-XXXXXX")
                             : parent + QStringLiteral("/program-XXXXXX"))
    , m_program(program)
{
    m_valid = m_dir.isValid() && QDir(m_dir.path()).mkdir(QStringLiteral("run"))
        && QDir(m_dir.path()).mkdir(QStringLiteral("data"))
        && QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
        && QDir().mkpath(QFileInfo(this->program()).path()) && QFile::copy(BuiltProgram(), this->program());
}

QProcessEnvironment ProgramCopy::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const auto& [name, value] : m_environment) {
        if (value.isEmpty())
            environment.remove(name);
        else
            environment.insert(name, value);
    }
    return environment;
}

bool ProgramCopy::start(QProcess& process, const QStringList& arguments, const QString& workingFolder) const
{
    process.setProcessEnvironment(environment());
    process.setWorkingDirectory(workingFolder.isEmpty() ? folder() : workingFolder);
    // What the program says on standard error (a sanitizer's report among it) shows in the test's output.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program(), arguments);
    return process.waitForStarted();
}

QString ProgramCopy::waitForWindow(const QProcess& process, const QString& titlePattern)
{
    QStringList search = WindowSearch(process, titlePattern);
    search.insert(1, QStringLiteral("--sync"));
    return Xdotool(search, WindowTimeout).section(QLatin1Char('\n'), 0, 0);
}

bool ProgramCopy::isShown(const QProcess& process, const QString& titlePattern)
{
    return !Xdotool(WindowSearch(process, titlePattern)).isEmpty();
}

bool ProgramCopy::answerBox(const QProcess& process, const QString& title, const QString& key)
{
    const QString pattern = QLatin1Char('^') + title + QLatin1Char('$');
    const QString box = waitForWindow(process, pattern);
    if (box.isEmpty())
        return false;
    // A real key press in the focused box, as a user's, focus and key in one xdotool
    // call. ("key --window" picks per event between server input, while the window has
    // the focus, and a sent event: the press goes in as input, the box closes, the
    // release is sent to the closed box and lost, and the key stays held down for the
    // next box.) The main window may take the focus back while the box comes up; the
    // key is then lost, and pressed again as long as the box is there.
    for (int attempt = 0; attempt < 10; ++attempt) {
        Xdotool(QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync"), box, QStringLiteral("key")}
                + key.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        QDeadlineTimer deadline(GoneTimeout);
        while (!deadline.hasExpired()) {
            if (!isShown(process, pattern))
                return true;
            QThread::msleep(50);
        }
    }
    return false;
}

bool ProgramCopy::pressKey(const QString& window, const QString& keys)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync"), window,
                                                          QStringLiteral("key")}
                                                  + keys.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

bool ProgramCopy::closeWindow(const QString& window)
{
    return QProcess::execute(QStringLiteral(X11_CLOSE_TOOL), {window}) == 0;
}

int ProgramCopy::waitForExit(QProcess& process)
{
    // waitForFinished() answers false for a process already seen to end.
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(ExitTimeout))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
