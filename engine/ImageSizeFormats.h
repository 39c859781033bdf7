#pragma once

#include <QSize>

class HeaderReader;

// The stored pixel size from a file's header, one parser a format, each given a file whose
// first bytes are that format's signature. Each accepts what the decoder the desktop uses
// accepts before it reads pixels (libpng, libjpeg-turbo, Qt's GIF and BMP readers, libwebp)
// and answers the size it gives; an invalid size when the header is broken or cut short.
// No pixel is decoded, no orientation applied.
QSize PngSize(HeaderReader& file);
QSize JpegSize(HeaderReader& file);
QSize GifSize(HeaderReader& file);
QSize BmpSize(HeaderReader& file);
QSize WebpSize(HeaderReader& file);
