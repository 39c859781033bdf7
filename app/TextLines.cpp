/*
 * Decodes the whole buffer before cutting it in one pass, so an invalid byte anywhere yields no
 * lines.
 */
#include "TextLines.h"

#include <QStringDecoder>

QStringList DecodeUtf8Lines(const QByteArray& bytes, bool* ok)
{
    // Stateless: a sequence cut off at the end is an error too, not held for more input.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    // With a null ok, the caller cannot tell invalid bytes from empty input.
    if (ok)
        *ok = !decoder.hasError();
    if (decoder.hasError())
        return QStringList();

    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar ch = text.at(i);
        if (ch != QLatin1Char('\r') && ch != QLatin1Char('\n'))
            continue;
        lines.append(text.mid(start, i - start));
        // Without this skip, "a\r\nb" would give "a", "", "b".
        if (ch == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // "a\nb" adds "b" here; "a\n" leaves start == size.
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}
