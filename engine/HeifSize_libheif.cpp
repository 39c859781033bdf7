/*
 * Hands libheif four callbacks over an already open device, lets it parse the container, then asks
 * the primary image's handle for its ispe size; no pixel is decoded. One HeifSource travels
 * through libheif as the untyped pointer that the callbacks cast back. A step that fails yields an
 * invalid QSize.
 */
#include "engine/HeifSize.h"

#include <QIODevice>

#include <libheif/heif.h>

#include <memory>

namespace {

// libheif reads through the file already opened, so it never opens the name a second time.
struct HeifSource {
    QIODevice* file;
    qint64 size;
};

int64_t HeifPosition(void* source)
{
    return static_cast<HeifSource*>(source)->file->pos();
}

int HeifRead(void* data, size_t size, void* source)
{
    const qint64 wanted = static_cast<qint64>(size);
    // libheif takes 0 as success, so a short read counts as failure, like an error's -1.
    return static_cast<HeifSource*>(source)->file->read(static_cast<char*>(data), wanted) == wanted ? 0 : 1;
}

int HeifSeek(int64_t position, void* source)
{
    return static_cast<HeifSource*>(source)->file->seek(position) ? 0 : 1;
}

heif_reader_grow_status HeifWaitForFileSize(int64_t size, void* source)
{
    // The size is fixed up front, so there is no waiting: with 1000 bytes, 1000 is reached and
    // 1001 is beyond the end.
    return size <= static_cast<HeifSource*>(source)->size ? heif_reader_grow_status_size_reached
                                                           : heif_reader_grow_status_size_beyond_eof;
}

const heif_reader HeifReader = {1, HeifPosition, HeifRead, HeifSeek, HeifWaitForFileSize};

} // namespace

QSize HeifSize(QIODevice& file)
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
    // Declared after the context, so released before it.
    const std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(primary, heif_image_handle_release);
    return QSize(heif_image_handle_get_ispe_width(handle.get()), heif_image_handle_get_ispe_height(handle.get()));
}

