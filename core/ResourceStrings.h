#pragma once

#include "core/StringTable.h"

#include <QString>

// The text of a string number, taken from the active language module when one is
// loaded, else the built-in text. Always loaded at the moment of use.
QString LoadStr(int id);

// The same for a text about count things: a module may hold a form for one and a form
// for more ("1 file", "2 files"); the built-in texts have one form.
QString LoadStr(int id, qint64 count);

// Loads the language module named after the program file: its extension replaced by
// "ENU", then by "EN" (a program file without extension gets ".ENU", ".EN" appended).
// On success the module replaces any module loaded before. Returns false when neither
// file is a loadable module; the texts then stay as they were.
bool LoadNewResourceModule(const QString& exeName);

// Loads the language module at path (an installed one), with the same rules.
bool LoadResourceModule(const QString& path);

// Drops the active language module: the built-in texts apply again.
void FreeResourceModule();

// Qt's own texts (message-box buttons, the edit menus) in the built-in language, for as
// long as no language module is active.
void LoadToolkitTexts();

// Lets tests replace one text (an empty text removes the replacement).
void SetStringOverride(int id, const QString& text);
