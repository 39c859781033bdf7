#pragma once

#include <QString>

// The window program's way to show an error (core/Exception.h's report): the standard
// error box, with an OK button and the error icon.
void ShowErrorBox(const QString& text, const QString& caption);

// Makes the standard error box the report of every error trapped from now on.
void ReportErrorsInBoxes();
