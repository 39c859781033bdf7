#include "engine/CleanupRun.h"

#include "platform/FileSystem.h"
#include "platform/TickCount.h"

namespace {

// The folder a saved web page keeps its files in: the page's stem followed by "_files",
// beside the page.
QString CompanionFolderOf(const QString& htmlPath)
{
    const qsizetype slash = htmlPath.lastIndexOf(QLatin1Char('/'));
    const QString directory = htmlPath.left(slash + 1);
    const QString name = htmlPath.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    return directory + stem + QStringLiteral("_files");
}

} // namespace

QString CleanupRun::MakeTempName(const QString& base)
{
    const quint32 number = quint32(GetTickCount64()) & 0x7FFFFFFFu;
    return base + QStringLiteral("_mrgt_tmp_") + QString::number(number);
}

// Removes an html file without its companion folder going along: the folder is renamed
// away for the removal and back afterwards.
bool CleanupRun::RemoveHtmlFile(const QString& htmlPath)
{
    const QString companion = CompanionFolderOf(htmlPath);
    const bool protect = FileSystem::DirectoryExists(companion);
    QString temporary;
    if (protect) {
        temporary = MakeTempName(companion);
        if (!FileSystem::RenameNoReplace(companion, temporary)) {
            m_observer.CompanionRenameFailed(companion);
            m_observer.AddLog(QStringLiteral("Rename failed for companion: ") + companion);
            return false;
        }
    }

    const bool removed = RemoveFile(htmlPath);

    if (protect && !FileSystem::RenameNoReplace(temporary, companion)) {
        // The folder keeps its temporary name: tell the user where it is.
        m_observer.AddLog(QStringLiteral("Rename back failed for companion: ") + temporary + QStringLiteral(" (was ")
                       + companion + QLatin1Char(')'));
        m_observer.CompanionRenameFailed(temporary + QStringLiteral("\n→ ") + companion);
    }
    return removed;
}
