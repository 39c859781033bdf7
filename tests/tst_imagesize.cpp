/*
 * Fills a temporary folder with intact, damaged and misnamed images and checks the size
 * GetImageSize reports for them. The helpers build files byte by byte where no encoder would write
 * them; initTestCase() writes the shared set, and the data functions refer to those files by name.
 * Expected results are either fixed sizes or what Qt's readers and libheif say about the same
 * file. Test order matters: the last test overwrites huge.jpg, which earlier ones measure.
 * Refusals are also checked for leaving the caller's width and height untouched.
 */
#include "engine/ImageSize.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QtEndian>
#include <QtTest>

#include <libheif/heif.h>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Draws a diagonal on a plain ground. The row is x * height / width, which stays below height: for
// 123 × 45 the last column, 122, gives 5490 / 123 = 44.
QImage Picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    for (int x = 0; x < width; ++x)
        image.setPixel(x, x * height / width, qRgb(250, 200, 0)); // something to compress
    return image;
}

// Returns the encoded file as bytes, or an empty array if Qt has no writer for the format or the
// writing fails.
QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, format) ? bytes : QByteArray();
}

// Runs a tool of the test set-up; its output is shown only when it fails.
bool Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Merging the channels lets the readAll() below return error output too, which is where tools
    // usually explain a failure.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    qWarning().noquote() << program << arguments.join(' ') << "failed:" << process.readAll();
    return false;
}

// A JPEG whose EXIF orientation tag (6) asks viewers to turn it a quarter turn clockwise:
// an APP1 segment with a big-endian TIFF header and one IFD entry, put right after SOI.
QByteArray WithExifRotation(const QByteArray& jpeg)
{
    // The lengths are given because the strings contain NUL bytes, where a plain literal would
    // end. The value 6 is a two-byte SHORT, so it sits in the first half of the entry's four-byte
    // value field.
    const QByteArray exif = QByteArray("Exif\0\0", 6)
        + QByteArray("MM\0\x2a\0\0\0\x08", 8)       // TIFF header, first IFD at 8
        + QByteArray("\0\x01", 2)                   // one entry
        + QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12) // Orientation, SHORT, 1, 6
        + QByteArray("\0\0\0\0", 4);                // no next IFD
    QByteArray segment("\xff\xe1");
    // A segment's length counts its own two bytes but not the marker. The EXIF data has 6 + 8 + 2
    // + 12 + 4 = 32 bytes, so the length is 34, written as 00 22.
    segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xff)).append(exif);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// The CRC that PNG chunks carry, computed bit by bit without a table; speed does not matter for
// inputs this small.
quint32 Crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= uchar(byte);
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied exactly when a one is shifted out.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray BigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Builds length, type, data and CRC. The length counts the data alone, while the CRC covers type
// and data. IHDR with its 13 data bytes thus takes 4 + 4 + 13 + 4 = 25 bytes. The type must have
// four characters.
QByteArray PngChunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type) + data;
    return BigEndian32(quint32(data.size())) + body + BigEndian32(Crc32(body));
}

// A PNG that claims width × height pixels but holds only the start of their data: decoding
// it would need gigabytes and fail, so only a reader that stops at the header gets its size.
QByteArray HugePngHeader(quint32 width, quint32 height)
{
    // The five bytes after the size are bit depth 8, colour type 2 (RGB), and zero for
    // compression, filter and interlacing.
    const QByteArray ihdr = BigEndian32(width) + BigEndian32(height) + QByteArray("\x08\x02\0\0\0", 5);
    return QByteArray("\x89PNG\r\n\x1a\n") + PngChunk("IHDR", ihdr) + PngChunk("IDAT", QByteArray("\x78\x9c\x63\x60", 4));
}

// The same for a JPEG: a small one whose frame header is made to claim width × height.
QByteArray WithJpegFrameSize(QByteArray jpeg, quint16 width, quint16 height)
{
    // Looks for a baseline frame header (FF C0). After the marker come two length bytes and one
    // for the precision, so height starts at offset 5 and width at 7: height is stored first.
    const qsizetype sof = jpeg.indexOf("\xff\xc0");
    if (sof < 0)
        return QByteArray();
    // The array was passed by value, so writing through data() changes this copy and leaves the
    // caller's JPEG as it was.
    qToBigEndian(height, jpeg.data() + sof + 5);
    qToBigEndian(width, jpeg.data() + sof + 7);
    return jpeg;
}

// Box helpers for the rotated HEIC below.
quint32 Be32(const QByteArray& d, qsizetype at)
{
    // Does not check bounds: the caller must make sure that four bytes exist at this offset.
    return qFromBigEndian<quint32>(d.constData() + at);
}

// Walks the boxes lying side by side from begin to end and returns the offset of the first one of
// the given type, or -1. It does not enter boxes; callers descend by passing the range inside a
// parent. boxEnd is written only when a box is found.
qsizetype FindBox(const QByteArray& d, qsizetype begin, qsizetype end, const char* type, qsizetype* boxEnd)
{
    for (qsizetype at = begin; at + 8 <= end;) {
        const qsizetype size = Be32(d, at);
        // A box's size includes its 8-byte header. Smaller values are special forms (0 for "to the
        // end", 1 for a 64-bit size) that this helper does not handle; stopping here also keeps a
        // size of 0 from looping forever.
        if (size < 8)
            return -1;
        if (d.mid(at + 4, 4) == type) {
            *boxEnd = at + size;
            return at;
        }
        at += size;
    }
    return -1;
}

