// Benchmark helper for bench-trash.sh.
//   trash-files make FOLDER COUNT        builds the tree: COUNT files, half of them under ten shared names
//   trash-files ours|qt LIST             trashes the files named in LIST (NUL-separated) with our
//                                        trash or with Qt's QFile::moveToTrash; prints "moved failed"
#include "platform/Trash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

const char* const SharedNames[] = {"Thumbs.db", "desktop.ini", "index.html", ".DS_Store", "README.txt",
                                   "cover.jpg", "folder.jpg", "style.css", "script.js", "data.bin"};

// Folders of twenty files: ten with names of their own, and the ten shared names.
int MakeTree(const QString& root, int count)
{
    const int folders = (count + 19) / 20;
    int made = 0;
    for (int f = 0; f < folders && made < count; ++f) {
        const QString folder = root + QStringLiteral("/d%1").arg(f, 4, 10, QLatin1Char('0'));
        if (!QDir().mkpath(folder))
            return 1;
        for (int i = 0; i < 20 && made < count; ++i, ++made) {
            const QString name = i < 10 ? QStringLiteral("f%1_%2.dat").arg(f).arg(i) : QString::fromLatin1(SharedNames[i - 10]);
            QFile file(folder + QLatin1Char('/') + name);
            if (!file.open(QIODevice::WriteOnly) || file.write("sixteen bytes..\n") != 16)
                return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("make"))
        return MakeTree(args.at(2), args.at(3).toInt());
    if (args.size() != 3 || (args.at(1) != QLatin1String("ours") && args.at(1) != QLatin1String("qt"))) {
        std::fprintf(stderr, "usage: trash-files make FOLDER COUNT | trash-files ours|qt LIST\n");
        return 2;
    }
    QFile list(args.at(2));
    if (!list.open(QIODevice::ReadOnly))
        return 1;
    QStringList paths;
    for (const QByteArray& path : list.readAll().split('\0')) {
        if (!path.isEmpty())
            paths.append(QFile::decodeName(path));
    }

    const bool ours = args.at(1) == QLatin1String("ours");
    Trash trash;
    int moved = 0;
    for (const QString& path : paths) {
        if (ours ? trash.MoveToTrash(path) : QFile::moveToTrash(path))
            ++moved;
    }
    std::printf("%d %d\n", moved, int(paths.size()) - moved);
    return 0;
}
