#include "cli/CliProgram.h"
#include "platform/FileSystem.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    // Every argument is kept as the bytes received; Qt sees the program name only.
    const QList<QByteArray> arguments = FileSystem::CommandLine(argc, argv);
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv); // no display needed, no window system touched
    return RunCliProgram(arguments);
}
