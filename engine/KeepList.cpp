#include "engine/KeepList.h"

#include "core/TextFunctions.h"

#include <QSet>

namespace {

// Splits at commas only. A field that begins with a double quote runs to the next quote
// that is not doubled: two quotes inside stand for one and commas inside do not split;
// whatever follows the closing quote up to the next comma is a field of its own. A quote
// never closed takes the rest of the text. A comma at the very end gives one more, empty,
// field; the empty text gives none.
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
            while (i < n && text[i] != u',')
                ++i;
            fields.append(text.mid(start, i - start).toString());
        }
        if (i < n && text[i] == u',') {
            ++i;
            if (i == n)
                fields.append(QString());
        }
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
        const QString key = entry.toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        list.append(entry);
    }
}
