/*
 * Puts the chosen folders that would go, or that a run removed, into one sentence; both functions
 * leave the wording to Sentence, which gives an empty text for an empty list.
 */
#include "engine/ReportTexts.h"

#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"

namespace {

// Folders named in a sentence; the others counted.
constexpr int NamedFolders = 3;

QString Sentence(int id, const QStringList& folders)
{
    if (folders.isEmpty())
        return QString();
    QStringList named = folders.mid(0, NamedFolders);
    // Five folders give three names and a last list item that counts the other 2.
    const int more = int(folders.size()) - int(named.size());
    if (more > 0)
        named.append(LoadStr(sPreviewMoreFolders, more).arg(CountText(more)));
    return LoadStr(id, folders.size()).arg(named.join(LoadStr(sListSeparator)));
}

} // namespace

QString ChosenFoldersGo(const Previews& previews)
{
    QStringList folders;
    for (const auto& [path, preview] : previews) {
        if (preview.chosenGoes)
            folders.append(ShowName(path));
    }
    return Sentence(sChosenFolderGoes, folders);
}

QString ChosenFoldersRemoved(const RunSummary& summary)
{
    return Sentence(sChosenFolderRemoved, summary.chosenRemoved);
}
