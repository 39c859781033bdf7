/*
 * Packs lines into blocks reserved in full up front, with a single list of line ends across all
 * blocks. Append opens a new block when a line does not fit, and Line finds the block again by
 * binary search over firstLine.
 */
#include "log/LineStore.h"

#include <algorithm>

void LineStore::Append(std::initializer_list<QByteArrayView> parts)
{
    qsizetype size = 0;
    for (QByteArrayView part : parts)
        size += part.size();
    if (m_blocks.empty() || m_blocks.back().bytes.size() + size > m_blocks.back().bytes.capacity()) {
        Block block;
        block.bytes.reserve(qMax(BlockSize, size));
        // Count() is still the new line's index here, because its end is appended only below.
        block.firstLine = Count();
        m_blocks.push_back(std::move(block));
    }
    QByteArray& bytes = m_blocks.back().bytes;
    // The end first: the only step that may fail leaves no bytes without their line.
    m_ends.append(quint32(bytes.size() + size));
    for (QByteArrayView part : parts)
        bytes.append(part); // within the room reserved: nothing is allocated
}

void LineStore::Clear()
{
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_ends.clear();
    m_ends.squeeze();
}

QByteArrayView LineStore::Line(qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < Count());
    // The block whose first line is the last one at or before index.
    const auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), index,
                                        [](qsizetype line, const Block& block) { return line < block.firstLine; });
    const Block& block = *(after - 1);
    const qsizetype start = index == block.firstLine ? 0 : m_ends[index - 1];
    return QByteArrayView(block.bytes.constData() + start, m_ends[index] - start);
}

QByteArray LineStore::Bytes() const
{
    qsizetype size = 0;
    for (const Block& block : m_blocks)
        size += block.bytes.size();
    QByteArray bytes;
    bytes.reserve(size);
    for (const Block& block : m_blocks)
        bytes.append(block.bytes);
    return bytes;
}

qsizetype LineStore::MemoryHeld() const
{
    qsizetype held = qsizetype(m_blocks.capacity() * sizeof(Block)) + m_ends.capacity() * qsizetype(sizeof(quint32));
    for (const Block& block : m_blocks)
        held += block.bytes.capacity();
    return held;
}
