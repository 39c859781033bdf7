#include "WindowFixture.h"

#include "app/Application.h"

#include <QDir>
#include <QPlainTextEdit>

CommandLineOverride::CommandLineOverride(const QStringList& arguments)
{
    SetCommandLine(arguments);
}

CommandLineOverride::~CommandLineOverride()
{
    SetCommandLine({});
}

TForm1& WindowFixture::create()
{
    form = std::make_unique<TForm1>();
    return *form;
}

QStringList WindowFixture::memo() const
{
    form->FlushLog();
    const QString text = form->MemoLog->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

QStringList WindowFixture::logFile() const
{
    const QString text = QString::fromUtf8(ReadFile(program.file(QStringLiteral("mrgt_log.txt"))));
    QStringList lines;
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        lines.append(line.mid(20)); // without "yyyy-mm-dd hh:nn:ss "
    return lines;
}

QStringList WindowFixture::trashed() const
{
    return QDir(data.filePath(QStringLiteral("Trash/files")))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}