// libheif's writer lists an item's irot property before its ispe, and its reader applies
// properties in that order, so it then reports the stored size as the displayed one. Real
// cameras list ispe first; putting the rotation last gives such a file.
bool PutRotationLast(QByteArray& d)
{
    qsizetype metaEnd = 0, iprpEnd = 0, ipcoEnd = 0, ipmaEnd = 0;
    const qsizetype meta = FindBox(d, 0, d.size(), "meta", &metaEnd);
    // meta is a full box, with four bytes of version and flags after its header, so its children
    // begin at 12. Those of iprp and ipco begin at 8. A -1 from one search is passed down the
    // chain, so one test at the end is enough.
    const qsizetype iprp = meta < 0 ? -1 : FindBox(d, meta + 12, metaEnd, "iprp", &iprpEnd);
    const qsizetype ipco = iprp < 0 ? -1 : FindBox(d, iprp + 8, iprpEnd, "ipco", &ipcoEnd);
    const qsizetype ipma = iprp < 0 ? -1 : FindBox(d, iprp + 8, iprpEnd, "ipma", &ipmaEnd);
    if (ipco < 0 || ipma < 0)
        return false;
    // types[n] is the type of property n. The empty first entry fills index 0, which the format
    // uses for "no property".
    QByteArrayList types{QByteArray()}; // property indexes count from 1
    for (qsizetype at = ipco + 8; at + 8 <= ipcoEnd; at += Be32(d, at))
        types.append(d.mid(at + 4, 4));

    // In ipma, offset 8 holds the version, 9 to 11 the flags, 12 the number of items, and the
    // items start at 16. The lowest flag bit selects two-byte associations instead of one-byte
    // ones.
    const int version = uchar(d[ipma + 8]);
    const int width = (d[ipma + 11] & 1) ? 2 : 1;
    const quint32 items = Be32(d, ipma + 12);
    bool moved = false;
    qsizetype at = ipma + 16;
    for (quint32 item = 0; item < items; ++item) {
        // Item IDs take two bytes in version 0 and four in later ones; a one-byte count of
        // associations follows.
        at += version < 1 ? 2 : 4;
        const int count = uchar(d[at++]);
        QByteArray kept, rotations;
        for (int k = 0; k < count; ++k) {
            const QByteArray association = d.mid(at + k * width, width);
            // The top bit marks a property as essential and is masked off. The single byte 83
            // therefore means property 3, and so does the pair 80 03.
            const int index = (uchar(association[0]) & 0x7f) << (8 * (width - 1)) | (width == 2 ? uchar(association[1]) : 0);
            (types.value(index) == "irot" ? rotations : kept).append(association);
        }
        moved = moved || !rotations.isEmpty();
        // The associations are reordered in place with the same total length, so box sizes and
        // file offsets stay valid. The others keep their order among themselves, and each
        // association keeps its essential bit.
        d.replace(at, count * width, kept + rotations);
        at += count * width;
    }
    // True if any item had a rotation, even one that was last already; false tells the caller that
    // the file does not ask to be turned.
    return moved;
}

// A HEIC stored 45 × 123 that asks viewers to show it turned, as 123 × 45.
QByteArray RotatedHeic(const QString& path)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    heif_encoding_options* options = heif_encoding_options_alloc();
    // Each step runs only if the one before succeeded. After a failure the pointers not yet filled
    // in are still null, which is why the release calls below test them.
    bool written = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok
        && heif_image_create(123, 45, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code == heif_error_Ok
        && heif_image_add_plane(image, heif_channel_interleaved, 123, 45, 8).code == heif_error_Ok;
    if (written) {
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        // Fills by stride, not by 123 * 3, because libheif may pad each row; the picture is plain
        // grey.
        std::fill(plane, plane + stride * 45, uint8_t(90));
        options->image_orientation = heif_orientation_rotate_90_cw;
        written = heif_context_encode_image(context, image, encoder, options, nullptr).code == heif_error_Ok
            && heif_context_write_to_file(context, QFile::encodeName(path).constData()).code == heif_error_Ok;
    }
    heif_encoding_options_free(options);
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    QByteArray bytes = written ? ReadFile(path) : QByteArray();
    // After a failed write bytes is empty, so PutRotationLast finds no meta box and returns false.
    // Every failure thus ends in an empty array, which the calling test checks.
    return PutRotationLast(bytes) ? bytes : QByteArray();
}

// The displayed size libheif reports, rotation applied.
QSize HeifDisplayedSize(const QString& path)
{
    // A default QSize is invalid (-1 × -1), so a file libheif cannot read does not pass for one
    // with a real size.
    QSize size;
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    if (heif_context_read_from_file(context, QFile::encodeName(path).constData(), nullptr).code == heif_error_Ok
        && heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
        size = QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
        heif_image_handle_release(handle);
    }
    heif_context_free(context);
    return size;
}


// The size the desktop's decoders give from the header, as the program measured images
// before it read headers itself: Qt's image plugins (format named by the first bytes, no
// guessing) or libheif's stored size; or the size of the decoded picture.
enum class Oracle { QtHeader, Libheif, Decoded };

