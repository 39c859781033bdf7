/*
 * Picks one line of a downloaded list by a number its caller drew and cuts it at the first comma.
 */
#include "sponsor/SponsorList.h"

#include "core/TextFunctions.h"
#include "core/TextLines.h"

bool SplitSponsorLine(QStringView line, QString& text, QString& link)
{
    const qsizetype comma = line.indexOf(QLatin1Char(','));
    if (comma < 0)
        return false;
    text = Trim(line.left(comma));
    link = Trim(line.mid(comma + 1));
    return true;
}

bool ChooseSponsorLine(const QByteArray& body, quint32 draw, QString& text, QString& link)
{
    bool decoded = false;
    const QStringList lines = DecodeUtf8Lines(body, &decoded);
    if (!decoded || lines.isEmpty())
        return false;
    // The list is not empty here, so the modulo is defined: with 5 lines, draw 32767 takes index
    // 2.
    return SplitSponsorLine(lines.at(qsizetype(draw % quint32(lines.size()))), text, link);
}
