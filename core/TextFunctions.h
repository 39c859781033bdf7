#pragma once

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
