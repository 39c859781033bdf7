#pragma once

#include <QByteArray>
#include <QString>

class FolderHandle;

// The stored pixel size of an image file, read from its header only (no pixel decoded).
// The first bytes choose the parser (engine/ImageSizeFormats.h, engine/HeifSize.h): PNG,
// JPEG, GIF, WebP, BMP, HEIF/AVIF; each answers as the decoder a desktop would use. False
// for anything else, or anything unreadable; width and height are then left as they were.
// At most the first few MiB of a file are read: past them the file counts as unreadable.
// Never throws.
bool GetImageSize(const QString& path, int& width, int& height);

// The same for the entry name of an open folder.
bool GetImageSize(const FolderHandle& folder, const QByteArray& name, int& width, int& height);
