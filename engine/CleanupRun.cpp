#include "engine/CleanupRun.h"

#include "engine/KeepList.h"
#include "engine/TrashRecord.h"
#include "platform/Trash.h"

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

RunCounters CleanupRun::RunFolder(const QByteArray& folder)
{
    Chosen chosen = Open(folder);
    AddLog(Separator);
    AddLog(QStringLiteral("Starting processing folder: ") + chosen.shown);
    AddLog(QStringLiteral("Excluding extensions: ") + m_options.keepListText);
    AddLog(Separator);
    const int total = CountFiles(chosen);
    m_observer.ProgressStart(total);
    QStringList keepList;
    ParseKeepList(m_options.keepListText, keepList);
    const RunCounters counters = ProcessFolder(chosen, &keepList);
    AddLog(Separator);
    AddLog(QStringLiteral("Finished processing folder: ") + chosen.shown);
    AddLog(QStringLiteral("Total files in folder: ") + QString::number(total));
    AddLog(QStringLiteral("Total files targeted for deletion: ") + QString::number(counters.targeted));
    AddLog(QStringLiteral("Successfully deleted: ") + QString::number(counters.deleted));
    AddLog(QStringLiteral("Failed to delete: ") + QString::number(counters.failed));
    AddLog(Separator);
    return counters;
}
