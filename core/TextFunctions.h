#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Run-time text functions shared by the window, the settings and the engine.

// Removes every character up to U+0020 (blanks and control characters) from both ends.
// Other white space, such as the ideographic space U+3000, stays.
QString Trim(QStringView text);

// The integer a text names, or fallback: optional leading blanks, an optional sign, then
// decimal digits or a hexadecimal number after "$", "x", "X" or "0x". Anything else (the
// empty text, trailing characters, a value outside 32 bits) gives the fallback. A
// hexadecimal value of up to 32 bits is taken as their pattern: "$FFFFFFFF" is -1.
int StrToIntDef(QStringView text, int fallback);

// Removes every byte up to 0x20 (blanks and control characters) from both ends of a path
// given as bytes; the same as Trim for the text those bytes spell in UTF-8.
QByteArray TrimBytes(QByteArrayView bytes);

// A name or path, given as the file system's bytes, as it is shown: valid UTF-8 as its
// text; every other byte as \xHH; the control characters U+0000-U+001F and U+007F as \n,
// \r, \t or \xHH; a backslash as \\ where a name can hold one (not on Windows, where it
// is the separator, and where each "/" of a path is shown as one too); the C1 controls U+0080-U+009F, the separators
// U+2028 and U+2029 and the bidi controls (U+061C, U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069) as \u{XXXX}. So a name is always shown, and logged, as one line that
// reads in one way only, and two different names are never shown alike.
QString ShowName(QByteArrayView bytes);

// A count as every text shows it, in groups of three digits: "1,234".
QString CountText(qint64 value);

// A size as every text shows it: "8.2 MB" (decimal units); below 1 kB in the language's
// word for bytes ("184 バイト", "184 bytes").
QString SizeText(qint64 bytes);

// The entry name of a folder shown as folder (ShowName's text) as its path is shown:
// the two joined by the system's separator ("/"; Windows "\\", not doubled after a folder
// that ends with one, "D:\\").
QString ShowChild(const QString& folder, QByteArrayView name);

// A text of one or more lines as it may go to a terminal or into a box: every control
// character but the line break and the tab as \r or \xHH, the other characters ShowName escapes
// (C1 controls, line and paragraph separators, bidi controls) as \u{XXXX}; all else,
// backslashes included, as it is. For texts whose names were already made by ShowName:
// whatever else they carry can never move the cursor, recolour, retitle or fill the
// clipboard of a terminal, nor start a line of its own.
QString ShowText(QStringView text);