// Gives the expected size for answersAsTheDecoders(). A file the chosen decoder refuses yields an
// empty or invalid size, which the caller treats alike.
QSize DecodersSize(const QString& path, Oracle oracle)
{
    if (oracle == Oracle::Libheif) {
        QSize size;
        heif_context* context = heif_context_alloc();
        heif_image_handle* handle = nullptr;
        if (heif_context_read_from_file(context, QFile::encodeName(path).constData(), nullptr).code == heif_error_Ok
            && heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
            // The ispe size is the one stored in the file, before rotation, unlike the width and
            // height that HeifDisplayedSize() asks for.
            size = QSize(heif_image_handle_get_ispe_width(handle), heif_image_handle_get_ispe_height(handle));
            heif_image_handle_release(handle);
        }
        heif_context_free(context);
        return size;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QSize();
    // peek() leaves the file position at 0, so the reader below sees the whole file. Twelve bytes
    // suffice for the longest test: RIFF, four size bytes, then WEBP.
    const QByteArray head = file.peek(12);
    const char* format = head.startsWith("\x89PNG\r\n\x1a\n") ? "png"
        : head.startsWith("\xff\xd8\xff")                    ? "jpeg"
        : head.startsWith("GIF8")                            ? "gif"
        : head.startsWith("RIFF") && head.mid(8) == "WEBP"   ? "webp"
        : head.startsWith("BM")                              ? "bmp"
                                                             : nullptr;
    if (!format)
        return QSize();
    QImageReader reader(&file);
    // Without this Qt could try other formats, and a text file in XBM syntax could be accepted as
    // an image.
    reader.setAutoDetectImageFormat(false);
    reader.setFormat(format);
    // read() decodes the whole picture, while size() is content with the header. Neither applies
    // an EXIF rotation here, since automatic transformation is off by default.
    return oracle == Oracle::Decoded ? reader.read().size() : reader.size();
}

// A copy of bytes with count bytes at offset at replaced.
QByteArray Patched(QByteArray bytes, qsizetype at, const QByteArray& replacement)
{
    // A patch that would reach past the end, or a negative offset, gives an empty array instead of
    // a longer file.
    if (at < 0 || at + replacement.size() > bytes.size())
        return QByteArray();
    return bytes.replace(at, replacement.size(), replacement);
}

// For BMP and RIFF fields. Signed, so that a negative BMP height can be written: -45 becomes D3 FF
// FF FF.
QByteArray LittleEndian32(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A valid signature and IHDR followed by the chunks given. No IEND is added, so the caller decides
// everything that comes after the header.
QByteArray PngWith(const QByteArray& chunks, quint32 width = 123, quint32 height = 45)
{
    const QByteArray ihdr = BigEndian32(width) + BigEndian32(height) + QByteArray("\x08\x02\0\0\0", 5);
    return QByteArray("\x89PNG\r\n\x1a\n") + PngChunk("IHDR", ihdr) + chunks;
}

} // namespace

// Lets Oracle be used as a test data column. The macro has to stand at global scope, outside the
// unnamed namespace that holds the type.
Q_DECLARE_METATYPE(Oracle)

class TestImageSize : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void measures_data();
    void measures();
    void refuses_data();
    void refuses();
    void storedSizeOfRotatedJpeg();
    void storedSizeOfRotatedHeic();
    void answersAsTheDecoders_data();
    void answersAsTheDecoders();
    void missingAndDeletedFiles();
    void notRegularFiles();
    void nothingIsCached();
    void hugeSparseFilesAreReadOnlyAtTheirStart_data();
    void hugeSparseFilesAreReadOnlyAtTheirStart();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // A failed QVERIFY2 returns from make() alone: the test is marked as failed, but its caller
    // goes on with the next line.
    void make(const QString& name, const QByteArray& bytes) { QVERIFY2(WriteFile(path(name), bytes), qPrintable(name)); }

    QTemporaryDir m_dir;
};

