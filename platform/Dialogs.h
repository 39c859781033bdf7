#pragma once

#include <QString>

#include <functional>

// Modal message boxes and the default beep, with one replaceable handler each so that
// tests can answer and record them instead of waiting on a real box.
namespace Dialogs {

enum Flags : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ICONERROR = 0x10,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};

enum Answer : int {
    IDOK = 1,
    IDCANCEL = 2,
};

// Shows a modal box and returns the button chosen; closing the box answers IDCANCEL
// for an OK/Cancel box and IDOK for an OK box.
int MessageBox(const QString& text, const QString& caption, unsigned flags);

void Beep();

using MessageBoxHandler = std::function<int(const QString& text, const QString& caption, unsigned flags)>;
using BeepHandler = std::function<void()>;

// An empty handler restores the real box or beep.
void SetMessageBoxHandler(MessageBoxHandler handler);
void SetBeepHandler(BeepHandler handler);

} // namespace Dialogs
