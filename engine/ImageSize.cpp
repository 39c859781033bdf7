#include "engine/ImageSize.h"

#include "engine/HeifSize.h"
#include "engine/ImageSizeFormats.h"
#include "engine/ImageSizeReader.h"
#include "platform/RegularFile.h"

#include <QFile>

#include <cstring>

namespace {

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

// The first bytes of a file name its format, whatever the file is called. Only the formats
// the walk measures are named; anything else is not measured.
QSize MeasureOpened(QFile& opened)
{
    HeaderReader file(opened);
    const qint64 n = qMin<qint64>(64, file.Size());
    const uchar* head = file.At(0, n);
    if (!head)
        return QSize();
    if (n >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0)
        return PngSize(file);
    if (n >= 3 && std::memcmp(head, "\xff\xd8\xff", 3) == 0)
        return JpegSize(file);
    if (n >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
        return GifSize(file);
    if (n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0)
        return WebpSize(file);
    if (n >= 2 && std::memcmp(head, "BM", 2) == 0)
        return BmpSize(file);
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
        return false; // whatever goes wrong (memory), the file is simply not measured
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
