#pragma once

#include <QByteArray>
#include <QtEndian>
#include <QtGlobal>

class QIODevice;

// The first bytes of an open file, as the header parsers ask for them: a range is read from
// the file when it is not at hand yet (a few KiB at a time, so a header costs one read or
// two), and nothing past the limit is ever read: a huge or sparse file named like an image
// (a header, then gigabytes of zeros) costs a bounded time, and past the limit it is
// unreadable.
class HeaderReader
{
public:
    static constexpr qint64 DefaultLimit = 4 * 1024 * 1024;

    explicit HeaderReader(QIODevice& file, qint64 limit = DefaultLimit);

    // The count bytes at offset at; nullptr when the file or the limit ends before them.
    const uchar* At(qint64 at, qint64 count);
    // The file's size, or the limit when the file is larger.
    qint64 Size() const { return m_size; }

    // Numbers at offset at (false when the file ends before them).
    bool Be16(qint64 at, quint32& value) { return Number<quint16, true>(at, value); }
    bool Be32(qint64 at, quint32& value) { return Number<quint32, true>(at, value); }
    bool Le16(qint64 at, quint32& value) { return Number<quint16, false>(at, value); }
    bool Le32(qint64 at, quint32& value) { return Number<quint32, false>(at, value); }
    bool Byte(qint64 at, quint32& value) { return Number<quint8, false>(at, value); }

private:
    template <typename T, bool bigEndian>
    bool Number(qint64 at, quint32& value)
    {
        const uchar* bytes = At(at, sizeof(T));
        if (!bytes)
            return false;
        value = bigEndian ? qFromBigEndian<T>(bytes) : qFromLittleEndian<T>(bytes);
        return true;
    }

    QIODevice& m_file;
    qint64 m_size;
    QByteArray m_buffer; // the bytes from m_start on
    qint64 m_start = 0;
};
