#include "core/TextFunctions.h"

#include "core/ResourceStrings.h"
#include "platform/FileSystem.h"

#include <QList>
#include <QLocale>

#include <algorithm>

QString Trim(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 0x20)
        ++first;
    while (last > first && text[last - 1].unicode() <= 0x20)
        --last;
    return text.mid(first, last - first).toString();
}

int StrToIntDef(QStringView text, int fallback)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }

    int base = 10;
    if (i < n && (text[i] == QLatin1Char('$') || text[i] == QLatin1Char('x') || text[i] == QLatin1Char('X'))) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i == n)
        return fallback;

    // Decimal values may reach 2^31 (for -2^31); hexadecimal ones any 32-bit pattern.
    const quint64 limit = base == 10 ? (negative ? 0x80000000ULL : 0x7FFFFFFFULL) : 0xFFFFFFFFULL;
    quint64 value = 0;
    for (; i < n; ++i) {
        const char16_t ch = text[i].unicode();
        int digit;
        if (ch >= u'0' && ch <= u'9')
            digit = ch - u'0';
        else if (base == 16 && ch >= u'a' && ch <= u'f')
            digit = ch - u'a' + 10;
        else if (base == 16 && ch >= u'A' && ch <= u'F')
            digit = ch - u'A' + 10;
        else
            return fallback;
        value = value * base + digit;
        if (value > limit)
            return fallback;
    }
    const auto bits = static_cast<quint32>(value);
    return negative ? static_cast<int>(0u - bits) : static_cast<int>(bits);
}

QByteArray TrimBytes(QByteArrayView bytes)
{
    qsizetype first = 0;
    qsizetype last = bytes.size();
    while (first < last && uchar(bytes[first]) <= 0x20)
        ++first;
    while (last > first && uchar(bytes[last - 1]) <= 0x20)
        --last;
    return bytes.sliced(first, last - first).toByteArray();
}

namespace {

// True for bytes shown as they are: no control character, no backslash that a name holds,
// no slash that is shown as a backslash, none of the invisible characters that change how
// a line reads (see Escaped), and valid UTF-8. Their UTF-8 forms all start with C2 80-9F,
// D8 9C or E2 80-81: anything else is plain.
bool IsPlain(QByteArrayView bytes, bool backslashSeparates)
{
    const qsizetype n = bytes.size();
    const char changed = backslashSeparates ? '/' : '\\';
    for (qsizetype i = 0; i < n; ++i) {
        const uchar byte = uchar(bytes[i]);
        if (byte < 0x20 || byte == 0x7F || byte == uchar(changed))
            return false;
        if (byte >= 0xC2 && i + 1 < n) {
            const uchar next = uchar(bytes[i + 1]);
            if ((byte == 0xC2 && next <= 0x9F) || (byte == 0xD8 && next == 0x9C)
                || (byte == 0xE2 && (next == 0x80 || next == 0x81)))
                return false;
        }
    }
    return bytes.isValidUtf8();
}

// Characters a reader of the log would not see as what they are: the C1 controls (U+0085
// ends a line for Unicode-aware readers), the line and paragraph separators, and the bidi
// controls, which reorder what follows them on the line.
bool Escaped(char32_t code)
{
    return (code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029 || code == 0x061C || code == 0x200E
        || code == 0x200F || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// The length of the strict UTF-8 sequence at the start of bytes (no overlong form, no
// surrogate, nothing past U+10FFFF), or 0 when there is none; its code point in *code.
int SequenceAt(QByteArrayView bytes, char32_t* code)
{
    const uchar lead = uchar(bytes[0]);
    int length;
    char32_t value;
    char32_t least;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        const uchar next = uchar(bytes[i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return length;
}

void AppendByte(QString& text, uchar byte)
{
    static const char digits[] = "0123456789ABCDEF";
    text += QLatin1String("\\x");
    text += QLatin1Char(digits[byte >> 4]);
    text += QLatin1Char(digits[byte & 0xF]);
}

void AppendCode(QString& text, char32_t code)
{
    text += QLatin1String("\\u{");
    text += QString::number(uint(code), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    text += QLatin1Char('}');
}

} // namespace

QString ShowName(QByteArrayView bytes)
{
    // Where a backslash separates, no name holds one: it needs no escape, and a path's
    // slashes are shown as the system shows them.
    static const bool backslashSeparates = FileSystem::BackslashSeparates();
    if (IsPlain(bytes, backslashSeparates))
        return QString::fromUtf8(bytes);
    QString text;
    text.reserve(bytes.size() + 8);
    while (!bytes.isEmpty()) {
        char32_t code = 0;
        const int length = SequenceAt(bytes, &code);
        if (length == 0) {
            AppendByte(text, uchar(bytes[0]));
            bytes = bytes.sliced(1);
            continue;
        }
        if (code == u'\n')
            text += QLatin1String("\\n");
        else if (code == u'\r')
            text += QLatin1String("\\r");
        else if (code == u'\t')
            text += QLatin1String("\\t");
        else if (code == u'\\' || code == u'/')
            text += backslashSeparates ? QLatin1String("\\") : code == u'/' ? QLatin1String("/") : QLatin1String("\\\\");
        else if (code < 0x20 || code == 0x7F)
            AppendByte(text, uchar(code));
        else if (Escaped(code))
            AppendCode(text, code);
        else
            text += QString::fromUcs4(&code, 1);
        bytes = bytes.sliced(length);
    }
    return text;
}

QString CountText(qint64 value)
{
    return QLocale(QLocale::English).toString(value);
}

QString SizeText(qint64 bytes)
{
    if (bytes < 1000)
        return LoadStr(sSizeBytes, bytes).arg(CountText(bytes));
    return QLocale(QLocale::English).formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString ShowChild(const QString& folder, QByteArrayView name)
{
    // A Windows folder shown with its separator at the end ("D:\\", "D:\\photos\\" as typed)
    // takes no second one; elsewhere the path as given is kept as it was typed.
    if (!FileSystem::BackslashSeparates())
        return folder + QLatin1Char('/') + ShowName(name);
    return (folder.endsWith(QLatin1Char('\\')) ? folder : folder + QLatin1Char('\\')) + ShowName(name);
}

QString ShowText(QStringView text)
{
    const auto plain = [](char32_t code) {
        return code == u'\n' || code == u'\t' || (code >= 0x20 && code != 0x7F && !Escaped(code));
    };
    const QList<uint> codes = text.toUcs4();
    if (std::all_of(codes.cbegin(), codes.cend(), plain))
        return text.toString();
    QString shown;
    shown.reserve(text.size() + 8);
    for (const uint code : codes) {
        if (plain(code))
            shown += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        else if (code == u'\r')
            shown += QLatin1String("\\r");
        else if (code < 0x80)
            AppendByte(shown, uchar(code));
        else
            AppendCode(shown, code);
    }
    return shown;
}
