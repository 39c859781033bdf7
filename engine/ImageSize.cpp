#include "engine/ImageSize.h"

#include "platform/RegularFile.h"

#include <QFile>
#include <QImageReader>
#include <QtEndian>

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace {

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

// libheif reads through the file already opened, so it never opens the name a second time.
struct HeifSource {
    QFile* file;
    qint64 size;
};

int64_t HeifPosition(void* source)
{
    return static_cast<HeifSource*>(source)->file->pos();
}

int HeifRead(void* data, size_t size, void* source)
{
    const qint64 wanted = static_cast<qint64>(size);
    return static_cast<HeifSource*>(source)->file->read(static_cast<char*>(data), wanted) == wanted ? 0 : 1;
}

int HeifSeek(int64_t position, void* source)
{
    return static_cast<HeifSource*>(source)->file->seek(position) ? 0 : 1;
}

heif_reader_grow_status HeifWaitForFileSize(int64_t size, void* source)
{
    return size <= static_cast<HeifSource*>(source)->size ? heif_reader_grow_status_size_reached
                                                           : heif_reader_grow_status_size_beyond_eof;
}

const heif_reader HeifReader = {1, HeifPosition, HeifRead, HeifSeek, HeifWaitForFileSize};

// The size of the primary image as stored (the ispe property), before any rotation, mirror
// or crop that the file asks a viewer to apply.
QSize HeifSize(QFile& file)
{
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    if (!context)
        return QSize();
    HeifSource source{&file, file.size()};
    if (heif_context_read_from_reader(context.get(), &HeifReader, &source, nullptr).code != heif_error_Ok)
        return QSize();
    heif_image_handle* primary = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok)
        return QSize();
    const std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(primary, heif_image_handle_release);
    return QSize(heif_image_handle_get_ispe_width(handle.get()), heif_image_handle_get_ispe_height(handle.get()));
}

// Only the header is read: the handlers answer the size option without decoding pixels,
// and the size they give is the stored one (an EXIF orientation is not applied to it).
QSize QtImageSize(QFile& file, const char* format)
{
    QImageReader reader(&file);
    reader.setAutoDetectImageFormat(false); // this handler only, never a guess by another one
    reader.setFormat(format);
    return reader.size();
}

} // namespace

bool GetImageSize(const QString& path, int& width, int& height)
{
    try {
        QFile file;
        if (!OpenRegularFile(path, file))
            return false;
        uchar head[64];
        const qint64 n = file.peek(reinterpret_cast<char*>(head), sizeof head);
        QSize size;
        if (const char* format = QtImageFormat(head, n))
            size = QtImageSize(file, format);
        else if (IsHeif(head, n))
            size = HeifSize(file);
        if (size.isEmpty()) // also the invalid size of a header that could not be read
            return false;
        width = size.width();
        height = size.height();
        return true;
    } catch (...) {
        return false; // whatever a codec raises, the file is simply not measured
    }
}
