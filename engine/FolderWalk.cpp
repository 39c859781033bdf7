#include "app/Unit1.h"

#include "app/TextFunctions.h"
#include "platform/FileSystem.h"
#include "platform/FolderReader.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>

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

int TForm1::CountFiles(const QString& folder)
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

bool TForm1::IsFolderEmpty(const QString& folder)
{
    FolderReader reader(folder);
    QString name;
    FolderReader::Kind kind;
    return !reader.next(name, kind);
}

void TForm1::ProcessFolder(const QString& folder, const QStringList* keepList, int& targeted, int& deleted,
                           int& failed)
{
    if (!keepList || keepList->isEmpty()) {
        AddLog(QStringLiteral("Skipped folder (no extensions specified): ") + folder);
        return;
    }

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
            ProgressBar->setValue(ProgressBar->value() + 1);
            ProcessMessages();

            const bool kept = IsKept(ext, *keepList);
            if (kept && (!CheckBoxDeleteSmallImage->isChecked() || !IsImage(ext)))
                continue;

            const QString full = folder + QLatin1Char('/') + name;
            const Verdict* verdict;
            bool removed;
            if (kept) {
                const int minWidth = StrToIntDef(EditWidth->text(), 0);
                const int minHeight = StrToIntDef(EditHeight->text(), 0);
                int width = 0;
                int height = 0;
                if (!GetImageSize(full, width, height) || (width >= minWidth && height >= minHeight))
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
            AddLog((removed ? verdict->done : verdict->failed) + full);
            ++targeted;
            ++(removed ? deleted : failed);
        }
    } // the folder's enumeration is closed before its subfolders are entered

    for (const QString& subfolder : std::as_const(subfolders))
        ProcessFolder(subfolder, keepList, targeted, deleted, failed);

    if (IsFolderEmpty(folder) && FileSystem::RemoveFolder(folder))
        AddLog(QStringLiteral("Removed empty folder: ") + folder);
}
