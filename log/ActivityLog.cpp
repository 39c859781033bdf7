#include "app/Unit1.h"

#include <QPlainTextEdit>

// The log file is not written yet; lines go to the screen only.
void TForm1::AddLog(const QString& text)
{
    MemoLog->appendPlainText(text);
}

void TForm1::SaveLogFile()
{
}
