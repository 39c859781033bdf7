#pragma once

#include <QString>
#include <QStringList>

// Turns the keep-list text into the keep list: lower case, split at commas, semicolons
// (also their full-width forms and the ideographic comma), blanks and line breaks, with
// the quoting rules of a CSV field; each entry trimmed of characters up to U+0020 and of
// its leading dots, empty entries and later duplicates left out. A kept extension keeps
// its aliases too (core/FileKinds: jpg keeps jpeg, jpe and jfif), each right after it. The
// list is cleared first.
void ParseKeepList(const QString& text, QStringList& list);

// The keep-list text on one line: each line break, with the blanks around it, becomes
// one comma ("jpg\npng\nwebp\n" gives "jpg,png,webp"). A text without line breaks is
// returned as it is.
QString KeepListOneLine(const QString& text);
