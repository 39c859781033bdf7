#include "engine/PreviewTotals.h"

#include <QMap>

#include <algorithm>

PreviewTotals PreviewTotals::Of(const Previews& previews)
{
    PreviewTotals totals;
    QMap<QString, FolderPreview::Files> byExtension;
    for (const auto& [path, preview] : previews) {
        totals.goes += preview.goes;
        totals.bytes += preview.bytes;
        totals.stays += preview.stays;
        totals.smallImages += preview.smallImages;
        totals.folders += preview.folders;
        for (auto it = preview.byExtension.cbegin(); it != preview.byExtension.cend(); ++it) {
            byExtension[it.key()].count += it->count;
            byExtension[it.key()].bytes += it->bytes;
        }
    }
    for (auto it = byExtension.cbegin(); it != byExtension.cend(); ++it)
        totals.byExtension.append({it.key(), it.value()});
    // Largest first: what takes the most room is what the user wants to see.
    std::stable_sort(totals.byExtension.begin(), totals.byExtension.end(), [](const Extension& a, const Extension& b) {
        return a.files.bytes != b.files.bytes ? a.files.bytes > b.files.bytes : a.files.count > b.files.count;
    });
    return totals;
}
