#pragma once

#include <QSize>

class QIODevice;

// The size of a HEIF/AVIF file's primary image as stored (its ispe property), before any
// rotation, mirror or crop that the file asks a viewer to apply; invalid when unreadable.
// Read by libheif where the system has it, else from the container's boxes.
QSize HeifSize(QIODevice& file);