// Writes the files that the data rows name. If a check fails here, Qt Test skips the test
// functions, so they do not run on a half-filled folder.
void TestImageSize::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Width and height differ, and both are odd numbers, so swapped or rounded values are noticed.
    const QImage odd = Picture(123, 45);

    // What Qt writes itself.
    make("odd.png", Encoded(odd, "png"));
    make("odd.jpg", Encoded(odd, "jpeg"));
    make("odd.jpeg", Encoded(odd, "jpeg"));
    make("odd.bmp", Encoded(odd, "bmp"));
    make("odd.webp", Encoded(odd, "webp"));
    make("tall.jpg", Encoded(Picture(45, 123), "jpeg"));
    make("dot.png", Encoded(Picture(1, 1), "png"));
    make("hd.png", Encoded(Picture(1920, 1080), "png"));
    make("hd.webp", Encoded(Picture(1920, 1080), "webp"));

    // What the set-up's tools write (scripts/setup.sh installs them).
    QVERIFY(Run("convert", {path("odd.png"), path("odd.gif")}));
    QVERIFY(Run("convert", {path("odd.png"), path("odd.avif")}));
    QVERIFY(Run("heif-enc", {"-q", "50", "-o", path("odd.heic"), path("odd.png")}));
    // The "!" makes convert ignore the proportions, so the 45 × 123 picture becomes a second frame
    // of exactly 123 × 45.
    QVERIFY(Run("convert", {"-delay", "10", path("odd.png"), path("tall.jpg"), "-resize", "123x45!", path("animated.gif")}));
    QVERIFY(QFile::copy(path("odd.heic"), path("odd.hif")));

    // The content decides, not the name.
    QVERIFY(QFile::copy(path("odd.png"), path("png-named.jpg")));
    QVERIFY(QFile::copy(path("odd.jpg"), path("jpeg-named.png")));
    QVERIFY(QFile::copy(path("odd.webp"), path("webp-named.gif")));
    QVERIFY(QFile::copy(path("odd.heic"), path("heic-named.jpg")));
    QVERIFY(QFile::copy(path("odd.avif"), path("avif-named.png")));
    QVERIFY(QFile::copy(path("odd.png"), path("png-named.heic")));
    QVERIFY(QFile::copy(path("odd.gif"), path("gif-without-extension")));
    QVERIFY(QFile::link(path("odd.png"), path("link-to-png.jpg")));

    // Headers of images far too large to decode.
    make("huge.png", HugePngHeader(60000, 60000));
    make("huge.jpg", WithJpegFrameSize(Encoded(odd, "jpeg"), 60000, 60000));

    // Files that are not measured.
    make("empty.jpg", QByteArray());
    make("empty.heic", QByteArray());
    make("text.jpg", "These are not the pixels you are looking for.\n");
    make("text.png", "Some notes\r\nabout holidays\r\n");
    make("text.heic", "ftyp? no.\n");
    make("BM-text.bmp", "BMW service notes: oil changed, tyres checked, brakes fine.\n");
    make("xbm-text.jpg", "#define x_width 123\n#define x_height 45\nstatic char x_bits[] = {\n0x00 };\n");
    // An ftyp box of 24 bytes (hex 18) with video brands only. The literal is split after \x18
    // because the "f" of ftyp would otherwise be read as another hex digit.
    make("video.heic", QByteArray("\0\0\0\x18" "ftypisom\0\0\x02\0" "isomiso2", 24) + QByteArray(64, '\0'));
    make("magic-only.png", QByteArray("\x89PNG\r\n\x1a\n"));
    make("magic-only.jpg", QByteArray("\xff\xd8\xff"));
    // The cuts fall inside the size fields or before them. In a PNG the width takes bytes 16 to
    // 19, so 20 bytes hold the width but no height; a GIF's 8 bytes likewise end after the width,
    // and a BMP's 20 end in the middle of it.
    make("cut.png", ReadFile(path("odd.png")).left(20));
    make("cut.jpg", ReadFile(path("odd.jpg")).left(30));
    make("cut.gif", ReadFile(path("odd.gif")).left(8));
    make("cut.bmp", ReadFile(path("odd.bmp")).left(20));
    make("cut.webp", ReadFile(path("odd.webp")).left(16));
    make("cut.heic", ReadFile(path("odd.heic")).left(100));
    make("cut.avif", ReadFile(path("odd.avif")).left(60));
    make("jpeg-magic-then-noise.jpg", QByteArray("\xff\xd8\xff") + QByteArray(500, '\x5a'));

    // Variants the parsers must judge as the decoders do.
    const QByteArray png = ReadFile(path("odd.png"));
    const QByteArray idat = PngChunk("IDAT", QByteArray("\x78\x9c\x63\x60", 4));
    // Offset 29 is the first byte of IHDR's CRC: 8 for the signature, 8 for length and type, 13
    // for the data. XOR with a non-zero value changes the byte whatever it was.
    make("png-bad-ihdr-crc.png", Patched(png, 29, QByteArray(1, char(png[29] ^ 0x55))));
    // This width and the next differ by one pixel, to test both sides of a limit; libpng's default
    // maximum is one million. The expected answer is not written here but taken from Qt's reader.
    make("png-widest.png", HugePngHeader(1000000, 1));
    make("png-too-wide.png", HugePngHeader(1000001, 1));
    // 33 bytes are the signature (8) and the complete IHDR chunk (25), with nothing after them.
    make("png-ihdr-only.png", png.left(33));
    make("png-iend-before-idat.png", PngWith(PngChunk("IEND", {}) + idat));
    // A capital first letter marks a chunk as critical, so a decoder that does not know ABCD may
    // not simply skip it. The small "t" of tEXt below marks one that may be skipped.
    make("png-unknown-critical.png", PngWith(PngChunk("ABCD", "data") + idat));
    make("png-bad-plte-crc.png", PngWith(Patched(PngChunk("PLTE", QByteArray(6, '\x40')), 16, "\0") + idat));
    make("png-ancillary-first.png", PngWith(PngChunk("tEXt", QByteArray("Comment\0hello", 13)) + idat));
    // Offset 24 is the bit depth, right after the eight bytes of width and height. PNG allows 1,
    // 2, 4, 8 and 16.
    make("png-depth-3.png", Patched(HugePngHeader(123, 45), 24, "\x03"));
    {
        QImage palette = odd.convertToFormat(QImage::Format_Indexed8);
        make("png-palette.png", Encoded(palette, "png"));
        make("png-grey16.png", Encoded(odd.convertToFormat(QImage::Format_Grayscale16), "png"));
        QImage annotated = odd;
        annotated.setText("Title", "Holiday");
        make("png-text.png", Encoded(annotated, "png"));
    }
    QVERIFY(Run("convert", {path("odd.png"), "-interlace", "PNG", path("png-interlaced.png")}));

    const QByteArray jpeg = ReadFile(path("odd.jpg"));
    const qsizetype sof = jpeg.indexOf("\xff\xc0");
    const qsizetype sos = jpeg.indexOf("\xff\xda");
    // The two offsets cut and patch the JPEG below, so they must exist and be in this order;
    // otherwise the slices would be meaningless.
    QVERIFY(sof > 0 && sos > sof);
    QVERIFY(Run("convert", {path("odd.png"), "-interlace", "JPEG", path("jpeg-progressive.jpg")}));
    QVERIFY(Run("convert", {path("odd.png"), "-colorspace", "CMYK", path("jpeg-cmyk.jpg")}));
    make("jpeg-grey.jpg", Encoded(odd.convertToFormat(QImage::Format_Grayscale8), "jpeg"));
    // Offset 4 from the frame marker is the sample precision, here raised from 8 bits to 12.
    make("jpeg-12-bit.jpg", Patched(jpeg, sof + 4, "\x0c"));
    // Turns the marker FF C0 (baseline) into FF C3 (lossless) and leaves the rest of the header
    // alone.
    make("jpeg-lossless.jpg", Patched(jpeg, sof + 1, "\xc3"));
    // libjpeg's usual maximum is 65500 pixels a side, although the 16-bit field can hold 65535;
    // the two files lie on either side of it.
    make("jpeg-widest.jpg", WithJpegFrameSize(jpeg, 65500, 10));
    make("jpeg-too-wide.jpg", WithJpegFrameSize(jpeg, 65535, 10));
    // JPEG permits a height of 0 in the frame header, meaning that it is given later in the file.
    make("jpeg-no-height.jpg", WithJpegFrameSize(jpeg, 123, 0));
    // Offset 11 holds the first component's sampling factors, one in each half: hex 51 is 5 across
    // and 1 down, where JPEG allows 1 to 4.
    make("jpeg-sampling-5.jpg", Patched(jpeg, sof + 11, "\x51"));
    // Leaves out everything from the frame header up to the scan, including tables that lie
    // between them. The next file repeats that same stretch instead.
    make("jpeg-no-frame-header.jpg", jpeg.left(sof) + jpeg.mid(sos));
    make("jpeg-two-frame-headers.jpg", jpeg.left(sos) + jpeg.mid(sof, sos - sof) + jpeg.mid(sos));
    make("jpeg-junk-between-segments.jpg", jpeg.left(sof) + "junk" + jpeg.mid(sof));
    // A start marker followed at once by an end marker, then the real segments without their own
    // start marker.
    make("jpeg-eoi-first.jpg", QByteArray("\xff\xd8\xff\xd9", 4) + jpeg.mid(2));
    // A segment with the marker FF DE and length 4: the two length bytes and two bytes of content.
    // A parser can step over it by its length.
    make("jpeg-unknown-marker.jpg", jpeg.left(sof) + QByteArray("\xff\xde\0\x04zz", 6) + jpeg.mid(sof));
    // Offset 4 in a quantisation table segment holds precision and table number; 7 is beyond the
    // highest number allowed, 3.
    make("jpeg-bad-table.jpg", Patched(jpeg, jpeg.indexOf("\xff\xdb") + 4, "\x07"));
    make("jpeg-rotated.jpg", WithExifRotation(jpeg));

    const QByteArray gif = ReadFile(path("odd.gif"));
    // A GIF's screen size is at offsets 6 to 9, width first, each value low byte first: 88 13 is
    // hex 1388, or 5000.
    make("gif-no-screen.gif", Patched(gif, 6, QByteArray(4, '\0')));
    make("gif-large-screen.gif", Patched(gif, 6, QByteArray("\x88\x13\x88\x13", 4))); // 5000 x 5000
    // A screen of 123 × 45 (7b 00, 2d 00), three zero bytes, then the trailer 3b, so the file ends
    // without an image. In the next file, 42 stands where a block should begin and introduces
    // none.
    make("gif-trailer-only.gif", gif.left(6) + QByteArray("\x7b\0\x2d\0\0\0\0\x3b", 8));
    make("gif-no-block.gif", gif.left(6) + QByteArray("\x7b\0\x2d\0\0\0\0\x42", 8));
    QVERIFY(Run("convert", {path("odd.png"), "-set", "comment", "on holiday", path("gif-comment.gif")}));

    const QByteArray bmp = ReadFile(path("odd.bmp"));
    QVERIFY(Run("convert", {path("odd.png"), path("bmp-v5.bmp")}));
    QVERIFY(Run("convert", {path("odd.png"), "BMP3:" + path("bmp-v3.bmp")}));
    QVERIFY(Run("convert", {path("odd.png"), "BMP2:" + path("bmp-os2.bmp")}));
    // The field at offset 22 is the height; a negative value means that rows are stored from the
    // top down.
    make("bmp-top-down.bmp", Patched(bmp, 22, LittleEndian32(-45)));
    make("bmp-too-large.bmp", Patched(bmp, 18, LittleEndian32(20000) + LittleEndian32(20000)));
    // Offset 28 holds the bits per pixel; 7 is no BMP depth. The number of planes, at 26, has to
    // be 1.
    make("bmp-7-bits.bmp", Patched(bmp, 28, "\x07"));
    make("bmp-two-planes.bmp", Patched(bmp, 26, "\x02"));
    // Offset 30 is the compression; 1 is run-length coding, which is defined for 8-bit pixels and
    // does not fit this depth.
    make("bmp-rle-24.bmp", Patched(bmp, 30, "\x01"));
    make("bmp-no-width.bmp", Patched(bmp, 18, LittleEndian32(0)));

    make("webp-lossless.webp", [&] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "webp");
        // Qt's WebP writer switches to lossless coding at quality 100, which gives the file
        // another kind of image chunk.
        writer.setQuality(100);
        return writer.write(odd) ? bytes : QByteArray();
    }());
    QImage translucent = odd.convertToFormat(QImage::Format_ARGB32);
    // One transparent pixel is enough to make the encoder keep an alpha channel.
    translucent.setPixel(3, 3, qRgba(0, 0, 0, 0));
    const QByteArray webpAlpha = Encoded(translucent, "webp");
    make("webp-alpha.webp", webpAlpha);
    // Offset 24 starts the canvas width, stored as width minus one. Hex 10 is 16, so the canvas
    // claims 17 pixels while the image inside stays 123 wide.
    make("webp-canvas-differs.webp", Patched(webpAlpha, 24, "\x10"));
    QImage profiled = odd;
    profiled.setColorSpace(QColorSpace::SRgb);
    make("webp-icc.webp", Encoded(profiled, "webp"));
    QVERIFY(Run("convert", {"-delay", "10", path("odd.png"), path("odd.png"), path("webp-animated.webp")}));
    make("webp-39-bytes.webp", ReadFile(path("odd.webp")).left(39));
    // In a simple lossy WebP, 12 bytes of RIFF header, 8 of chunk header and 10 of frame header
    // make 30, so this file lacks the last byte of the size.
    make("webp-29-bytes.webp", ReadFile(path("odd.webp")).left(29));
    // The RIFF size counts what follows it; 4 covers the word WEBP and leaves no room for an image
    // chunk.
    make("webp-riff-too-small.webp", Patched(ReadFile(path("odd.webp")), 4, LittleEndian32(4)));
    make("webp-key-frame-missing.webp", [&] {
        QByteArray bytes = ReadFile(path("odd.webp"));
        // Byte 20 begins the VP8 frame. Its lowest bit is 0 for a key frame, the kind that carries
        // the size, so setting it makes the frame claim to depend on an earlier one.
        return Patched(bytes, 20, QByteArray(1, char(bytes[20] | 1)));
    }());
}

