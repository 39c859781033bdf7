#include "app/Unit1.h"

#include "engine/PreviewTotals.h"
#include "engine/Reports.h"
#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"
#include "platform/Dialogs.h"
#include "platform/FileSystem.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>

#include <algorithm>

// Before anything goes, the chosen folders are walked by the engine in a mode that removes
// nothing; the confirmation then says which folders, what is done with the files (the
// trash, or gone for good) and how many files of what size would go, with a table by
// extension in its details. Targets that are never right are refused first.

namespace {

constexpr int ShownFolders = 10;

constexpr int ShownStayingExtensions = 5;

// "残る: 1,234 個 (jpg 1,200, png 34)": the most frequent extensions of what would stay.
QString StaysSummary(int stays, const QMap<QString, int>& byExtension)
{
    QList<QPair<QString, int>> rows;
    for (auto it = byExtension.cbegin(); it != byExtension.cend(); ++it)
        rows.append({it.key(), it.value()});
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList shown;
    for (const auto& [extension, count] : rows.mid(0, ShownStayingExtensions))
        shown.append((extension.isEmpty() ? LoadStr(sDetailsNoExtension) : extension) + QLatin1Char(' ') + CountText(count));
    if (rows.size() > ShownStayingExtensions)
        shown.append(QStringLiteral("…"));
    const QString list = shown.isEmpty() ? QString() : QStringLiteral(" (") + shown.join(QStringLiteral(", ")) + QLatin1Char(')');
    return LoadStr(sStaysSummary, stays).arg(CountText(stays), list);
}

} // namespace

// The confirmation's own text: the question, the keep list as typed, the small-image notice.
QString TForm1::ConfirmationText() const
{
    QString text = LoadStr(sConfirmQuestion) + QStringLiteral("\n\n") + LoadStr(sKeepListLabel) + EditExtensions->text();
    if (CheckBoxDeleteSmallImage->isChecked())
        text += QStringLiteral("\n\n") + LoadStr(sSmallImageNotice);
    return text;
}

// The paths of a batch that are not cleaned ("/" and the home folder itself, paths that are
// missing, no folder or cannot be opened) are named in one box, each as what it is; the folders among the
// paths go on to their confirmation, and with none left nothing else is asked.
void TForm1::Refused(const QList<RefusedPath>& paths, bool folderRemains)
{
    Dialogs::MessageBox(RefusalText(paths, folderRemains), LoadStr(sBusyCaption), Dialogs::Buttons::Ok,
                        Dialogs::Icon::Warning);
}

