#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <initializer_list>
#include <vector>

// Lines of text kept compactly: their UTF-8 bytes one after another in large blocks, and
// where each line ends. An 80-character line of ASCII text costs about 84 bytes (a QString
// in a list costs some 220), and adding one never moves the lines already kept.
class LineStore
{
public:
    void Append(QByteArrayView utf8) { Append({utf8}); }
    // One line made of parts, without building it first. Either the whole line is added
    // or, when memory runs out, nothing.
    void Append(std::initializer_list<QByteArrayView> parts);
    void Clear();

    qsizetype Count() const { return m_ends.size(); }
    bool IsEmpty() const { return m_ends.isEmpty(); }

    // The bytes of line index (0 <= index < Count()), valid until Clear().
    QByteArrayView Line(qsizetype index) const;
    QString Text(qsizetype index) const { return QString::fromUtf8(Line(index)); }
    // Every line's bytes, one line after the other with nothing between them.
    QByteArray Bytes() const;

    // The bytes the store has taken from the heap, for measuring what a line costs.
    qsizetype MemoryHeld() const;

private:
    // Lines never straddle two blocks: a line too long for the current block starts the next
    // one (a block of its own when it is longer than a block).
    static constexpr qsizetype BlockSize = 256 * 1024;

    struct Block {
        QByteArray bytes;    // reserved once, never grown, so its lines never move
        qsizetype firstLine; // the index of its first line
    };
    std::vector<Block> m_blocks;
    QList<quint32> m_ends; // where each line ends in its block
};
