/*
 * Runs the trash-cli commands as child processes and turns their output into values a test can
 * compare. Listing and both kinds of restore go through Run, which feeds the input, waits for the
 * end and reports failure through the exit code. The search for *.trashinfo files starts no
 * process and reads the folders directly.
 */
#include "TrashCli.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

QString Run(const QString& program, const QStringList& arguments, const QByteArray& input, int* exitCode)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Makes Python write UTF-8 whatever the locale, which the decoding at the end of Run relies
    // on.
    environment.insert(QStringLiteral("PYTHONUTF8"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        qWarning("%s does not start", qPrintable(program));
        *exitCode = -1;
        return QString();
    }
    process.write(input);
    // End of input: a program that asks more than input answers gets an end of file instead of
    // waiting.
    process.closeWriteChannel();
    process.waitForFinished(300000);
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QByteArray errors = process.readAllStandardError();
    if (!errors.isEmpty())
        qWarning("%s: %s", qPrintable(program), errors.constData());
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

QString TrashList()
{
    int exitCode = 0;
    return Run(QStringLiteral("trash-list"), {}, QByteArray(), &exitCode);
}

bool TrashRestore(const QString& path)
{
    int exitCode = 0;
    // The output must contain the prompt as well, so a run that exits with 0 without asking gives
    // false.
    const QString output = Run(QStringLiteral("trash-restore"), {path}, "0\n", &exitCode);
    return exitCode == 0 && output.contains(QStringLiteral("What file to restore"));
}

int TrashRestoreAll(const QString& folder)
{
    // The files are gathered with list() before the first restore changes the trash. The added '/'
    // keeps /tmp/ab/x out when folder is /tmp/a.
    static const char script[] = R"(
import os, sys
from trashcli import fs
from trashcli.restore import RestoreCmd, restore
cmd = RestoreCmd(stdout=sys.stdout, stderr=sys.stderr, environ=os.environ, exit=sys.exit, input=input)
count = 0
for trashed in list(cmd.all_trashed_files()):
    if trashed.original_location.startswith(sys.argv[1] + '/'):
        restore(trashed, os.path.exists, fs)
        count += 1
print(count)
)";
    // The interpreter trash-cli itself runs on, which has its modules.
    QFile launcher(QStandardPaths::findExecutable(QStringLiteral("trash-restore")));
    QString python = QStringLiteral("python3");
    if (launcher.open(QIODevice::ReadOnly)) {
        const QByteArray firstLine = launcher.readLine().trimmed();
        // "#!/usr/bin/python3" gives "/usr/bin/python3"; a line with a space, such as
        // "#!/usr/bin/env python3", leaves plain python3.
        if (firstLine.startsWith("#!/") && !firstLine.contains(' '))
            python = QString::fromUtf8(firstLine.mid(2));
    }
    int exitCode = 0;
    const QString output = Run(python, {QStringLiteral("-c"), QString::fromLatin1(script), folder},
                               QByteArray(), &exitCode);
    bool ok = false;
    // The whole output must be one number, so anything else printed gives -1.
    const int count = output.trimmed().toInt(&ok);
    return exitCode == 0 && ok ? count : -1;
}

QStringList TrashInfoFiles(const QString& folder)
{
    QStringList files;
    // Hidden is needed to enter folders such as .Trash-1000. The paths come in no sorted order.
    QDirIterator it(folder, {QStringLiteral("*.trashinfo")}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}