// The confirmation: the question and the keep list, then the folders, the mode and what
// would go; the table by extension in the details. In permanent mode Enter cancels.
bool TForm1::Confirm(const RunOptions& options, const Previews& previews)
{
    QString text = ConfirmationText();
    QString details;
    bool warned = false;
    if (previews.isEmpty()) {
        text += QStringLiteral("\n\n") + LoadStr(sPreviewNoFolder);
    } else {
        QStringList folders;
        QStringList withoutTrash;
        int goes = 0;
        int stays = 0;
        int smallImages = 0;
        int removedFolders = 0;
        int systemEntries = 0;
        int placeholders = 0;
        qint64 bytes = 0;
        QMap<QString, FolderPreview::Files> byExtension;
        QMap<QString, int> staysByExtension;
        for (const auto& [path, preview] : previews) {
            if (folders.size() < ShownFolders)
                folders.append(ShowName(path));
            if (!preview.noTrash.isEmpty())
                withoutTrash.append(ShowName(path) + QStringLiteral(" (") + preview.noTrash + QLatin1Char(')'));
            goes += preview.goes;
            stays += preview.stays;
            smallImages += preview.smallImages;
            removedFolders += preview.folders;
            systemEntries += preview.systemEntries;
            placeholders += preview.placeholders;
            bytes += preview.bytes;
            for (auto it = preview.byExtension.cbegin(); it != preview.byExtension.cend(); ++it) {
                byExtension[it.key()].count += it->count;
                byExtension[it.key()].bytes += it->bytes;
            }
            for (auto it = preview.staysByExtension.cbegin(); it != preview.staysByExtension.cend(); ++it)
                staysByExtension[it.key()] += it.value();
        }
        // What matters most comes right after the question: valuable files that would go,
        // and a keep list that keeps nothing.
        const QString warning = ValuableWarning(byExtension);
        if (!warning.isEmpty())
            text += QStringLiteral("\n\n") + warning;
        if (stays == 0 && goes > 0)
            text += QStringLiteral("\n\n") + LoadStr(sNothingStays).arg(options.keepListText);
        warned = !warning.isEmpty() || (stays == 0 && goes > 0);
        if (previews.size() > ShownFolders)
            folders.append(LoadStr(sPreviewMoreFolders, previews.size() - ShownFolders)
                               .arg(CountText(previews.size() - ShownFolders)));
        text += QStringLiteral("\n\n") + folders.join(QLatin1Char('\n'));
        text += QStringLiteral("\n\n") + LoadStr(options.useTrash ? sPreviewToTrash : sPreviewPermanent);
        text += QLatin1Char('\n');
        text += goes == 0 && removedFolders == 0 ? LoadStr(sPreviewNothing)
                                                 : LoadStr(sPreviewTotals, goes).arg(CountText(goes), SizeText(bytes));
        // The folder the user chose is named when it goes itself, not only counted.
        const QString chosenGo = ChosenFoldersGo(previews);
        if (!chosenGo.isEmpty())
            text += QLatin1Char('\n') + chosenGo;
        if (stays > 0)
            text += QLatin1Char('\n') + StaysSummary(stays, staysByExtension);
        if (placeholders > 0)
            text += QLatin1Char('\n') + LoadStr(sPreviewPlaceholders).arg(CountText(placeholders));
        // Said before anything happens: where no trash can be made, the files stay.
        if (!withoutTrash.isEmpty())
            text += QStringLiteral("\n\n") + LoadStr(sPreviewNoTrash) + QLatin1Char('\n') + withoutTrash.join(QLatin1Char('\n'));

        // Largest first: what takes the most room is what the user wants to see.
        QList<QPair<QString, FolderPreview::Files>> rows;
        for (auto it = byExtension.cbegin(); it != byExtension.cend(); ++it)
            rows.append({it.key(), it.value()});
        std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.second.bytes != b.second.bytes ? a.second.bytes > b.second.bytes
                                                    : a.second.count > b.second.count;
        });
        QStringList lines;
        for (const auto& [extension, files] : rows)
            lines.append(LoadStr(sDetailsExtension, files.count)
                             .arg(extension.isEmpty() ? LoadStr(sDetailsNoExtension) : QLatin1Char('.') + extension,
                                  CountText(files.count), SizeText(files.bytes)));
        if (smallImages > 0)
            lines.append(LoadStr(sDetailsSmallImages).arg(CountText(smallImages)));
        lines.append(QString());
        lines.append(LoadStr(sDetailsStay).arg(CountText(stays)));
        if (systemEntries > 0)
            lines.append(LoadStr(sDetailsSystemEntries).arg(CountText(systemEntries)));
        lines.append(LoadStr(sDetailsFolders).arg(CountText(removedFolders)));
        details = lines.join(QLatin1Char('\n'));
    }
    Dialogs::Box box{text, LoadStr(sConfirmCaption), Dialogs::Buttons::OkCancel, Dialogs::Icon::Warning};
    box.defaultButton = options.useTrash ? Dialogs::Answer::Ok : Dialogs::Answer::Cancel;
    box.details = details;
    box.detailsOpen = warned; // the table by extension shows at once beside a warning
    return Dialogs::MessageBox(box) != Dialogs::Answer::Cancel;
}
