#include "engine/PreviewTotals.h"

#include "core/FileKinds.h"
#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"

#include <QMap>

#include <algorithm>

// "注意: RAW 画像 312 個 (.cr2 .nef)、動画 4 個 (.mp4) も削除されます": the files of valuable
// kinds among those that would go, by kind in the table's order; empty when there are none.
QString ValuableWarning(const QMap<QString, FolderPreview::Files>& goes)
{
    QStringList kinds;
    for (const ValuableKind& kind : ValuableKinds()) {
        int count = 0;
        QStringList met;
        for (const QString& extension : kind.extensions) {
            const auto found = goes.constFind(extension);
            if (found == goes.cend() || found->count == 0)
                continue;
            count += found->count;
            met.append(QLatin1Char('.') + extension);
        }
        if (count > 0)
            kinds.append(LoadStr(sValuableKindCount, count).arg(LoadStr(kind.nameId), CountText(count), met.join(QLatin1Char(' '))));
    }
    if (kinds.isEmpty())
        return QString();
    return LoadStr(sValuableWarning).arg(kinds.join(LoadStr(sListSeparator)));
}

PreviewTotals PreviewTotals::Of(const Previews& previews)
{
    PreviewTotals totals;
    FolderPreview all;
    for (const auto& [path, preview] : previews)
        all.Add(preview);
    totals.goes = all.goes;
    totals.bytes = all.bytes;
    totals.stays = all.stays;
    totals.smallImages = all.smallImages;
    totals.folders = all.folders;
    totals.systemEntries = all.systemEntries;
    totals.placeholders = all.placeholders;
    for (auto it = all.byExtension.cbegin(); it != all.byExtension.cend(); ++it)
        totals.byExtension.append({it.key(), it.value()});
    totals.valuableWarning = ValuableWarning(all.byExtension);
    // Largest first: what takes the most room is what the user wants to see.
    std::stable_sort(totals.byExtension.begin(), totals.byExtension.end(), [](const Extension& a, const Extension& b) {
        return a.files.bytes != b.files.bytes ? a.files.bytes > b.files.bytes : a.files.count > b.files.count;
    });
    return totals;
}
