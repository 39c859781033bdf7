#include "app/Application.h"
#include "platform/FileSystem.h"
#include "platform/SingleInstance.h"

#include <QByteArray>
#include <QList>

int main(int argc, char* argv[])
{
    // Every argument is a folder, even one named "-style" or "-platform"; its bytes are kept
    // as received, for this start's run or for a hand-over to a running window.
    const QList<QByteArray> arguments = FileSystem::CommandLine(argc, argv);

    // Exit code 0 when a running window took the folders, 1 when none could (said in a box
    // when the window runs with other rights).
    // Qt sees the program name only: no argument may be taken as an option of Qt's.
    int qtArgc = 1;
    SingleInstance instance(QStringLiteral("MRGT"));
    switch (StartOrHandOver(instance, arguments)) {
    case Start::First: break;
    case Start::HandedOver: return 0;
    case Start::Failed: return 1;
    case Start::Refused: return ShowHandOverRefused(qtArgc, argv);
    case Start::NoMark: return TellCannotStart(qtArgc, argv, instance.Problem());
    }
    return RunApplication(qtArgc, argv, instance, arguments);
}
