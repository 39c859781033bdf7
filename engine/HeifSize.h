#pragma once

#include <QSize>

class HeaderReader;

// The size of a HEIF/AVIF file's primary image as stored (its ispe property), before any
// rotation, mirror or crop that the file asks a viewer to apply; invalid when unreadable.
// Read from the container's own boxes (ISO/IEC 23008-12), as libheif reads it.
QSize HeifSize(HeaderReader& file);
