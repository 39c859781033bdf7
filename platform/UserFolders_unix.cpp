#include "platform/UserFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// An XDG base folder: the variable when it names an absolute path, else the default
// under the home folder.
QString XdgFolder(const char* variable, const QString& underHome)
{
    const QString value = QFile::decodeName(qgetenv(variable));
    if (QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + QLatin1Char('/') + underHome;
}

} // namespace

namespace UserFolders {

QString Settings()
{
    return XdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/marrowgate/");
}

QString Log()
{
    return XdgFolder("XDG_STATE_HOME", QStringLiteral(".local/state")) + QStringLiteral("/marrowgate/");
}

bool Writable(const QString& folder)
{
    // What the kernel answers for this user (access(2)): a read-only mount or an
    // immutable folder is not writable, even for root.
    return QFileInfo(folder).isWritable();
}

bool FileWritable(const QString& file)
{
    const QFileInfo info(file);
    return info.isFile() && info.isWritable();
}

// Each missing folder readable by the user only.
void Make(const QString& path)
{
    if (QFileInfo(path).isDir())
        return;
    QString made;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        made += QLatin1Char('/') + part;
        if (!QFileInfo(made).isDir())
            QDir().mkdir(made, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

} // namespace UserFolders
