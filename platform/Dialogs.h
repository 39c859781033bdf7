#pragma once

#include <QString>

#include <functional>

// Modal message boxes and the default beep, with one replaceable handler each so that
// tests can answer and record them instead of waiting on a real box.
namespace Dialogs {

enum class Buttons { Ok, OkCancel, YesNo };
enum class Icon { None, Error, Warning, Information };
enum class Answer { Ok, Cancel, Yes, No };

struct Box {
    QString text;
    QString caption;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    Answer defaultButton = Answer::Ok; // the button Enter presses (Ok or Yes by default)
    QString details = QString();       // shown on request below the text
};

// Shows a modal box and returns the button chosen; closing the box answers Cancel for an
// OK/Cancel box, No for a Yes/No box and Ok for an OK box.
Answer MessageBox(const Box& box);

inline Answer MessageBox(const QString& text, const QString& caption, Buttons buttons, Icon icon)
{
    return MessageBox(Box{text, caption, buttons, icon});
}

void Beep();

using MessageBoxHandler = std::function<Answer(const Box& box)>;
using BeepHandler = std::function<void()>;

// An empty handler restores the real box or beep. Each returns the handler it replaces,
// so that a test can put it back.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
BeepHandler SetBeepHandler(BeepHandler handler);

} // namespace Dialogs
