#include "platform/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <utility>

namespace Dialogs {
namespace {

MessageBoxHandler& BoxHandler()
{
    static MessageBoxHandler handler;
    return handler;
}

BeepHandler& TheBeepHandler()
{
    static BeepHandler handler;
    return handler;
}

QMessageBox::Icon BoxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The answer of closing the box (Escape, its close button): the safe one.
Answer EscapeAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::OkCancel: return Answer::Cancel;
    case Buttons::YesNo: return Answer::No;
    case Buttons::Ok: break;
    }
    return Answer::Ok;
}

Answer ShowRealBox(const Box& request)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No window system to show a box on (a program without a window): say it, and
        // take the safe answer.
        std::fprintf(stderr, "%s: %s\n", request.caption.toLocal8Bit().constData(),
                     request.text.toLocal8Bit().constData());
        return EscapeAnswer(request.buttons);
    }
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowTitle(request.caption);
    box.setText(request.text);
    box.setIcon(BoxIcon(request.icon));
    if (!request.details.isEmpty())
        box.setDetailedText(request.details);
    QList<QPair<QPushButton*, Answer>> buttons;
    switch (request.buttons) {
    case Buttons::Ok: buttons = {{box.addButton(QMessageBox::Ok), Answer::Ok}}; break;
    case Buttons::OkCancel:
        buttons = {{box.addButton(QMessageBox::Ok), Answer::Ok}, {box.addButton(QMessageBox::Cancel), Answer::Cancel}};
        break;
    case Buttons::YesNo:
        buttons = {{box.addButton(QMessageBox::Yes), Answer::Yes}, {box.addButton(QMessageBox::No), Answer::No}};
        break;
    }
    const Answer escape = EscapeAnswer(request.buttons);
    for (const auto& [button, answer] : buttons) {
        if (answer == escape)
            box.setEscapeButton(button);
        if (answer == request.defaultButton)
            box.setDefaultButton(button);
    }
    if (!box.defaultButton())
        box.setDefaultButton(buttons.first().first);
    box.exec();
    for (const auto& [button, answer] : buttons) {
        if (box.clickedButton() == button)
            return answer;
    }
    return escape;
}

} // namespace

Answer MessageBox(const Box& box)
{
    if (BoxHandler())
        return BoxHandler()(box);
    return ShowRealBox(box);
}

void Beep()
{
    if (TheBeepHandler())
        TheBeepHandler()();
    else if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    return std::exchange(BoxHandler(), std::move(handler));
}

BeepHandler SetBeepHandler(BeepHandler handler)
{
    return std::exchange(TheBeepHandler(), std::move(handler));
}

} // namespace Dialogs
