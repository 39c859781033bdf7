/*
 * Builds the window under test and reads back what a run left in three places: the memo, the log
 * file and the trash folder. The results are plain string lists, so tests compare them directly.
 */
#include "WindowFixture.h"

#include "app/LogMemo.h"
#include "log/LineListModel.h"

#include <QDir>

QList<QByteArray> Paths(const QStringList& paths)
{
    QList<QByteArray> bytes;
    for (const QString& path : paths)
        bytes.append(QFile::encodeName(path));
    return bytes;
}

TForm1& WindowFixture::create()
{
    form = std::make_unique<TForm1>();
    return *form;
}

QStringList MemoLines(const TForm1& form)
{
    const LineListModel& lines = *form.MemoLog->Model();
    QStringList texts;
    texts.reserve(lines.rowCount());
    for (int row = 0; row < lines.rowCount(); ++row)
        texts.append(lines.Text(row));
    return texts;
}

QStringList WindowFixture::memo() const
{
    // Lines still waiting reach the model only by this flush.
    form->FlushLog();
    return MemoLines(*form);
}

QStringList WindowFixture::logFile() const
{
    const QString text = QString::fromUtf8(ReadFile(program.file(QStringLiteral("mrgt_log.txt"))));
    QStringList lines;
    // Decoding drops the byte-order mark, so the 20 characters (10 + 1 + 8 + 1) fit the first line
    // too. An empty log text still has its stamp and is kept as "".
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        lines.append(line.mid(20)); // without "yyyy-mm-dd hh:nn:ss "
    return lines;
}

QStringList WindowFixture::trashed() const
{
    return QDir(data.filePath(QStringLiteral("Trash/files")))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}