void TestImageSize::measures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");

    const QSize odd(123, 45);
    QTest::newRow("png") << "odd.png" << odd;
    QTest::newRow("jpg") << "odd.jpg" << odd;
    QTest::newRow("jpeg") << "odd.jpeg" << odd;
    QTest::newRow("gif") << "odd.gif" << odd;
    QTest::newRow("animated gif") << "animated.gif" << odd;
    QTest::newRow("bmp") << "odd.bmp" << odd;
    QTest::newRow("webp") << "odd.webp" << odd;
    QTest::newRow("heic") << "odd.heic" << odd;
    QTest::newRow("hif") << "odd.hif" << odd;
    QTest::newRow("avif") << "odd.avif" << odd;
    QTest::newRow("portrait jpg") << "tall.jpg" << QSize(45, 123);
    QTest::newRow("one pixel") << "dot.png" << QSize(1, 1);
    QTest::newRow("full HD png") << "hd.png" << QSize(1920, 1080);
    QTest::newRow("full HD webp") << "hd.webp" << QSize(1920, 1080);

    QTest::newRow("PNG named .jpg") << "png-named.jpg" << odd;
    QTest::newRow("JPEG named .png") << "jpeg-named.png" << odd;
    QTest::newRow("WebP named .gif") << "webp-named.gif" << odd;
    QTest::newRow("HEIC named .jpg") << "heic-named.jpg" << odd;
    QTest::newRow("AVIF named .png") << "avif-named.png" << odd;
    QTest::newRow("PNG named .heic") << "png-named.heic" << odd;
    QTest::newRow("GIF without extension") << "gif-without-extension" << odd;
    QTest::newRow("link to a PNG") << "link-to-png.jpg" << odd;

    // Measured from the header alone: decoding these would fail.
    QTest::newRow("PNG header of 60000 x 60000") << "huge.png" << QSize(60000, 60000);
    QTest::newRow("JPEG header of 60000 x 60000") << "huge.jpg" << QSize(60000, 60000);
}

