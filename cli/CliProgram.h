#pragma once

#include <QByteArray>
#include <QList>

// marrowgate-cli from its arguments (after the program name) to its exit code: the user's
// language, the command line, settings.ini, then the cleanup or the undo (cli/CliHost).
// Needs a QCoreApplication.
int RunCliProgram(const QList<QByteArray>& arguments);

// True when the user's language for messages (LC_ALL, else LC_MESSAGES, else LANG) is
// Japanese: the built-in texts. Any other language takes the English module.
bool UserLanguageIsJapanese();
