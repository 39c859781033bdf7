#include "platform/LogFile.h"

#include "platform/RegularFile.h"

#include <QStringDecoder>

namespace {

const QByteArray Bom("\xEF\xBB\xBF");

// How much of the end of a log with the mark is checked before lines join it: enough for the
// last lines, and the same for a log of any length.
constexpr qint64 TailToCheck = 4096;

QString NotUtf8()
{
    return QStringLiteral("not UTF-8 text");
}

bool IsUtf8(QByteArrayView bytes)
{
    // Stateless: a sequence cut at the end is an error, not input kept for later.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Text split into lines at CR LF, LF or CR, each line followed by CR LF; a break at the very
// end adds no empty line.
QByteArray WithCrLf(QByteArrayView text)
{
    QByteArray lines;
    lines.reserve(text.size() + text.size() / 32 + 2);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch != '\r' && ch != '\n')
            continue;
        lines.append(text.sliced(start, i - start));
        lines.append("\r\n");
        if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size()) {
        lines.append(text.sliced(start));
        lines.append("\r\n");
    }
    return lines;
}

// A log with the mark: its end is checked, then the lines go after it.
bool AppendAfterEnd(RegularFile& file, const QByteArray& added, QString& reason)
{
    const qint64 size = file.Size();
    const qint64 from = qMax(qint64(Bom.size()), size - TailToCheck);
    QByteArray tail;
    if (!file.ReadAt(from, size - from, tail, reason))
        return false;
    QByteArrayView check(tail);
    if (from > Bom.size()) {
        // The window may start inside a character: its continuation bytes are not checked.
        qsizetype skip = 0;
        while (skip < 3 && skip < check.size() && (uchar(check[skip]) & 0xC0) == 0x80)
            ++skip;
        check = check.sliced(skip);
    }
    if (!IsUtf8(check)) {
        reason = NotUtf8();
        return false;
    }
    QByteArray bytes;
    if (tail.endsWith('\r'))
        bytes = "\n";
    else if (!tail.isEmpty() && !tail.endsWith('\n'))
        bytes = "\r\n";
    bytes += added;
    return file.Append(bytes, reason);
}

bool Append(const QString& path, const QByteArray& added, QString& reason)
{
    RegularFile file;
    if (!file.Open(path, RegularFile::Links::Refuse, RegularFile::Mode::Append, reason))
        return false;
    if (!file.Exists())
        return file.Create(Bom + added, reason);
    if (file.Size() == 0)
        return file.Append(Bom + added, reason); // nothing in it to keep
    QByteArray head;
    if (!file.ReadAt(0, Bom.size(), head, reason))
        return false;
    if (head == Bom)
        return AppendAfterEnd(file, added, reason);

    // Without the mark: the one whole rewrite that gives the log its mark.
    QByteArray current;
    if (!file.ReadAll(current, reason))
        return false;
    if (!IsUtf8(current)) {
        reason = NotUtf8(); // never write over what cannot be read back
        return false;
    }
    return file.Replace(Bom + WithCrLf(current) + added, reason, &current);
}

} // namespace

bool AppendLogLines(const QString& path, const QStringList& lines, QString* reason)
{
    QByteArray added;
    for (const QString& line : lines) {
        added += line.toUtf8();
        added += "\r\n";
    }
    return AppendLogBytes(path, added, reason);
}

bool AppendLogBytes(const QString& path, const QByteArray& lines, QString* reason)
{
    QString why;
    if (Append(path, lines, why))
        return true;
    if (reason)
        *reason = why.isEmpty() ? QStringLiteral("unknown error") : why;
    return false;
}
