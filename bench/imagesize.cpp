// bench-imagesize generate DIR | measure DIR
//   generate: writes 10,000 small images of mixed formats and sizes into DIR.
//   measure:  times GetImageSize over DIR's images, warm cache, per format group, and prints
//             one line per group: "<group> <files> <seconds of the best of three passes>".
#include "engine/ImageSize.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>

#include <cstdio>

namespace {

// The extension serves three ends: the suffix of the file names, the format name given to
// QImage::save, and the key under which Measure looks up its files.
struct Group {
    const char* extension;
    int count;
};
// The counts add up to the 10,000 files of a full set, and Measure prints its lines in this order.
const Group Groups[] = {{"jpg", 3000}, {"png", 2500}, {"webp", 1500}, {"gif", 1000},
                        {"bmp", 500}, {"heic", 1000}, {"avif", 500}};

QImage Picture(int index)
{
    // Widths run from 16 to 215 and heights from 12 to 161; index 201 gives 17 x 69, as 201 * 7 %
    // 150 is 57.
    QImage image(16 + index % 200, 12 + (index * 7) % 150, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(index % 360, 120, 200));
    for (int x = 0; x < image.width(); ++x)
        image.setPixel(x, x * image.height() / image.width(), qRgb(20, 20, 20));
    return image;
}

// The arguments go to the program as a list, without a shell, so a path with spaces stays one
// argument. A program that does not start, crashes, exits with another code than 0 or takes over
// two minutes gives false.
bool Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Formats Qt writes are written file by file; the others are made as a few seeds by the
// set-up's tools (ImageMagick, heif-enc) and copied.
bool Generate(const QDir& dir)
{
    const int seeds = 20;
    for (const Group& group : Groups) {
        const QString ext = QString::fromLatin1(group.extension);
        const bool qtWrites = ext != "gif" && ext != "heic" && ext != "avif";
        for (int i = 0; i < group.count; ++i) {
            const QString name = dir.filePath(QStringLiteral("%1-%2.%3").arg(ext).arg(i, 5, 10, QLatin1Char('0')).arg(ext));
            if (qtWrites) {
                if (!Picture(i).save(name, group.extension, 80))
                    return false;
            } else if (i < seeds) {
                // This name ends in .png too, so a leftover would be counted in Measure's png
                // group; it is removed before the result of the tool is looked at.
                const QString png = dir.filePath(QStringLiteral("seed.png"));
                if (!Picture(i).save(png))
                    return false;
                const bool made = ext == "heic" ? Run("heif-enc", {"-q", "50", "-o", name, png}) : Run("convert", {png, name});
                QFile::remove(png);
                if (!made)
                    return false;
            } else {
                // Numbers ascend, so the 20 seeds exist before the first copy: gif-00047.gif is a
                // copy of gif-00007.gif. QFile::copy does not overwrite, so a name that is already
                // there ends the run with false.
                const QString seed = dir.filePath(QStringLiteral("%1-%2.%3").arg(ext).arg(i % seeds, 5, 10, QLatin1Char('0')).arg(ext));
                if (!QFile::copy(seed, name))
                    return false;
            }
        }
    }
    return true;
}

int Measure(const QDir& dir)
{
    QMap<QString, QStringList> groups;
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    // Grouped by what follows the last dot; files with an extension outside Groups are never
    // timed.
    for (const QString& name : names)
        groups[name.section(QLatin1Char('.'), -1)].append(dir.filePath(name));

    int failures = 0;
    for (const Group& group : Groups) {
        const QStringList& paths = groups.value(QString::fromLatin1(group.extension));
        for (const QString& path : paths) { // warm the page cache
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                file.readAll();
        }
        qint64 best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            int width = 0;
            int height = 0;
            QElapsedTimer timer;
            timer.start();
            for (const QString& path : paths) {
                // Failures count in the first pass only, else one bad file would count three
                // times.
                if (!GetImageSize(path, width, height) && pass == 0)
                    ++failures;
            }
            const qint64 elapsed = timer.nsecsElapsed();
            // A negative best means no pass has been timed yet.
            if (best < 0 || elapsed < best)
                best = elapsed;
        }
        std::printf("%s %lld %.6f\n", group.extension, static_cast<long long>(paths.size()), best / 1e9);
    }
    if (failures > 0)
        std::fprintf(stderr, "%d files could not be measured\n", failures);
    // A file that fails changes the exit code, but the times of all groups are printed all the
    // same.
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || (args[1] != "generate" && args[1] != "measure")) {
        std::fprintf(stderr, "usage: bench-imagesize generate|measure DIR\n");
        return 2;
    }
    const QDir dir(args[2]);
    if (args[1] == "generate")
        return Generate(dir) ? 0 : 1;
    return Measure(dir);
}