void TestImageSize::measures()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    // No image has a side of -7, so a value that GetImageSize failed to write would show.
    int width = -7;
    int height = -7;
    QVERIFY(GetImageSize(path(name), width, height));
    QCOMPARE(QSize(width, height), size);
}

void TestImageSize::refuses_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("zero-length .jpg") << "empty.jpg";
    QTest::newRow("zero-length .heic") << "empty.heic";
    QTest::newRow("text named .jpg") << "text.jpg";
    QTest::newRow("text named .png") << "text.png";
    QTest::newRow("text named .heic") << "text.heic";
    QTest::newRow("text starting with BM") << "BM-text.bmp";
    QTest::newRow("XBM text named .jpg") << "xbm-text.jpg";
    QTest::newRow("video box named .heic") << "video.heic";
    QTest::newRow("PNG signature only") << "magic-only.png";
    QTest::newRow("JPEG marker only") << "magic-only.jpg";
    QTest::newRow("JPEG marker then noise") << "jpeg-magic-then-noise.jpg";
    QTest::newRow("png header cut short") << "cut.png";
    QTest::newRow("jpg header cut short") << "cut.jpg";
    QTest::newRow("gif header cut short") << "cut.gif";
    QTest::newRow("bmp header cut short") << "cut.bmp";
    QTest::newRow("webp header cut short") << "cut.webp";
    QTest::newRow("heic header cut short") << "cut.heic";
    QTest::newRow("avif header cut short") << "cut.avif";
}

void TestImageSize::refuses()
{
    QFETCH(QString, name);
    // Without this check a file that was never made would be refused too, and the row would pass
    // for the wrong reason.
    QVERIFY(QFileInfo(path(name)).isFile());
    int width = -7;
    int height = -7;
    QVERIFY(!GetImageSize(path(name), width, height));
    QCOMPARE(width, -7); // left unwritten
    QCOMPARE(height, -7);
}

void TestImageSize::storedSizeOfRotatedJpeg()
{
    make("rotated.jpg", WithExifRotation(Encoded(Picture(123, 45), "jpeg")));
    QImageReader viewer(path("rotated.jpg"));
    // Proves that Qt sees the orientation tag; with a broken tag the size check below would pass
    // without testing anything.
    QCOMPARE(viewer.transformation(), QImageIOHandler::TransformationRotate90); // the tag is there

    int width = 0;
    int height = 0;
    QVERIFY(GetImageSize(path("rotated.jpg"), width, height));
    QCOMPARE(QSize(width, height), QSize(123, 45));
}

