#include "engine/Reports.h"

#include "core/ResourceStrings.h"
#include "core/TextFunctions.h"

#include <QLocale>
#include <QStringList>

namespace {

// The rate is a guess before a second has passed, and the time left before a few have.
constexpr qint64 RateAfterMs = 1000;
constexpr qint64 TimeLeftAfterMs = 3000;

QString Number(qint64 value)
{
    return QLocale(QLocale::English).toString(value);
}

// "0:17", "12:05", "1:02:09".
QString Duration(qint64 seconds)
{
    const QString ss = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (seconds < 3600)
        return QStringLiteral("%1:%2").arg(seconds / 60).arg(ss);
    return QStringLiteral("%1:%2:%3").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, QLatin1Char('0')).arg(ss);
}

} // namespace

QString ProgressText(qint64 done, qint64 total, qint64 elapsedMs)
{
    done = qMax<qint64>(done, 0);
    total = qMax<qint64>(total, 0);
    // More files than the preview counted (some came since): never past 100%.
    const qint64 percent = total > 0 ? qMin<qint64>(done * 100 / total, 100) : 100;
    QStringList parts{LoadStr(sProgressFiles, total).arg(Number(done), Number(total), Number(percent))};
    if (elapsedMs >= RateAfterMs && done > 0) {
        const double perSecond = done * 1000.0 / double(elapsedMs);
        parts.append(LoadStr(sProgressRate).arg(Number(qRound64(perSecond))));
        if (elapsedMs >= TimeLeftAfterMs)
            parts.append(LoadStr(sProgressLeft).arg(Duration(qRound64(qMax<qint64>(total - done, 0) / perSecond))));
    }
    return parts.join(LoadStr(sListSeparator));
}

QString RefusalText(const QList<QPair<QByteArray, Refusal>>& paths, bool folderRemains)
{
    QStringList lines;
    for (const auto& [path, why] : paths) {
        switch (why) {
        case Refusal::Missing: lines.append(LoadStr(sPathMissing).arg(ShowName(path))); break;
        case Refusal::NotAFolder: lines.append(LoadStr(sPathNotFolder).arg(ShowName(path))); break;
        case Refusal::RefusedTarget: lines.append(LoadStr(sRefusedTarget).arg(ShowName(path))); break;
        }
    }
    if (!folderRemains) {
        lines.append(QString()); // apart from the paths
        lines.append(LoadStr(sRefusedNothingLeft));
    }
    return lines.join(QLatin1Char('\n'));
}
