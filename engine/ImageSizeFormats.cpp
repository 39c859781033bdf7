#include "engine/ImageSizeFormats.h"

#include "engine/ImageSizeReader.h"

#include <array>
#include <cstring>

namespace {

bool Is(const uchar* bytes, const char (&tag)[5])
{
    return std::memcmp(bytes, tag, 4) == 0;
}

// PNG's CRC-32 (ISO 3309), over a chunk's type and data.
quint32 Crc32(const uchar* bytes, qint64 count)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    quint32 crc = 0xffffffffu;
    for (qint64 i = 0; i < count; ++i)
        crc = table[(crc ^ bytes[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

// libpng's default limit on either side (png_set_user_limits).
constexpr quint32 PngLargestSide = 1000000;

bool PngDepthFits(quint32 colour, quint32 depth)
{
    switch (colour) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16; // grey
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;                // palette
    case 2: case 4: case 6: return depth == 8 || depth == 16;                           // RGB, grey+alpha, RGBA
    default: return false;
    }
}

bool IsLetter(uchar c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

// libpng answers once it has read every chunk before the first IDAT: the IHDR first (its
// values and CRC checked), a critical chunk's CRC checked, an unknown critical chunk refused.
QSize PngSize(HeaderReader& file)
{
    const uchar* ihdr = file.At(8, 8 + 13 + 4);
    if (!ihdr || qFromBigEndian<quint32>(ihdr) != 13 || !Is(ihdr + 4, "IHDR")
        || Crc32(ihdr + 4, 4 + 13) != qFromBigEndian<quint32>(ihdr + 21))
        return {};
    const quint32 width = qFromBigEndian<quint32>(ihdr + 8);
    const quint32 height = qFromBigEndian<quint32>(ihdr + 12);
    if (width == 0 || height == 0 || width > PngLargestSide || height > PngLargestSide
        || !PngDepthFits(ihdr[17], ihdr[16]) || ihdr[18] != 0 || ihdr[19] != 0 || ihdr[20] > 1)
        return {};
    for (qint64 at = 8 + 8 + 13 + 4;;) {
        const uchar* head = file.At(at, 8);
        if (!head)
            return {};
        const quint32 length = qFromBigEndian<quint32>(head);
        const uchar* type = head + 4;
        if (length > 0x7fffffffu || !IsLetter(type[0]) || !IsLetter(type[1]) || !IsLetter(type[2]) || !IsLetter(type[3]))
            return {};
        if (Is(type, "IDAT"))
            return QSize(int(width), int(height));
        const bool critical = type[0] >= 'A' && type[0] <= 'Z';
        if (critical) {
            if (!Is(type, "PLTE"))
                return {}; // a second IHDR, an IEND before any IDAT, or a critical chunk libpng does not know
            const uchar* chunk = file.At(at + 4, 4 + qint64(length) + 4);
            if (!chunk || Crc32(chunk, 4 + length) != qFromBigEndian<quint32>(chunk + 4 + length))
                return {};
        }
        at += 8 + qint64(length) + 4;
    }
}

namespace {

// libjpeg-turbo 2.1 (8 bits a sample): what it accepts before the first scan.
constexpr quint32 JpegLargestSide = 65500;
constexpr quint32 JpegMaxComponents = 10;

// The next marker's code, after any bytes that are no marker (libjpeg skips them) and any
// fill bytes; at moves past it. -1 when the file ends.
int NextMarker(HeaderReader& file, qint64& at)
{
    for (;;) {
        quint32 byte = 0;
        do {
            if (!file.Byte(at++, byte))
                return -1;
        } while (byte != 0xff);
        do {
            if (!file.Byte(at++, byte))
                return -1;
        } while (byte == 0xff);
        if (byte != 0) // FF 00 is a stuffed byte in entropy-coded data, not a marker
            return int(byte);
    }
}

// A quantisation table segment as libjpeg reads it: each table's precision (any but 0:
// 16-bit values) and number (0-3), then up to 64 values; the lengths must add up.
bool QuantisationTablesFit(const uchar* data, qint64 length)
{
    qint64 at = 0;
    while (length > 0) {
        --length;
        const uchar table = data[at++];
        if ((table & 0x0f) >= 4)
            return false;
        const int wide = (table >> 4) ? 2 : 1;
        const qint64 values = qMin<qint64>(64, length / wide);
        at += values * wide;
        length -= values * wide;
    }
    return length == 0;
}

// A Huffman table segment as libjpeg reads it: each table's class and number (0-3 as DC,
// 0x10-0x13 as AC), 16 counts, then as many symbols (256 at most); the lengths must add up.
bool HuffmanTablesFit(const uchar* data, qint64 length)
{
    qint64 at = 0;
    while (length > 16) {
        const uchar index = data[at];
        int symbols = 0;
        for (int i = 1; i <= 16; ++i)
            symbols += data[at + i];
        length -= 17;
        if (symbols > 256 || symbols > length || (index & ~0x13) != 0)
            return false;
        at += 17 + symbols;
        length -= symbols;
    }
    return length == 0;
}

} // namespace

// The frame header's size, once the markers up to the first scan hold together as
// libjpeg-turbo reads them (jpeg_read_header): SOI, then tables, application segments and
// one supported frame header, then the start of scan.
QSize JpegSize(HeaderReader& file)
{
    qint64 at = 2; // past SOI
    QSize size;
    QByteArray components; // the frame's component ids
    for (;;) {
        const int marker = NextMarker(file, at);
        if (marker < 0)
            return {};
        if ((marker >= 0xd0 && marker <= 0xd7) || marker == 0x01)
            continue; // RSTn and TEM have no length
        if (marker == 0xd8 || marker == 0xd9)
            return {}; // a second SOI, or EOI before any image
        quint32 length = 0;
        if (!file.Be16(at, length) || length < 2)
            return {};
        const uchar* data = file.At(at + 2, length - 2);
        if (!data)
            return {};
        const qint64 size2 = qint64(length) - 2;
        switch (marker) {
        case 0xc0: case 0xc1: case 0xc2: case 0xc9: case 0xca: { // baseline, extended, progressive, arithmetic
            if (size.isValid() || size2 < 6)
                return {};
            const quint32 height = qFromBigEndian<quint16>(data + 1);
            const quint32 width = qFromBigEndian<quint16>(data + 3);
            const quint32 count = data[5];
            if (data[0] != 8 || width == 0 || height == 0 || width > JpegLargestSide || height > JpegLargestSide
                || count == 0 || count > JpegMaxComponents || size2 != 6 + 3 * qint64(count))
                return {};
            for (quint32 c = 0; c < count; ++c) {
                const int horizontal = data[6 + 3 * c + 1] >> 4;
                const int vertical = data[6 + 3 * c + 1] & 0x0f;
                if (horizontal < 1 || horizontal > 4 || vertical < 1 || vertical > 4)
                    return {};
                components.append(char(data[6 + 3 * c]));
            }
            size = QSize(int(width), int(height));
            break;
        }
        case 0xda: { // start of scan: the header is complete
            if (!size.isValid() || size2 < 1)
                return {};
            const int count = data[0];
            if (count < 1 || count > 4 || size2 != 4 + 2 * qint64(count))
                return {};
            for (int c = 0; c < count; ++c) {
                if (!components.contains(char(data[1 + 2 * c])))
                    return {};
            }
            return size;
        }
        case 0xdb:
            if (!QuantisationTablesFit(data, size2))
                return {};
            break;
        case 0xc4:
            if (!HuffmanTablesFit(data, size2))
                return {};
            break;
        case 0xdd: // restart interval
            if (size2 != 2)
                return {};
            break;
        case 0xcc: case 0xdc: case 0xfe: // arithmetic conditioning, DNL, comment
            break;
        default:
            if (marker >= 0xe0 && marker <= 0xef)
                break; // APPn: EXIF, JFIF, ICC and the like
            return {}; // lossless and hierarchical frames, and markers libjpeg does not know
        }
        at += length;
    }
}

// Qt's GIF reader answers the logical screen, unless it is missing (0) or more than ten
// times the first image (and over 2000): then the first image's extent.
QSize GifSize(HeaderReader& file)
{
    const uchar* screen = file.At(6, 7);
    if (!screen)
        return {};
    int width = qFromLittleEndian<quint16>(screen);
    int height = qFromLittleEndian<quint16>(screen + 2);
    qint64 at = 13;
    if (screen[4] & 0x80)
        at += 3 * (2 << (screen[4] & 7)); // the global colour table
    for (;;) {
        quint32 introducer = 0;
        if (!file.Byte(at, introducer))
            return {};
        if (introducer == 0x2c) { // the first image
            const uchar* image = file.At(at + 1, 9);
            if (!image)
                return {};
            const int left = qFromLittleEndian<quint16>(image);
            const int top = qFromLittleEndian<quint16>(image + 2);
            const int imageWidth = qFromLittleEndian<quint16>(image + 4);
            const int imageHeight = qFromLittleEndian<quint16>(image + 6);
            if (width / 10 > qMax(imageWidth, 200))
                width = -1;
            if (height / 10 > qMax(imageHeight, 200))
                height = -1;
            if (width <= 0)
                width = left + imageWidth;
            if (height <= 0)
                height = top + imageHeight;
            return QSize(width, height);
        }
        if (introducer != 0x21)
            return {}; // the trailer before any image, or no GIF block at all
        quint32 label = 0;
        if (!file.Byte(at + 1, label))
            return {};
        at += 2;
        // Qt reads the first block of a graphic control and an application extension
        // whole, even when its size byte is 0; then the data blocks up to an empty one.
        quint32 block = 0;
        if (label == 0xf9 || label == 0xff) {
            if (!file.Byte(at, block))
                return {};
            at += 1 + block;
        }
        do {
            if (!file.Byte(at, block))
                return {};
            at += 1 + block;
        } while (block != 0);
    }
}

// Qt's BMP reader: the file header, then an info header of a known size (else the old
// OS/2 one of 12 bytes), read whole, and checked before any pixel.
QSize BmpSize(HeaderReader& file)
{
    quint32 infoSize = 0;
    if (!file.At(0, 14) || !file.Le32(14, infoSize))
        return {};
    qint32 width = 0;
    qint32 height = 0;
    quint32 planes = 0;
    quint32 bits = 0;
    quint32 compression = 0;
    if (infoSize == 40 || infoSize == 64 || infoSize == 108 || infoSize == 124) {
        const uchar* info = file.At(14, infoSize == 64 ? 40 : infoSize); // Qt reads 40 bytes of OS/2's 64
        if (!info)
            return {};
        width = qFromLittleEndian<qint32>(info + 4);
        height = qFromLittleEndian<qint32>(info + 8);
        planes = qFromLittleEndian<quint16>(info + 12);
        bits = qFromLittleEndian<quint16>(info + 14);
        compression = qFromLittleEndian<quint32>(info + 16);
    } else {
        const uchar* info = file.At(14, 12);
        if (!info)
            return {};
        width = qFromLittleEndian<qint16>(info + 4);
        height = qFromLittleEndian<qint16>(info + 6);
        planes = qFromLittleEndian<quint16>(info + 8);
        bits = qFromLittleEndian<quint16>(info + 10);
    }
    enum { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };
    const bool bitsKnown = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    const bool compressionFits = compression == Rgb || (bits == 4 && compression == Rle4)
        || (bits == 8 && compression == Rle8) || ((bits == 16 || bits == 32) && compression == BitFields);
    if (!bitsKnown || planes != 1 || !compressionFits || height == INT32_MIN || width <= 0 || height == 0
        || quint64(width) * quint64(qAbs(height)) > quint64(16384) * 16384)
        return {};
    // A negative height stores the rows top-down; the image is as tall either way.
    return QSize(width, qAbs(height));
}

namespace {

constexpr qint64 WebpHead = 40; // what Qt's reader peeks for libwebp: sizeof(WebPBitstreamFeatures)

quint32 Le24(const uchar* bytes)
{
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16;
}

// A VP8 key frame's header: its frame tag, start code and 14-bit sides (VP8GetInfo).
QSize Vp8Size(const uchar* data, qint64 count, quint32 chunkSize)
{
    if (count < 10 || data[3] != 0x9d || data[4] != 0x01 || data[5] != 0x2a)
        return {};
    const quint32 tag = Le24(data);
    const int width = qFromLittleEndian<quint16>(data + 6) & 0x3fff;
    const int height = qFromLittleEndian<quint16>(data + 8) & 0x3fff;
    const bool keyFrame = !(tag & 1);
    if (!keyFrame || ((tag >> 1) & 7) > 3 || !((tag >> 4) & 1) || (tag >> 5) >= chunkSize || width == 0 || height == 0)
        return {};
    return QSize(width, height);
}

// A VP8L header: the signature byte, then 14 bits of width - 1 and of height - 1, the alpha
// bit and a version that must be 0 (VP8LGetInfo).
QSize Vp8lSize(const uchar* data, qint64 count)
{
    if (count < 5 || data[0] != 0x2f || (data[4] >> 5) != 0)
        return {};
    const quint32 bits = qFromLittleEndian<quint32>(data + 1);
    return QSize(int(bits & 0x3fff) + 1, int((bits >> 14) & 0x3fff) + 1);
}

} // namespace

// libwebp's WebPGetFeatures over the first 40 bytes (or the whole of a shorter file), as
// Qt's reader calls it: the RIFF header, an extended header's canvas (enough when the
// image's own header lies past the bytes given, and the answer for an animation), else the
// VP8 or VP8L frame header.
QSize WebpSize(HeaderReader& file)
{
    const qint64 given = qMin(WebpHead, file.Size()); // a shorter file is given whole
    const uchar* head = file.At(0, given);
    if (!head || given < 12)
        return {};
    const quint32 riffSize = qFromLittleEndian<quint32>(head + 4);
    if (riffSize < 12 || riffSize > 0xfffffff6u)
        return {};
    const uchar* data = head + 12;
    qint64 left = qMin<qint64>(given, qint64(riffSize) + 8) - 12;

    QSize canvas;
    if (left >= 8 && Is(data, "VP8X")) {
        if (qFromLittleEndian<quint32>(data + 4) != 10)
            return {};
        if (left < 18)
            return {};
        const quint32 flags = qFromLittleEndian<quint32>(data + 8);
        const quint64 width = quint64(Le24(data + 12)) + 1;
        const quint64 height = quint64(Le24(data + 15)) + 1;
        if (width * height >= (quint64(1) << 32))
            return {};
        canvas = QSize(int(width), int(height));
        if (flags & 0x02)
            return canvas; // an animation: its canvas
        data += 18;
        left -= 18;
        // Chunks before the image (ALPH, ICCP and the like); past the bytes given, the
        // canvas stands.
        for (quint64 total = 12 + 18;;) {
            if (left < 8)
                return canvas;
            if (Is(data, "VP8 ") || Is(data, "VP8L"))
                break;
            const quint64 chunk = (8 + quint64(qFromLittleEndian<quint32>(data + 4)) + 1) & ~quint64(1);
            total += chunk;
            if (total > riffSize)
                return {};
            if (quint64(left) < chunk)
                return canvas;
            data += chunk;
            left -= qint64(chunk);
        }
    }
    bool lossless = false;
    quint32 chunkSize = 0;
    if (left >= 8 && (Is(data, "VP8 ") || Is(data, "VP8L"))) {
        chunkSize = qFromLittleEndian<quint32>(data + 4);
        if (chunkSize > riffSize - 12)
            return {};
        lossless = Is(data, "VP8L");
        data += 8;
        left -= 8;
    } else {
        lossless = left >= 5 && data[0] == 0x2f && (data[4] >> 5) == 0;
        chunkSize = quint32(left);
    }
    if (left < 10)
        return canvas; // not enough bytes: the canvas when there is one
    const QSize size = lossless ? Vp8lSize(data, left) : Vp8Size(data, left, chunkSize);
    if (canvas.isValid() && size != canvas)
        return {};
    return size;
}
