#include "cli/CliProgram.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    // Every argument is kept as the bytes received; Qt sees the program name only.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv); // no display needed, no window system touched
    return RunCliProgram(arguments);
}
