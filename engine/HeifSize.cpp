#include "engine/HeifSize.h"

#include "engine/ImageSizeReader.h"

#include <optional>

// The HEIF container (ISO/IEC 23008-12 on the ISO base media file format): the meta box
// names the primary item (pitm); its properties lie in iprp/ipco, and iprp/ipma tells
// which of them belong to which item. The stored size is the primary item's ispe.

namespace {

constexpr int MaxDepth = 4;
constexpr quint64 MaxMetaBytes = 1024 * 1024; // a meta box larger than this is not read

struct Box {
    quint32 type = 0;
    qint64 start = 0; // of the contents
    qint64 end = 0;
};

constexpr quint32 Tag(const char (&name)[5])
{
    return (quint32(quint8(name[0])) << 24) | (quint32(quint8(name[1])) << 16) | (quint32(quint8(name[2])) << 8)
        | quint32(quint8(name[3]));
}

// Reads within bytes (the meta box's contents, or the file's top boxes through the device).
class Reader
{
public:
    explicit Reader(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
    }
    bool Has(qint64 at, qint64 count) const { return at >= 0 && count >= 0 && at + count <= m_bytes.size(); }
    quint64 Number(qint64 at, int size) const
    {
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value = (value << 8) | quint8(m_bytes[at + i]);
        return value;
    }
    // The box at at, within end.
    std::optional<Box> BoxAt(qint64 at, qint64 end) const
    {
        if (!Has(at, 8) || at + 8 > end)
            return std::nullopt;
        quint64 size = Number(at, 4);
        Box box;
        box.type = quint32(Number(at + 4, 4));
        box.start = at + 8;
        if (size == 1) {
            if (!Has(at, 16))
                return std::nullopt;
            size = Number(at + 8, 8);
            box.start = at + 16;
        } else if (size == 0) {
            size = quint64(end - at);
        }
        if (size < quint64(box.start - at) || size > quint64(end - at))
            return std::nullopt;
        box.end = at + qint64(size);
        return box;
    }
    std::optional<Box> Find(const Box& parent, quint32 type, qint64 skip = 0) const
    {
        for (qint64 at = parent.start + skip; at < parent.end;) {
            const std::optional<Box> box = BoxAt(at, parent.end);
            if (!box)
                return std::nullopt;
            if (box->type == type)
                return box;
            at = box->end;
        }
        return std::nullopt;
    }

private:
    QByteArray m_bytes;
};

// The meta box's bytes, found among the file's top boxes.
QByteArray MetaBox(HeaderReader& file)
{
    qint64 at = 0;
    for (int boxes = 0; boxes < 64; ++boxes) {
        quint32 size32 = 0;
        quint32 type = 0;
        if (!file.Be32(at, size32) || !file.Be32(at + 4, type))
            return {};
        quint64 size = size32;
        if (size == 1) {
            const uchar* large = file.At(at + 8, 8);
            if (!large)
                return {};
            size = qFromBigEndian<quint64>(large);
        } else if (size == 0) {
            size = quint64(file.Size() - at);
        }
        if (size < 8)
            return {};
        if (type == Tag("meta")) {
            const uchar* meta = size <= MaxMetaBytes ? file.At(at, qint64(size)) : nullptr;
            return meta ? QByteArray(reinterpret_cast<const char*>(meta), qint64(size)) : QByteArray();
        }
        if (size > quint64(file.Size()))
            return {};
        at += qint64(size);
    }
    return {};
}

} // namespace

QSize HeifSize(HeaderReader& file)
{
    const Reader meta(MetaBox(file));
    const std::optional<Box> top = meta.BoxAt(0, 1 << 30);
    if (!top || top->type != Tag("meta"))
        return QSize();
    const Box contents{top->type, top->start + 4, top->end}; // a full box: version and flags first

    // The primary item.
    const std::optional<Box> pitm = meta.Find(contents, Tag("pitm"));
    if (!pitm || !meta.Has(pitm->start, 6))
        return QSize();
    const int idSize = meta.Number(pitm->start, 1) == 0 ? 2 : 4;
    if (!meta.Has(pitm->start + 4, idSize))
        return QSize();
    const quint64 primary = meta.Number(pitm->start + 4, idSize);

    const std::optional<Box> iprp = meta.Find(contents, Tag("iprp"));
    const std::optional<Box> ipco = iprp ? meta.Find(*iprp, Tag("ipco")) : std::nullopt;
    if (!ipco)
        return QSize();

    // Its properties' indexes (1-based into ipco), from every ipma box.
    for (qint64 skip = 0; iprp;) {
        const std::optional<Box> ipma = meta.Find(*iprp, Tag("ipma"), skip);
        if (!ipma || !meta.Has(ipma->start, 8))
            return QSize();
        skip = ipma->end - iprp->start;
        const quint64 version = meta.Number(ipma->start, 1);
        const bool wideIndex = meta.Number(ipma->start + 1, 3) & 1;
        const quint64 count = meta.Number(ipma->start + 4, 4);
        qint64 at = ipma->start + 8;
        for (quint64 entry = 0; entry < count; ++entry) {
            const int itemSize = version < 1 ? 2 : 4;
            if (!meta.Has(at, itemSize + 1))
                return QSize();
            const quint64 item = meta.Number(at, itemSize);
            const quint64 associations = meta.Number(at + itemSize, 1);
            at += itemSize + 1;
            for (quint64 a = 0; a < associations; ++a) {
                const int size = wideIndex ? 2 : 1;
                if (!meta.Has(at, size))
                    return QSize();
                const quint64 index = meta.Number(at, size) & (wideIndex ? 0x7FFF : 0x7F);
                at += size;
                if (item != primary || index == 0)
                    continue;
                // The index-th property of ipco.
                qint64 property = ipco->start;
                std::optional<Box> box;
                for (quint64 i = 1; i <= index; ++i) {
                    box = meta.BoxAt(property, ipco->end);
                    if (!box)
                        break;
                    property = box->end;
                }
                if (box && box->type == Tag("ispe") && meta.Has(box->start, 12))
                    return QSize(int(meta.Number(box->start + 4, 4)), int(meta.Number(box->start + 8, 4)));
            }
        }
    }
    return QSize();
}
