#include "TestSupport.h"

#include "app/Application.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

DialogRecorder::DialogRecorder()
{
    Dialogs::SetMessageBoxHandler([this](const QString& text, const QString& caption, unsigned flags) {
        boxes.append({text, caption, flags});
        if (!m_actions.isEmpty()) {
            const auto action = m_actions.takeFirst();
            if (action)
                action();
        }
        return m_answers.isEmpty() ? int(Dialogs::IDOK) : m_answers.takeFirst();
    });
    Dialogs::SetBeepHandler([this] { ++beeps; });
}

DialogRecorder::~DialogRecorder()
{
    Dialogs::SetMessageBoxHandler({});
    Dialogs::SetBeepHandler({});
}

TempProgramFolder::TempProgramFolder(const QString& programName)
{
    SetExeName(m_dir.filePath(programName));
}

TempProgramFolder::~TempProgramFolder()
{
    SetExeName(QString());
}

QString BuiltProgram()
{
    return QStringLiteral(MRGT_BINARY);
}

QString BuiltEnglishModule()
{
    return QStringLiteral(MRGT_ENU_FILE);
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