void TestImageSize::storedSizeOfRotatedHeic()
{
    // libheif writes its own version to this path first; make() then replaces it with the bytes
    // whose rotation comes last.
    const QByteArray heic = RotatedHeic(path("rotated.heic"));
    QVERIFY2(!heic.isEmpty(), "libheif could not write the rotated HEIC");
    make("rotated.heic", heic);
    QCOMPARE(HeifDisplayedSize(path("rotated.heic")), QSize(123, 45)); // the rotation is there

    int width = 0;
    int height = 0;
    QVERIFY(GetImageSize(path("rotated.heic"), width, height));
    // The reverse of the displayed size just checked, so a reader that applied the rotation would
    // fail here.
    QCOMPARE(QSize(width, height), QSize(45, 123));
}

// Every image of this test, and variants of each format's header, measured as the
// decoders the program asked before (Qt's image plugins and libheif) measure them. One
// answer differs on purpose: Qt's BMP reader gives a top-down BMP a negative height (no
// size), though it decodes it at its real size, which is the size taken here.
void TestImageSize::answersAsTheDecoders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Oracle>("oracle");

    // Files whose content Qt's readers are asked about, whatever the extension: png-named.heic
    // belongs here, and heic-named.jpg in the libheif list below. Each name serves as the row's
    // title and as its file.
    const QStringList qtFiles = {
        "odd.png", "odd.jpg", "odd.jpeg", "odd.gif", "animated.gif", "odd.bmp", "odd.webp", "tall.jpg", "dot.png",
        "hd.png", "hd.webp", "png-named.jpg", "jpeg-named.png", "webp-named.gif", "png-named.heic",
        "gif-without-extension", "link-to-png.jpg", "huge.png", "huge.jpg", "empty.jpg", "text.jpg", "text.png",
        "BM-text.bmp", "xbm-text.jpg", "magic-only.png", "magic-only.jpg", "jpeg-magic-then-noise.jpg", "cut.png",
        "cut.jpg", "cut.gif", "cut.bmp", "cut.webp",
        "png-bad-ihdr-crc.png", "png-widest.png", "png-too-wide.png", "png-ihdr-only.png", "png-iend-before-idat.png",
        "png-unknown-critical.png", "png-bad-plte-crc.png", "png-ancillary-first.png", "png-depth-3.png",
        "png-palette.png", "png-grey16.png", "png-text.png", "png-interlaced.png",
        "jpeg-progressive.jpg", "jpeg-cmyk.jpg", "jpeg-grey.jpg", "jpeg-12-bit.jpg", "jpeg-lossless.jpg",
        "jpeg-widest.jpg", "jpeg-too-wide.jpg", "jpeg-no-height.jpg", "jpeg-sampling-5.jpg",
        "jpeg-no-frame-header.jpg", "jpeg-two-frame-headers.jpg", "jpeg-junk-between-segments.jpg",
        "jpeg-eoi-first.jpg", "jpeg-unknown-marker.jpg", "jpeg-bad-table.jpg", "jpeg-rotated.jpg",
        "gif-no-screen.gif", "gif-large-screen.gif", "gif-trailer-only.gif", "gif-no-block.gif", "gif-comment.gif",
        "bmp-v5.bmp", "bmp-v3.bmp", "bmp-os2.bmp", "bmp-too-large.bmp", "bmp-7-bits.bmp", "bmp-two-planes.bmp",
        "bmp-rle-24.bmp", "bmp-no-width.bmp",
        "webp-lossless.webp", "webp-alpha.webp", "webp-canvas-differs.webp", "webp-icc.webp", "webp-animated.webp",
        "webp-39-bytes.webp", "webp-29-bytes.webp", "webp-riff-too-small.webp", "webp-key-frame-missing.webp"};
    for (const QString& name : qtFiles)
        QTest::newRow(qPrintable(name)) << name << Oracle::QtHeader;
    QTest::newRow("bmp-top-down.bmp") << "bmp-top-down.bmp" << Oracle::Decoded;
    for (const QString name : {"odd.heic", "odd.hif", "odd.avif", "heic-named.jpg", "avif-named.png", "empty.heic",
                               "text.heic", "video.heic", "cut.heic", "cut.avif"})
        QTest::newRow(qPrintable(name)) << QString(name) << Oracle::Libheif;
}

void TestImageSize::answersAsTheDecoders()
{
    QFETCH(QString, name);
    QFETCH(Oracle, oracle);
    // A missing file would be refused by the decoder and by GetImageSize alike, and the row would
    // pass without comparing anything.
    QVERIFY(QFileInfo::exists(path(name)));
    QSize expected = DecodersSize(path(name), oracle);
    // isEmpty() is true if either side is zero or negative. A null picture (0 × 0), an invalid
    // size (-1 × -1) and 123 × 0 thus all become the one value that stands for a refusal below.
    if (expected.isEmpty())
        expected = QSize(); // not measured: the file is kept
    int width = -1;
    int height = -1;
    const QSize measured = GetImageSize(path(name), width, height) ? QSize(width, height) : QSize();
    QCOMPARE(measured, expected);
}

void TestImageSize::missingAndDeletedFiles()
{
    int width = -7;
    int height = -7;
    QVERIFY(!GetImageSize(path("never-there.jpg"), width, height));
    QVERIFY(!GetImageSize(QString(), width, height));

    // Written first, so that the path has named a good image before it is removed.
    make("deleted.png", ReadFile(path("odd.png")));
    QVERIFY(QFile::remove(path("deleted.png")));
    QVERIFY(!GetImageSize(path("deleted.png"), width, height));

    // The link itself exists but its target was never created.
    QVERIFY(QFile::link(path("gone.png"), path("dangling.png")));
    QVERIFY(!GetImageSize(path("dangling.png"), width, height));

    // A name with a NUL in it does not stand for the name before the NUL.
    QVERIFY(!GetImageSize(path("odd.png") + QChar(0) + "x", width, height));
    QCOMPARE(width, -7);
    QCOMPARE(height, -7);
}

