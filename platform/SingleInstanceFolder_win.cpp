#include "platform/SingleInstance.h"

// The mark is a named object, not a file: no folder of the program's holds it.
QString SingleInstance::Folder()
{
    return QString();
}
