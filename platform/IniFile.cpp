#include "platform/IniFile.h"

#include "platform/FileSystem.h"
#include "platform/RegularFile.h"

#include <QList>

namespace {

// The profile functions read a value into a buffer of 2048 UTF-16 units.
constexpr qsizetype MaxValueLength = 2047;

const QByteArray Utf16LeBom("\xFF\xFE", 2);
const QByteArray Utf8Bom("\xEF\xBB\xBF", 3);

bool IsBlank(QChar ch)
{
    return ch == u' ' || ch == u'\t' || ch == u'\r' || ch == u'\v' || ch == u'\f';
}

QStringView TrimBlanks(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

struct Line {
    QByteArray raw; // as stored, line end included
    QString text;   // decoded, line end excluded
    QString end;    // "\n", "\r\n", or empty for a last line without one
};

// The file as lines. A write encodes only the lines it changes or adds; all others are
// written back as the bytes they were read from.
struct Contents {
    bool utf16 = false;
    QByteArray head; // byte-order mark
    QList<Line> lines;
    QByteArray tail; // an odd last byte of a UTF-16 file
    QString lineEnd = QString::fromLatin1(FileSystem::LineEnd()); // a file without line ends takes the system's

    QByteArray Encode(QStringView text) const
    {
        if (!utf16)
            return text.toUtf8();
        QByteArray bytes;
        bytes.reserve(text.size() * 2);
        for (QChar ch : text) {
            bytes.append(char(ch.unicode() & 0xFF));
            bytes.append(char(ch.unicode() >> 8));
        }
        return bytes;
    }

    QString Decode(const QByteArray& bytes) const
    {
        if (!utf16)
            return QString::fromUtf8(bytes);
        QString text(bytes.size() / 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(char16_t(uchar(bytes[2 * i]) | uchar(bytes[2 * i + 1]) << 8));
        return text;
    }

    QByteArray Bytes() const
    {
        QByteArray bytes = head;
        for (const Line& line : lines)
            bytes += line.raw;
        return bytes + tail;
    }

    void Replace(qsizetype index, const QString& text)
    {
        Line& line = lines[index];
        line.text = text;
        line.raw = Encode(QString(text + line.end));
    }

    void Insert(qsizetype index, const QString& text)
    {
        if (index > 0 && lines[index - 1].end.isEmpty()) {
            lines[index - 1].end = lineEnd;
            lines[index - 1].raw += Encode(lineEnd);
        }
        lines.insert(index, Line{Encode(QString(text + lineEnd)), text, lineEnd});
    }
};

Contents Parse(const QByteArray& bytes)
{
    Contents doc;
    doc.utf16 = bytes.startsWith(Utf16LeBom);
    if (doc.utf16)
        doc.head = Utf16LeBom;
    else if (bytes.startsWith(Utf8Bom))
        doc.head = Utf8Bom;
    QByteArray body = bytes.mid(doc.head.size());
    const qsizetype unit = doc.utf16 ? 2 : 1;
    if (body.size() % unit) {
        doc.tail = body.right(1);
        body.chop(1);
    }

    qsizetype start = 0;
    for (qsizetype i = 0; i < body.size(); i += unit) {
        const bool lineFeed = body[i] == '\n' && (unit == 1 || body[i + 1] == '\0');
        if (!lineFeed && i + unit < body.size())
            continue;
        Line line;
        line.raw = body.mid(start, i + unit - start);
        line.text = doc.Decode(line.raw);
        if (line.text.endsWith(u'\n')) {
            const bool crlf = line.text.endsWith(QLatin1String("\r\n"));
            line.end = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
            line.text.chop(line.end.size());
        }
        doc.lines.append(line);
        start = i + unit;
    }
    for (const Line& line : doc.lines) {
        if (!line.end.isEmpty()) {
            doc.lineEnd = line.end;
            break;
        }
    }
    return doc;
}

enum class Kind { Other, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    QStringView name;
    qsizetype valueStart = 0; // of a key line: the first character after "="
};

Parsed Classify(const QString& text)
{
    const QStringView line = TrimBlanks(text);
    if (line.startsWith(u'[')) {
        const qsizetype close = line.lastIndexOf(u']');
        if (close > 0)
            return {Kind::Section, TrimBlanks(line.mid(1, close - 1)), 0};
    }
    if (line.startsWith(u';')) // a comment, even when it holds "="
        return {};
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return {};
    return {Kind::Key, TrimBlanks(QStringView(text).left(equals)), equals + 1};
}

bool SameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct Place {
    qsizetype section = -1; // line of the first section of that name
    qsizetype key = -1;     // line of the first key of that name in it
    qsizetype last = -1;    // its last key line, or its header: where a new key goes after
    qsizetype valueStart = 0;
};

Place Locate(const Contents& doc, const QString& section, const QString& key)
{
    Place place;
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const Parsed parsed = Classify(doc.lines[i].text);
        if (parsed.kind == Kind::Section) {
            if (place.section >= 0)
                break;
            if (SameName(parsed.name, section))
                place.section = place.last = i;
        } else if (parsed.kind == Kind::Key && place.section >= 0) {
            place.last = i;
            if (SameName(parsed.name, key)) {
                place.key = i;
                place.valueStart = parsed.valueStart;
                break;
            }
        }
    }
    return place;
}

QString Unquoted(QStringView value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value.toString();
}

// Cut as the 2048-unit buffer would, but never between the halves of a surrogate pair.
QString CutToBuffer(QString value)
{
    if (value.size() > MaxValueLength)
        value.truncate(value[MaxValueLength - 1].isHighSurrogate() ? MaxValueLength - 1 : MaxValueLength);
    return value;
}

bool HasLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

const QString TooBig = QStringLiteral("larger than 1 MiB, not a settings file");

// A FIFO, a device, a folder, an unreadable or too big file: nothing is read, and
// nothing may be written over it.
bool Read(const QString& path, QByteArray& bytes, QString& reason)
{
    RegularFile file;
    if (!file.Open(path, RegularFile::Links::Follow, RegularFile::Mode::Read, reason))
        return false;
    if (!file.Exists())
        return true;
    if (file.Size() > IniFile::MaxFileSize) {
        reason = TooBig;
        return false;
    }
    return file.ReadAll(bytes, reason);
}

} // namespace

struct IniFile::Document : Contents {
};

IniFile::IniFile(QString path)
    : m_path(std::move(path))
    , m_doc(std::make_unique<Document>())
{
    QByteArray bytes;
    if (Read(m_path, bytes, m_unreadable))
        static_cast<Contents&>(*m_doc) = Parse(bytes);
    m_error = m_unreadable;
}

IniFile::~IniFile() = default;

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const Place place = Locate(*m_doc, section, key);
    if (place.key < 0)
        return CutToBuffer(defaultValue);
    const QString& text = m_doc->lines[place.key].text;
    return CutToBuffer(Unquoted(TrimBlanks(QStringView(text).mid(place.valueStart))));
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) {
        m_error = HasLineBreak(value) ? QStringLiteral("line break in the value of %1").arg(key)
                                      : QStringLiteral("line break in a name");
        return false;
    }
    Document& doc = *m_doc;
    const Place place = Locate(doc, section, key);
    if (place.key >= 0) {
        // Only the value changes: the key keeps its spelling and the blanks around "=".
        const QString& old = doc.lines[place.key].text;
        qsizetype valueStart = place.valueStart;
        while (valueStart < old.size() && IsBlank(old[valueStart]))
            ++valueStart;
        doc.Replace(place.key, old.left(valueStart) + value);
    } else if (place.section >= 0) {
        doc.Insert(place.last + 1, key + u'=' + value);
    } else {
        if (!doc.lines.isEmpty() && !TrimBlanks(doc.lines.last().text).isEmpty())
            doc.Insert(doc.lines.size(), QString()); // a blank line between sections
        doc.Insert(doc.lines.size(), u'[' + section + u']');
        doc.Insert(doc.lines.size(), key + u'=' + value);
    }
    return true;
}

bool IniFile::Save()
{
    if (!m_unreadable.isEmpty()) {
        m_error = m_unreadable; // what it holds would be lost
        return false;
    }
    RegularFile file;
    const QByteArray bytes = m_doc->Bytes();
    if (!file.Open(m_path, RegularFile::Links::Follow, RegularFile::Mode::ReadWrite, m_error))
        return false;
    if (!file.Exists())
        return file.Create(bytes, m_error);
    if (file.Size() > MaxFileSize) { // it has grown since it was read
        m_error = TooBig;
        return false;
    }
    return file.Replace(bytes, m_error);
}
