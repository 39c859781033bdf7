#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Modal message boxes, the folder chooser and the default beep, with one replaceable
// handler each so that tests can answer and record them instead of waiting on a real box.
namespace Dialogs {

enum class Buttons { Ok, OkCancel, YesNo };
enum class Icon { None, Error, Warning, Information };
enum class Answer { Ok, Cancel, Yes, No, Extra };

struct Box {
    QString text;
    QString caption;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    Answer defaultButton = Answer::Ok; // the button Enter presses (Ok or Yes by default)
    QString details = QString();       // shown on request below the text
    bool detailsOpen = false;          // the details show at once
    // A button of the box's own beside the others (empty: none): choosing it answers Extra.
    QString extraButton = QString();
    // A button that does something and leaves the box open (empty: none).
    QString actionButton = QString();
    std::function<void()> action = {};
};

// Shows a modal box and returns the button chosen; closing the box answers Cancel for an
// OK/Cancel box, No for a Yes/No box and Ok for an OK box.
Answer MessageBox(const Box& box);

inline Answer MessageBox(const QString& text, const QString& caption, Buttons buttons, Icon icon)
{
    return MessageBox(Box{text, caption, buttons, icon});
}

// Closes the box MessageBox shows now (the last one opened), if any, as its close button
// does: it answers Cancel, No or Ok. For a question that something else has answered (the
// work it would stop has ended). A handler answers its boxes at once: none stays to close.
void CloseBox();

// Lets the user choose folders in a modal folder chooser; the folders chosen, none when
// the chooser was cancelled. Where the desktop offers a chooser of its own, that one is
// shown and takes one folder; Qt's own chooser, shown elsewhere, takes several.
QStringList ChooseFolders(const QString& caption);

void Beep();

using MessageBoxHandler = std::function<Answer(const Box& box)>;
using FolderChooser = std::function<QStringList(const QString& caption)>;
using BeepHandler = std::function<void()>;

// An empty handler restores the real box, chooser or beep. Each returns the handler it
// replaces, so that a test can put it back.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
FolderChooser SetFolderChooser(FolderChooser chooser);
BeepHandler SetBeepHandler(BeepHandler handler);

} // namespace Dialogs
