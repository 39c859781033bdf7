/*
 * Puts trapped errors in front of the user: ReportErrorsInBoxes registers ShowErrorBox as the
 * report.
 */
#include "app/ErrorBox.h"

#include "core/Exception.h"
#include "platform/Dialogs.h"

void ShowErrorBox(const QString& text, const QString& caption)
{
    Dialogs::MessageBox(text, caption, Dialogs::Buttons::Ok, Dialogs::Icon::Error);
}

void ReportErrorsInBoxes()
{
    SetErrorReport(ShowErrorBox);
}