// A FIFO with no writer would block whoever opens it for reading: it must be refused at
// once (should it ever block, the test's time limit ends it). A device never ends.
void TestImageSize::notRegularFiles()
{
    int width = -7;
    int height = -7;
    const QByteArray fifo = QFile::encodeName(path("fifo.jpg"));
    QCOMPARE(mkfifo(fifo.constData(), 0600), 0);
    QVERIFY(!GetImageSize(path("fifo.jpg"), width, height));

    // Even with a whole PNG waiting in it, a FIFO is not read: its data stays for its reader.
    const int pipe = open(fifo.constData(), O_RDWR | O_NONBLOCK);
    QVERIFY(pipe >= 0);
    const QByteArray png = ReadFile(path("odd.png"));
    QCOMPARE(write(pipe, png.constData(), png.size()), png.size());
    QVERIFY(!GetImageSize(path("fifo.jpg"), width, height));
    // One byte larger than the PNG, so a result of exactly png.size() shows that nothing was taken
    // out and nothing added.
    QByteArray left(png.size() + 1, '\0');
    QCOMPARE(read(pipe, left.data(), left.size()), png.size());
    close(pipe);

    // Reached through a symbolic link, so it is the target's file type that has to be judged, not
    // the link's.
    QVERIFY(QFile::link("/dev/zero", path("zero.jpg")));
    QVERIFY(!GetImageSize(path("zero.jpg"), width, height));

    QVERIFY(QDir().mkdir(path("folder.jpg")));
    QVERIFY(!GetImageSize(path("folder.jpg"), width, height));
    QCOMPARE(width, -7);
    QCOMPARE(height, -7);
}

// Rewrites one path with different content and measures it after each change: another JPEG with
// the sides swapped, then a HEIC, then text. An answer remembered by file name, or a format
// remembered for it, would be wrong at one of these steps.
void TestImageSize::nothingIsCached()
{
    int width = 0;
    int height = 0;
    make("changing.jpg", ReadFile(path("odd.jpg")));
    QVERIFY(GetImageSize(path("changing.jpg"), width, height));
    QCOMPARE(QSize(width, height), QSize(123, 45));

    make("changing.jpg", ReadFile(path("tall.jpg")));
    QVERIFY(GetImageSize(path("changing.jpg"), width, height));
    QCOMPARE(QSize(width, height), QSize(45, 123));

    make("changing.jpg", ReadFile(path("odd.heic")));
    QVERIFY(GetImageSize(path("changing.jpg"), width, height));
    QCOMPARE(QSize(width, height), QSize(123, 45));

    make("changing.jpg", "now a note\n");
    QVERIFY(!GetImageSize(path("changing.jpg"), width, height));
}

namespace {

// Bytes this process has read so far (the kernel's count of what read calls returned).
qint64 BytesRead()
{
    const QByteArray io = ReadFile(QStringLiteral("/proc/self/io"));
    for (const QByteArray& line : io.split('\n')) {
        if (line.startsWith("rchar: "))
            return line.mid(7).toLongLong();
    }
    return -1;
}

} // namespace

// The first two values are keywords for starts put together in the test; the third is the name of
// a file from initTestCase().
void TestImageSize::hugeSparseFilesAreReadOnlyAtTheirStart_data()
{
    QTest::addColumn<QString>("header"); // the file whose first bytes the huge file takes
    QTest::addColumn<bool>("measured");
    QTest::newRow("JPEG start, then zeros") << "jpeg start" << false;
    QTest::newRow("HEIC start, then zeros") << "heic start" << false;
    QTest::newRow("whole JPEG, then zeros") << "odd.jpg" << true;
}

// A header followed by a gigabyte of zeros (a sparse file takes no disk): measuring it
// reads a few MiB at most, whatever the reader makes of the zeros.
void TestImageSize::hugeSparseFilesAreReadOnlyAtTheirStart()
{
    QFETCH(QString, header);
    QFETCH(bool, measured);
    QByteArray start;
    if (header == "jpeg start")
        start = QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
    else if (header == "heic start")
        start = ReadFile(path("odd.heic")).left(32);
    else
        start = ReadFile(path(header));
    QVERIFY(!start.isEmpty());
    // Replaces the huge.jpg of initTestCase(), which measures() and answersAsTheDecoders() expect
    // to claim 60000 × 60000. This test therefore has to stay after them in the list of slots.
    make("huge.jpg", start);
    QVERIFY(QFile::resize(path("huge.jpg"), qint64(1) << 30));

    // The baseline is taken after the file has been written, so preparing it does not count. What
    // the second BytesRead() call itself reads from /proc is tiny beside the limit.
    const qint64 before = BytesRead();
    QVERIFY(before >= 0);
    int width = -1;
    int height = -1;
    QCOMPARE(GetImageSize(path("huge.jpg"), width, height), measured);
    const qint64 read = BytesRead() - before;
    // 8 MiB is 1/128 of the file, so reading through the zeros to the end would go far over it,
    // while ordinary buffering stays below.
    QVERIFY2(read <= 8 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes read").arg(read)));
    if (measured)
        QCOMPARE(QSize(width, height), QSize(123, 45));
}

QTEST_GUILESS_MAIN(TestImageSize)
#include "tst_imagesize.moc"
