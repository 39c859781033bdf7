#pragma once

#include <QString>
#include <QStringList>

// Turns the keep-list text into the keep list: lower case, split at commas (with the
// quoting rules of a CSV field), each entry trimmed of characters up to U+0020 and of its
// leading dots, empty entries and later duplicates left out. The list is cleared first.
void ParseKeepList(const QString& text, QStringList& list);
