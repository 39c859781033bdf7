#pragma once

#include "engine/CleanupSession.h"

#include <QList>
#include <QMap>
#include <QString>

// What the previews of a batch's folders add up to, as a confirmation tells it: the files
// and bytes that would go, what would stay, and what would go by extension, largest first.
struct PreviewTotals {
    struct Extension {
        QString extension; // as shown, "" for none
        FolderPreview::Files files;
    };

    int goes = 0;
    qint64 bytes = 0;
    int stays = 0;
    int smallImages = 0;
    int folders = 0; // folders that would be removed
    int systemEntries = 0; // of what stays: the system's own files (FolderPreview)
    int placeholders = 0;  // cloud files online only, never read
    QList<Extension> byExtension;
    QString valuableWarning; // ValuableWarning of what would go

    // Nothing would go: no file, no empty folder.
    bool Nothing() const { return goes == 0 && folders == 0; }

    static PreviewTotals Of(const Previews& previews);
};

// "注意: RAW 画像 312 個 (.cr2 .nef)、動画 4 個 (.mp4) も削除されます": the files of valuable
// kinds (core/FileKinds) among those that would go, by kind in the table's order; empty
// when there are none.
QString ValuableWarning(const QMap<QString, FolderPreview::Files>& goes);
