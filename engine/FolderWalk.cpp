#include "engine/CleanupRun.h"

#include "engine/ImageSize.h"
#include "platform/FileSystem.h"
#include "platform/FolderReader.h"

namespace {

// The text after the last "." of a file name; empty without one or when it ends the name.
QStringView ExtensionOf(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QStringView() : name.mid(dot + 1);
}

bool IsKept(QStringView ext, const QStringList& keepList)
{
    if (ext.isEmpty())
        return false;
    for (const QString& entry : keepList) {
        if (ext.compare(entry, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The log lines of a removal, for success and for failure.
struct Verdict {
    QString done;
    QString failed;
};
const Verdict SmallImage{QStringLiteral("Deleted (small-dimension images): "),
                         QStringLiteral("Failed to delete (small-dimension images): ")};
const Verdict HtmlSafe{QStringLiteral("Deleted (html-safe): "), QStringLiteral("Failed to delete (html-safe): ")};
const Verdict Plain{QStringLiteral("Deleted: "), QStringLiteral("Failed to delete: ")};

bool IsHtml(QStringView ext)
{
    return ext.compare(QLatin1String("htm"), Qt::CaseInsensitive) == 0
        || ext.compare(QLatin1String("html"), Qt::CaseInsensitive) == 0;
}

bool IsImage(QStringView ext)
{
    static const QString images = QStringLiteral(",jpg,jpeg,png,gif,bmp,webp,avif,heic,hif,");
    return images.contains(QLatin1Char(',') + ext.toString().toLower() + QLatin1Char(','));
}

} // namespace

int CleanupRun::CountFiles(const QString& folder)
{
    int count = 0;
    QStringList subfolders;
    {
        FolderReader reader(folder);
        QString name;
        FolderReader::Kind kind;
        while (reader.next(name, kind)) {
            if (kind == FolderReader::Kind::File)
                ++count;
            else if (kind == FolderReader::Kind::Folder)
                subfolders.append(folder + QLatin1Char('/') + name);
        }
    } // closed before going deeper: a deep tree never runs out of open folders
    for (const QString& subfolder : std::as_const(subfolders))
        count += CountFiles(subfolder);
    return count;
}

bool CleanupRun::IsFolderEmpty(const QString& folder)
{
    FolderReader reader(folder);
    QString name;
    FolderReader::Kind kind;
    return !reader.next(name, kind);
}

RunCounters CleanupRun::ProcessFolder(const QString& folder, const QStringList* keepList)
{
    RunCounters counters;
    if (!keepList || keepList->isEmpty()) {
        m_observer.AddLog(QStringLiteral("Skipped folder (no extensions specified): ") + folder);
        return counters;
    }
    Walk(folder, *keepList, counters);
    return counters;
}

void CleanupRun::Walk(const QString& folder, const QStringList& keepList, RunCounters& counters)
{
    QStringList subfolders;
    {
        FolderReader reader(folder);
        QString name;
        FolderReader::Kind kind;
        while (reader.next(name, kind)) {
            if (kind == FolderReader::Kind::Folder) {
                subfolders.append(folder + QLatin1Char('/') + name);
                continue;
            }
            if (kind == FolderReader::Kind::FolderLink)
                continue; // never entered, never removed: the cleanup stays inside the chosen folder

            const QStringView ext = ExtensionOf(name);
            m_observer.ProgressStep();
            if (!m_observer.GoOn()) {
                m_stopped = true;
                return;
            }

            const bool kept = IsKept(ext, keepList);
            if (kept && (!m_options.deleteSmallImages || !IsImage(ext)))
                continue;

            const QString full = folder + QLatin1Char('/') + name;
            const Verdict* verdict;
            bool removed;
            if (kept) {
                int width = 0;
                int height = 0;
                if (!GetImageSize(full, width, height) || (width >= m_options.minWidth && height >= m_options.minHeight))
                    continue; // unreadable images stay
                verdict = &SmallImage;
                removed = RemoveFile(full);
            } else if (IsHtml(ext)) {
                verdict = &HtmlSafe;
                removed = RemoveHtmlFile(full);
            } else {
                verdict = &Plain;
                removed = RemoveFile(full);
            }
            m_observer.AddLog((removed ? verdict->done : verdict->failed) + full);
            ++counters.targeted;
            ++(removed ? counters.deleted : counters.failed);
        }
    } // the folder's enumeration is closed before its subfolders are entered

    for (const QString& subfolder : std::as_const(subfolders)) {
        Walk(subfolder, keepList, counters);
        if (m_stopped)
            return;
    }

    if (IsFolderEmpty(folder) && FileSystem::RemoveFolder(folder))
        m_observer.AddLog(QStringLiteral("Removed empty folder: ") + folder);
}
