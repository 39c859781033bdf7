#include "engine/ImageSize.h"

#include "engine/HeifSize.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <cstring>
#include <memory>

namespace {

// No reader is given more than the first MaxImageBytes of a file: a header lies in its
// first kilobytes, and a huge or sparse file named like an image (a header and then
// gigabytes of zeros) costs a bounded time. Past the bound the image is unreadable, so kept.
constexpr qint64 MaxImageBytes = 4 * 1024 * 1024;

// The first bytes of a file, as a device of its own.
class BoundedFile : public QIODevice
{
public:
    BoundedFile(QFile& file, qint64 limit)
        : m_file(file)
        , m_limit(limit)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return qMin(m_file.size(), m_limit); }
    bool seek(qint64 position) override
    {
        return position >= 0 && position <= size() && m_file.seek(position) && QIODevice::seek(position);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 left = m_limit - m_file.pos();
        if (left <= 0)
            return 0;
        return m_file.read(data, qMin(maxSize, left));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile& m_file;
    const qint64 m_limit;
};

// The first bytes of a file name its format, whatever the file is called. Only the formats
// the walk measures are named; anything else is not measured.
const char* QtImageFormat(const uchar* head, qint64 n)
{
    if (n >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0)
        return "png";
    if (n >= 3 && std::memcmp(head, "\xff\xd8\xff", 3) == 0)
        return "jpeg";
    if (n >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
        return "gif";
    if (n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0)
        return "webp";
    if (n >= 2 && std::memcmp(head, "BM", 2) == 0)
        return "bmp";
    return nullptr;
}

// HEIF and AVIF files open with an ftyp box whose major or compatible brands name a
// still-image brand of the HEIF family.
bool IsHeif(const uchar* head, qint64 n)
{
    if (n < 16 || std::memcmp(head + 4, "ftyp", 4) != 0)
        return false;
    static const char brands[][5] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs",
                                     "mif1", "msf1", "mif2", "avif", "avis"};
    const auto known = [&](qint64 at) {
        for (const char* brand : brands) {
            if (std::memcmp(head + at, brand, 4) == 0)
                return true;
        }
        return false;
    };
    if (known(8)) // the major brand; the minor version follows, then the compatible brands
        return true;
    const qint64 end = qMin<qint64>(qFromBigEndian<quint32>(head), n);
    for (qint64 at = 16; at + 4 <= end; at += 4) {
        if (known(at))
            return true;
    }
    return false;
}

// Only the header is read: the handlers answer the size option without decoding pixels,
// and the size they give is the stored one (an EXIF orientation is not applied to it).
QSize QtImageSize(QIODevice& file, const char* format)
{
    QImageReader reader(&file);
    reader.setAutoDetectImageFormat(false); // this handler only, never a guess by another one
    reader.setFormat(format);
    return reader.size();
}

QSize MeasureOpened(QFile& opened)
{
    BoundedFile file(opened, MaxImageBytes);
    uchar head[64];
    const qint64 n = file.peek(reinterpret_cast<char*>(head), sizeof head);
    if (const char* format = QtImageFormat(head, n))
        return QtImageSize(file, format);
    if (IsHeif(head, n))
        return HeifSize(file);
    return QSize();
}

bool Result(const QSize& size, int& width, int& height)
{
    if (size.isEmpty()) // also the invalid size of a header that could not be read
        return false;
    width = size.width();
    height = size.height();
    return true;
}

} // namespace

bool GetImageSize(const QString& path, int& width, int& height)
{
    try {
        QFile file;
        return OpenRegularFile(path, file) && Result(MeasureOpened(file), width, height);
    } catch (...) {
        return false; // whatever a codec raises, the file is simply not measured
    }
}

bool GetImageSize(const FolderHandle& folder, const QByteArray& name, int& width, int& height)
{
    try {
        QFile file;
        return OpenRegularFile(folder, name, file) && Result(MeasureOpened(file), width, height);
    } catch (...) {
        return false;
    }
}
