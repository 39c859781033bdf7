#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// The sponsored-link list: a UTF-8 text whose lines each hold a text, a comma and a
// link. There is no header line and no quoting.

// Splits a line at its first comma: text before it, link after it (further commas stay
// in the link), both trimmed of characters below U+0021. False when there is no comma.
bool SplitSponsorLine(QStringView line, QString& text, QString& link);

// Takes line number (draw modulo the number of lines) of a downloaded list and splits
// it. False when the body is not strict UTF-8, holds no line, or the chosen line has no
// comma; a line that cannot be used is not replaced by another.
bool ChooseSponsorLine(const QByteArray& body, quint32 draw, QString& text, QString& link);
