#include "core/ProgramPaths.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString& ExeNameOverride()
{
    static QString path;
    return path;
}

} // namespace

QString ExeName()
{
    if (!ExeNameOverride().isEmpty())
        return ExeNameOverride();
    return QCoreApplication::applicationFilePath();
}

void SetExeName(const QString& path)
{
    ExeNameOverride() = path;
}

QString ProgramFolder()
{
    return QFileInfo(ExeName()).path() + QLatin1Char('/');
}

QString LogFolder()
{
    return ProgramFolder();
}

QString ApplicationTitle()
{
    const QString name = QFileInfo(ExeName()).completeBaseName();
    return name.left(1) + name.mid(1).toLower();
}
