#include "engine/ImageSizeReader.h"

#include <QIODevice>

namespace {

// A read brings this much at least: most small images' headers, and many small images whole.
constexpr qint64 ReadAhead = 4096;

} // namespace

HeaderReader::HeaderReader(QIODevice& file, qint64 limit)
    : m_file(file)
    , m_size(qMin(file.size(), limit))
{
}

const uchar* HeaderReader::At(qint64 at, qint64 count)
{
    if (at < 0 || count < 0 || at > m_size - count)
        return nullptr;
    if (at < m_start || at + count > m_start + m_buffer.size()) {
        if (!m_file.seek(at))
            return nullptr;
        m_buffer = m_file.read(qMin(qMax(count, ReadAhead), m_size - at));
        m_start = at;
        if (m_buffer.size() < count)
            return nullptr;
    }
    return reinterpret_cast<const uchar*>(m_buffer.constData()) + (at - m_start);
}
