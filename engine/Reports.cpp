/*
 * Builds the texts about a cleanup from the values handed in: its progress, the paths it refuses
 * and the chosen folders that go. Nothing is kept between calls. The wording comes from resource
 * strings, and ProgressText and Sentence join their pieces with the same list separator.
 */
#include "engine/Reports.h"

#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"
#include "platform/FileSystem.h"

#include <QStringList>

namespace {

// The rate is a guess before a second has passed, and the time left before a few have.
constexpr qint64 RateAfterMs = 1000;
constexpr qint64 TimeLeftAfterMs = 3000;

// "0:17", "12:05", "1:02:09".
QString Duration(qint64 seconds)
{
    const QString ss = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (seconds < 3600)
        return QStringLiteral("%1:%2").arg(seconds / 60).arg(ss);
    // 3729 seconds give "1:02:09": 3729 / 3600 is 1, 3729 / 60 % 60 is 2 and 3729 % 60 is 9. Below
    // an hour the minutes are not padded.
    return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, QLatin1Char('0')).arg(ss);
}

// Folders named in a sentence; the others counted.
constexpr int NamedFolders = 3;

QString Sentence(int id, const QStringList& folders)
{
    if (folders.isEmpty())
        return QString();
    QStringList named = folders.mid(0, NamedFolders);
    const int more = int(folders.size()) - int(named.size());
    if (more > 0)
        named.append(LoadStr(sPreviewMoreFolders, more).arg(CountText(more)));
    return LoadStr(id, folders.size()).arg(named.join(LoadStr(sListSeparator)));
}

} // namespace

QString ProgressText(qint64 done, qint64 total, qint64 elapsedMs)
{
    done = qMax<qint64>(done, 0);
    total = qMax<qint64>(total, 0);
    // More files than the preview counted (some came since): never past 100%.
    const qint64 percent = total > 0 ? qMin<qint64>(done * 100 / total, 100) : 100;
    QStringList parts{LoadStr(sProgressFiles, total).arg(CountText(done), CountText(total), CountText(percent))};
    if (elapsedMs >= RateAfterMs && done > 0) {
        // With 8,604 of 50,000 files done after 3,512 ms this is about 2,450 a second, and the
        // 41,396 files left take about 17 seconds. done is above 0 here, so the division by the
        // rate below is never one by zero.
        const double perSecond = done * 1000.0 / double(elapsedMs);
        parts.append(LoadStr(sProgressRate).arg(CountText(qRound64(perSecond))));
        if (elapsedMs >= TimeLeftAfterMs)
            parts.append(LoadStr(sProgressLeft).arg(Duration(qRound64(qMax<qint64>(total - done, 0) / perSecond))));
    }
    return parts.join(LoadStr(sListSeparator));
}

QString RefusalText(const QList<RefusedPath>& paths, bool folderRemains)
{
    QStringList lines;
    for (const RefusedPath& refused : paths) {
        const QString shown = ShowName(refused.path);
        switch (refused.why) {
        case Refusal::Missing: lines.append(LoadStr(sPathMissing).arg(shown)); break;
        case Refusal::NotAFolder: lines.append(LoadStr(sPathNotFolder).arg(shown)); break;
        case Refusal::RefusedTarget: lines.append(LoadStr(sRefusedTarget).arg(shown)); break;
        case Refusal::CannotOpen:
            // Both values go in with one arg call, so a "%2" within a folder's name is not taken
            // for the place of the error text.
            lines.append(LoadStr(sPathCannotOpen).arg(shown, FileSystem::ErrorText(refused.error)));
            break;
        }
    }
    if (!folderRemains) {
        lines.append(QString()); // apart from the paths
        lines.append(LoadStr(sRefusedNothingLeft));
    }
    return lines.join(QLatin1Char('\n'));
}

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
