#pragma once

#include <QByteArray>
#include <QString>

class FolderHandle;

// The stored pixel size of an image file, read from its header only (no pixel decoded).
// The first bytes choose the reader: PNG, JPEG, GIF, WebP, BMP (Qt's image plugins) or
// HEIF/AVIF (libheif). False for anything else, or anything unreadable; width and height
// are then left as they were. At most the first few MiB of a file are read: past them the
// file counts as unreadable. Never throws.
bool GetImageSize(const QString& path, int& width, int& height);

// The same for the entry name of an open folder.
bool GetImageSize(const FolderHandle& folder, const QByteArray& name, int& width, int& height);
