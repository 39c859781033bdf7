#include "core/TextLines.h"

#include <QStringDecoder>

QStringList DecodeUtf8Lines(const QByteArray& bytes, bool* ok)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    QByteArrayView body(bytes);
    if (body.startsWith(bom))
        body = body.sliced(bom.size());

    // Stateless: a sequence cut at the end is an error, not input kept for later.
    // ConvertInitialBom: the one mark skipped above is the only one dropped.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder.decode(body);
    if (decoder.hasError()) {
        if (ok)
            *ok = false;
        return {};
    }
    if (ok)
        *ok = true;

    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar ch = text[i];
        if (ch != QLatin1Char('\r') && ch != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        if (ch == QLatin1Char('\r') && i + 1 < size && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}
