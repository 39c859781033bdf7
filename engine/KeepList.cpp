#include "engine/KeepList.h"

#include "core/FileKinds.h"
#include "core/TextFunctions.h"

#include <QSet>

#include <algorithm>

namespace {

// A comma, a semicolon (or their full-width forms, or the ideographic comma), a blank of
// any kind or a line break: what people put between the extensions of a list.
bool IsSeparator(QChar c)
{
    switch (c.unicode()) {
    case u',': case u';': case 0xFF0C: case 0xFF1B: case 0x3001: return true;
    default: return c.isSpace();
    }
}

bool IsLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n': case u'\r': case 0x0B: case 0x0C: case 0x85: case 0x2028: case 0x2029: return true;
    default: return false;
    }
}

// Splits at separators. A field that begins with a double quote runs to the next quote
// that is not doubled: two quotes inside stand for one and separators inside do not split;
// whatever follows the closing quote up to the next separator is a field of its own. A
// quote never closed takes the rest of the text. Empty fields between separators do no
// harm: they are left out later.
QStringList SplitFields(QStringView text)
{
    QStringList fields;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (text[i] == u'"') {
            QString field;
            for (++i; i < n; ++i) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        ++i; // a doubled quote stands for one
                    } else {
                        ++i; // the closing quote
                        break;
                    }
                }
                field += text[i];
            }
            fields.append(field);
        } else {
            const qsizetype start = i;
            while (i < n && !IsSeparator(text[i]))
                ++i;
            fields.append(text.mid(start, i - start).toString());
        }
        if (i < n && IsSeparator(text[i]))
            ++i;
    }
    return fields;
}

} // namespace

void ParseKeepList(const QString& text, QStringList& list)
{
    // Lower-cased before the list is cleared: the text may be one of the list's own entries.
    const QStringList fields = SplitFields(text.toLower());
    list.clear();

    QSet<QString> seen;
    for (const QString& field : fields) {
        QString entry = Trim(field);
        qsizetype dots = 0;
        while (dots < entry.size() && entry[dots] == u'.')
            ++dots;
        entry.remove(0, dots); // no trimming after this: ". jpg" keeps its blank
        if (entry.isEmpty())
            continue;
        // Case-insensitive equality, as QString::compare with Qt::CaseInsensitive has it.
        // Keeping jpg keeps jpeg, jpe and jfif as well: its aliases follow it.
        for (const QString& kept : QStringList{entry} + AliasesOf(entry)) {
            const QString key = kept.toCaseFolded();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            list.append(kept);
        }
    }
}

QString KeepListOneLine(const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), IsLineBreak))
        return text;
    QString line;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !IsLineBreak(text[i]))
            continue;
        const QString part = text.mid(start, i - start).trimmed();
        start = i + 1;
        if (part.isEmpty())
            continue;
        if (!line.isEmpty() && !IsSeparator(line.back()) && !IsSeparator(part.front()))
            line += QLatin1Char(',');
        line += part;
    }
    return line;
}
