// The cost of one log save against the size of the log: appends one run's lines (20, and
// 20,000) to logs of 10,000 and of 1,000,000 earlier lines with AppendLogLines, beside two
// peers on the same files: the former save (read the whole log back as lines, write all of
// it to a new file and rename it over the log) and `cat NEW >> LOG` (a process started per
// save). After each save the log is cut back to its earlier size, so every save meets the
// same file, warm in the page cache. Prints the median time of each and the ratios.
//
// Usage: logsave DIR
#include "core/TextLines.h"
#include "platform/LogFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const QByteArray Bom("\xEF\xBB\xBF");

QString Line(int i)
{
    return QStringLiteral("2024-05-06 07:08:09 Deleted: /home/user/Downloads/photos/folder-%1/file-%2.tmp")
        .arg(i / 1000, 4, 10, QLatin1Char('0'))
        .arg(i, 7, 10, QLatin1Char('0'));
}

QByteArray Bytes(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

bool MakeLog(const QString& path, int lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(Bom);
    QByteArray block;
    for (int i = 0; i < lines; ++i) {
        block += Line(i).toUtf8() + "\r\n";
        if (block.size() > (1 << 20) || i + 1 == lines) {
            file.write(block);
            block.clear();
        }
    }
    return file.error() == QFileDevice::NoError;
}

// The save as it was: the whole log read back as lines and written anew, then renamed over it.
bool WholeRewrite(const QString& path, const QStringList& lines)
{
    QFile existing(path);
    if (!existing.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const QStringList earlier = DecodeUtf8Lines(existing.readAll(), &ok);
    if (!ok)
        return false;
    const QByteArray bytes = Bom + Bytes(earlier) + Bytes(lines);
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool CatAppend(const QByteArray& script)
{
    const char* argv[] = {"sh", "-c", script.constData(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Median seconds of each log's saves, runs of each, the two logs taking turns so that a slow
// moment of the disk falls on both alike; each log is cut back to its size between saves
// (not timed).
std::vector<double> Medians(const QStringList& logs, int runs, const std::function<bool(const QString&)>& save)
{
    std::vector<std::vector<double>> seconds(size_t(logs.size()));
    std::vector<qint64> sizes;
    for (const QString& log : logs)
        sizes.push_back(QFile(log).size());
    for (int run = 0; run < runs; ++run) {
        for (qsizetype i = 0; i < logs.size(); ++i) {
            QElapsedTimer clock;
            clock.start();
            if (!save(logs[i])) {
                std::fprintf(stderr, "a save failed on %s\n", qPrintable(logs[i]));
                std::exit(1);
            }
            seconds[size_t(i)].push_back(clock.nsecsElapsed() / 1e9);
            if (QFile(logs[i]).size() <= sizes[size_t(i)] || !QFile::resize(logs[i], sizes[size_t(i)])) {
                std::fprintf(stderr, "the log did not grow, or could not be cut back: %s\n", qPrintable(logs[i]));
                std::exit(1);
            }
        }
    }
    std::vector<double> medians;
    for (std::vector<double>& times : seconds) {
        std::sort(times.begin(), times.end());
        medians.push_back(times[times.size() / 2]);
    }
    return medians;
}

QString Ms(double seconds)
{
    return QString::number(seconds * 1000, 'f', seconds < 0.01 ? 3 : 1) + QStringLiteral(" ms");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: logsave DIR\n");
        return 2;
    }
    const QString dir = QFile::decodeName(argv[1]);
    const int sizes[] = {10'000, 1'000'000};
    const int batches[] = {20, 20'000};

    std::printf("%-14s %-10s %14s %20s %14s\n", "earlier lines", "new lines", "append (MRGT)", "whole rewrite (old)",
                "cat >>");
    bool within = true;
    for (int batch : batches) {
        QStringList lines;
        for (int i = 0; i < batch; ++i)
            lines.append(Line(5'000'000 + i));
        const QString newLines = dir + QStringLiteral("/new-%1.txt").arg(batch);
        QFile out(newLines);
        if (!out.open(QIODevice::WriteOnly) || out.write(Bytes(lines)) < 0)
            return 1;
        out.close();

        QStringList logs;
        for (int size : sizes) {
            logs.append(dir + QStringLiteral("/mrgt_log-%1.txt").arg(size));
            if (!QFile::exists(logs.last()) && !MakeLog(logs.last(), size))
                return 1;
        }
        const std::vector<double> append = Medians(logs, 51, [&](const QString& log) { return AppendLogLines(log, lines); });
        const std::vector<double> whole = Medians(logs, 3, [&](const QString& log) { return WholeRewrite(log, lines); });
        const std::vector<double> cat = Medians(logs, 21, [&](const QString& log) {
            return CatAppend("cat '" + QFile::encodeName(newLines) + "' >> '" + QFile::encodeName(log) + "'");
        });
        for (int s = 0; s < 2; ++s)
            std::printf("%-14s %-10s %14s %20s %14s\n", qPrintable(QLocale(QLocale::English).toString(sizes[s])),
                        qPrintable(QString::number(batch)), qPrintable(Ms(append[s])), qPrintable(Ms(whole[s])),
                        qPrintable(Ms(cat[s])));
        const double ratio = append[1] / append[0];
        within = within && ratio <= 2.0;
        std::printf("  %d new lines, save to 1,000,000 / save to 10,000: append %.2fx (must be <= 2x), whole rewrite "
                    "%.1fx, cat >> %.2fx\n",
                    batch, ratio, whole[1] / whole[0], cat[1] / cat[0]);
        std::printf("  on the 1,000,000-line log: append / whole rewrite = %.4f, append / cat >> = %.2f\n\n",
                    append[1] / whole[1], append[1] / cat[1]);
    }
    std::printf("append and the whole rewrite sync the file to disk (fdatasync, fsync); cat >> does not, and it\n"
                "starts two processes (sh, cat) for each save.\n");
    std::printf("%s\n", within ? "within 2x: a save costs the new lines, not the log's length"
                               : "OVER 2x: the save depends on the log's length");
    return within ? 0 : 1;
}
