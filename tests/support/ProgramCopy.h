#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The built MRGT copied into a temporary program folder, where it keeps settings.ini and
// mrgt_log.txt, and started from there as a user would, on the test's X server. Each copy
// has its own runtime folder (so its instance mark meets no other run) and its own data
// folder (so its trash is dataHome()/Trash, never the user's). Windows are found and boxes
// answered through the X server (xdotool), closes sent as a window manager sends them.
class ProgramCopy
{
public:
    // The program is copied to program, a path inside the copy's folder ("bin/MRGT" for an
    // install tree); the copy's folder is a new folder in parent (by default, in the temp
    // folder).
    explicit ProgramCopy(const QString& program = QStringLiteral("MRGT"), const QString& parent = QString());

    bool isValid() const { return m_valid; }
    QString folder() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    QString program() const { return m_dir.filePath(m_program); }
    QString runtimeFolder() const { return m_dir.filePath(QStringLiteral("run")); }
    QString dataHome() const { return m_dir.filePath(QStringLiteral("data")); }

    // A variable of the environment the copy starts in (an empty value removes it).
    void setEnvironment(const QString& name, const QString& value) { m_environment.append({name, value}); }

    // The environment the copy starts in.
    QProcessEnvironment environment() const;
    // Starts the copy with these arguments, in the copy's folder unless workingFolder is
    // given; the process is killed when it goes.
    bool start(QProcess& process, const QStringList& arguments = {}, const QString& workingFolder = {}) const;

    // The id of a visible window of the process whose title matches the pattern (an
    // extended regular expression), waiting until one appears; empty when none did.
    static QString waitForWindow(const QProcess& process, const QString& titlePattern);
    // Whether such a window is shown now.
    static bool isShown(const QProcess& process, const QString& titlePattern);
    // Waits for the box with this exact title and presses the key in it ("Return" for
    // its default button, "Escape" for its escape button; several keys separated by
    // blanks are pressed in turn) until the box has gone.
    static bool answerBox(const QProcess& process, const QString& title, const QString& key);
    // Presses keys (blank-separated) in a window, as a user typing in it.
    static bool pressKey(const QString& window, const QString& keys);
    // Asks the window to close, as a window manager's close button does.
    static bool closeWindow(const QString& window);
    // Waits for the process to end; its exit code, or -1 when it did not end normally.
    static int waitForExit(QProcess& process);

private:
    QTemporaryDir m_dir;
    QString m_program;
    QList<QPair<QString, QString>> m_environment;
    bool m_valid = false;
};
