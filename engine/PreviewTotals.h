#pragma once

#include "engine/CleanupSession.h"

#include <QList>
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
    QList<Extension> byExtension;

    // Nothing would go: no file, no empty folder.
    bool Nothing() const { return goes == 0 && folders == 0; }

    static PreviewTotals Of(const Previews& previews);
};
