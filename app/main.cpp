#include "app/Application.h"
#include "platform/SingleInstance.h"

#include <QByteArray>
#include <QList>

int main(int argc, char* argv[])
{
    // Every argument is a folder, even one named "-style" or "-platform".
    QList<QByteArray> folders;
    for (int i = 1; i < argc; ++i)
        folders.append(QByteArray(argv[i]));
    SetCommandLine(folders);

    SingleInstance instance(QStringLiteral("MRGT"));
    if (!instance.Acquire())
        return 1;
    // Qt sees the program name only: no argument may be taken as an option of Qt's.
    int qtArgc = 1;
    return RunApplication(qtArgc, argv);
}
