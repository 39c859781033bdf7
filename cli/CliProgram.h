#pragma once

#include <QByteArray>
#include <QList>

// marrowgate-cli from its arguments (after the program name) to its exit code: the user's
// language, the command line, settings.ini, then the cleanup or the undo (cli/CliHost).
// Needs a QCoreApplication.
int RunCliProgram(const QList<QByteArray>& arguments);

