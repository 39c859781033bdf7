#include "engine/CleanupRun.h"

#include "engine/KeepList.h"
#include "platform/Trash.h"

namespace {

const QString Separator(71, QLatin1Char('-'));

} // namespace

CleanupRun::CleanupRun(RunOptions options, RunObserver& observer)
    : m_options(std::move(options))
    , m_observer(observer)
{
}

CleanupRun::~CleanupRun() = default;

RunCounters CleanupRun::RunFolder(const QString& folder)
{
    m_observer.AddLog(Separator);
    m_observer.AddLog(QStringLiteral("Starting processing folder: ") + folder);
    m_observer.AddLog(QStringLiteral("Excluding extensions: ") + m_options.keepListText);
    m_observer.AddLog(Separator);
    const int total = CountFiles(folder);
    m_observer.ProgressStart(total);
    QStringList keepList;
    ParseKeepList(m_options.keepListText, keepList);
    const RunCounters counters = ProcessFolder(folder, &keepList);
    m_observer.AddLog(Separator);
    m_observer.AddLog(QStringLiteral("Finished processing folder: ") + folder);
    m_observer.AddLog(QStringLiteral("Total files in folder: ") + QString::number(total));
    m_observer.AddLog(QStringLiteral("Total files targeted for deletion: ") + QString::number(counters.targeted));
    m_observer.AddLog(QStringLiteral("Successfully deleted: ") + QString::number(counters.deleted));
    m_observer.AddLog(QStringLiteral("Failed to delete: ") + QString::number(counters.failed));
    m_observer.AddLog(Separator);
    return counters;
}
