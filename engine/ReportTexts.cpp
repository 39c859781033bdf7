#include "engine/ReportTexts.h"

#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"

namespace {

QString Sentence(int id, const QStringList& folders)
{
    if (folders.isEmpty())
        return QString();
    return LoadStr(id, folders.size()).arg(folders.join(LoadStr(sListSeparator)));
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
