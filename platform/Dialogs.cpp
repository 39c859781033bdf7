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

Answer ShowRealBox(const Box& request)
{
    const bool okCancel = request.buttons == Buttons::OkCancel;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No window system to show a box on (a program without a window): say it, and
        // take the safe answer.
        std::fprintf(stderr, "%s: %s\n", request.caption.toLocal8Bit().constData(),
                     request.text.toLocal8Bit().constData());
        return okCancel ? Answer::Cancel : Answer::Ok;
    }
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowTitle(request.caption);
    box.setText(request.text);
    box.setIcon(BoxIcon(request.icon));
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    if (okCancel)
        box.setEscapeButton(box.addButton(QMessageBox::Cancel));
    else
        box.setEscapeButton(ok);
    box.setDefaultButton(ok);
    box.exec();
    if (box.clickedButton() == ok)
        return Answer::Ok;
    return okCancel ? Answer::Cancel : Answer::Ok;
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
