#include "engine/CleanupRun.h"

#include "core/TextFunctions.h"
#include "platform/FileSystem.h"
#include "platform/TickCount.h"

#include <climits>

namespace {

// The folder a saved web page keeps its files in: the page's stem followed by "_files",
// beside the page.
QByteArray CompanionOf(const QByteArray& page)
{
    const qsizetype dot = page.lastIndexOf('.');
    return (dot < 0 ? page : page.left(dot)) + "_files";
}

// The folder part of a path, with its "/".
QByteArray FolderPart(const QByteArray& path)
{
    return path.left(path.lastIndexOf('/') + 1);
}

} // namespace

QByteArray CleanupRun::MakeTempName(const QByteArray& base)
{
    const quint32 number = quint32(GetTickCount64()) & 0x7FFFFFFFu;
    const QByteArray suffix = "_mrgt_tmp_" + QByteArray::number(number);
    // A folder entry holds NameMaxBytes: the name gives way, never inside a character.
    qsizetype keep = qMin(base.size(), qsizetype(FileSystem::NameMaxBytes) - suffix.size());
    while (keep > 0 && keep < base.size() && (uchar(base.at(keep)) & 0xC0) == 0x80)
        --keep;
    return base.left(keep) + suffix;
}

bool CleanupRun::RemoveHtmlFile(const FolderHandle& folder, const QByteArray& name, const QByteArray& path,
                                QString* failure)
{
    const QByteArray companion = CompanionOf(name);
    const bool protect = folder.IsFolder(companion);
    QByteArray temporary;
    if (protect) {
        temporary = MakeTempName(companion);
        if (const int error = folder.RenameNoReplace(companion, temporary); error != 0) {
            if (failure)
                *failure = QStringLiteral("the companion folder could not be renamed: ") + FileSystem::ErrorText(error);
            const QString shown = ShowName(FolderPart(path) + companion);
            m_observer.CompanionRenameFailed(shown);
            AddLog(QStringLiteral("Rename failed for companion: ") + shown);
            return false;
        }
    }

    const bool removed = RemoveFile(folder, name, path, failure);

    if (protect && folder.RenameNoReplace(temporary, companion) != 0) {
        // The folder keeps its temporary name: tell the user where it is.
        const QString shown = ShowName(FolderPart(path) + companion);
        const QString shownTemporary = ShowName(FolderPart(path) + temporary);
        AddLog(QStringLiteral("Rename back failed for companion: ") + shownTemporary + QStringLiteral(" (was ") + shown
               + QLatin1Char(')'));
        m_observer.CompanionRenameFailed(shownTemporary + QStringLiteral("\n→ ") + shown);
    }
    return removed;
}

bool CleanupRun::RemoveHtmlFile(const QByteArray& path)
{
    QByteArray name;
    const FolderHandle folder = FolderHandle::OpenContaining(path, name);
    return RemoveHtmlFile(folder, name, path);
}
