#pragma once

#include <QString>

// The stored pixel size of an image file, read from its header only (no pixel decoded).
// The first bytes choose the reader: PNG, JPEG, GIF, WebP, BMP (Qt's image plugins) or
// HEIF/AVIF (libheif). False for anything else, or anything unreadable; width and height
// are then left as they were. Never throws.
bool GetImageSize(const QString& path, int& width, int& height);
