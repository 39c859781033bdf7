#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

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

int ShowRealBox(const QString& text, const QString& caption, unsigned flags)
{
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowTitle(caption);
    box.setText(text);
    switch (flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    const bool okCancel = (flags & 0x0F) == MB_OKCANCEL;
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    if (okCancel)
        box.setEscapeButton(box.addButton(QMessageBox::Cancel));
    else
        box.setEscapeButton(ok);
    box.setDefaultButton(ok);
    box.exec();
    if (box.clickedButton() == ok)
        return IDOK;
    return okCancel ? IDCANCEL : IDOK;
}

} // namespace

int MessageBox(const QString& text, const QString& caption, unsigned flags)
{
    if (BoxHandler())
        return BoxHandler()(text, caption, flags);
    return ShowRealBox(text, caption, flags);
}

void Beep()
{
    if (TheBeepHandler())
        TheBeepHandler()();
    else
        QApplication::beep();
}

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    BoxHandler() = std::move(handler);
}

void SetBeepHandler(BeepHandler handler)
{
    TheBeepHandler() = std::move(handler);
}

} // namespace Dialogs
