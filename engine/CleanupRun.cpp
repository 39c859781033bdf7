#include "engine/CleanupRun.h"

#include "engine/KeepList.h"
#include "engine/TrashRecord.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>

namespace {

const QString Separator(71, QLatin1Char('-'));

} // namespace

CleanupRun::CleanupRun(RunOptions options, RunObserver& observer)
    : m_options(std::move(options))
    , m_observer(observer)
    , m_trash(std::make_unique<Trash>()) // it also knows the trash folders, which are never walked
{
    for (const QByteArray& folder : std::as_const(m_options.protectedFolders)) {
        const FolderHandle handle = FolderHandle::Open(folder);
        if (handle.IsOpen())
            m_protected.append(handle.Id());
    }
}

CleanupRun::~CleanupRun()
{
    FinishRecord();
}

bool CleanupRun::IsRefusedTarget(const QByteArray& folder)
{
    const FolderHandle chosen = FolderHandle::Open(folder);
    if (!chosen.IsOpen())
        return false;
    const EntryId id = chosen.Id();
    for (const QString& refused : {QDir::rootPath(), QDir::homePath()}) {
        const FolderHandle other = FolderHandle::Open(QFile::encodeName(refused));
        if (other.IsOpen() && other.Id() == id)
            return true;
    }
    return false;
}

std::optional<RunCounters> CleanupRun::RunFolder(const QByteArray& folder, int total)
{
    Chosen chosen = Open(folder);
    if (!chosen.isFolder)
        return std::nullopt;
    AddLog(Separator);
    AddLog(QStringLiteral("Starting processing folder: ") + chosen.shown);
    AddLog(QStringLiteral("Excluding extensions: ") + m_options.keepListText);
    AddLog(Separator);
    m_observer.ProgressStart(total);
    QStringList keepList;
    ParseKeepList(m_options.keepListText, keepList);
    const RunCounters counters = ProcessFolder(chosen, &keepList);
    AddLog(Separator);
    AddLog((m_stopped ? QStringLiteral("Cancelled: ") : QStringLiteral("Finished processing folder: ")) + chosen.shown);
    AddLog(QStringLiteral("Total files in folder: ") + QString::number(total));
    AddLog(QStringLiteral("Total files targeted for deletion: ") + QString::number(counters.targeted));
    AddLog(QStringLiteral("Successfully deleted: ") + QString::number(counters.deleted));
    AddLog(QStringLiteral("Failed to delete: ") + QString::number(counters.failed));
    AddLog(Separator);
    return counters;
}
