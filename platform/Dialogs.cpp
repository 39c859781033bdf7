#include "platform/Dialogs.h"

#include "platform/LineBreaks.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include <cstdio>
#include <utility>

namespace Dialogs {
namespace {

MessageBoxHandler& BoxHandler()
{
    static MessageBoxHandler handler;
    return handler;
}

FolderChooser& TheFolderChooser()
{
    static FolderChooser chooser;
    return chooser;
}

BeepHandler& TheBeepHandler()
{
    static BeepHandler handler;
    return handler;
}

// The real boxes open now, the last opened last (a box may open over another).
QList<QPointer<QMessageBox>>& OpenBoxes()
{
    static QList<QPointer<QMessageBox>> boxes;
    return boxes;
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

// What the title bar and the borders add to a box, before the window system has said.
constexpr QSize FrameAllowance(8, 36);

// A box that stays on the screen: when it would be taller than the screen, the end of its
// text moves to the top of its details, which scroll. Measured when the box is shown, at
// the width Qt then gives it.
class FittingBox : public QMessageBox
{
public:
    FittingBox(QWidget* parent, QString details)
        : QMessageBox(parent)
        , m_details(std::move(details))
    {
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event); // sizes the box to its text
        const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
        if (!shownOn)
            return;
        const QRect available = shownOn->availableGeometry();
        // The title bar and borders: at least as much as they commonly take (the box is
        // not mapped yet, so the window system has not said; offscreen says a pixel).
        const QSize said = frameGeometry().size() - size();
        const QSize frame = said.expandedTo(FrameAllowance);
        const int room = available.height() - frame.height();
        QStringList lines = text().split(QLatin1Char('\n'));
        QStringList moved;
        while (height() > room && lines.size() > 3) {
            moved.prepend(lines.takeLast());
            setText(lines.join(QLatin1Char('\n')) + QStringLiteral("\n…"));
            setDetailedText(moved.join(QLatin1Char('\n')).trimmed()
                            + (m_details.isEmpty() ? QString() : QStringLiteral("\n\n") + m_details));
        }
        // Inside the screen, its frame included, as far as it fits. The box's inside is
        // placed (setGeometry), which means the same with the frame known or not.
        const QPoint inside = geometry().topLeft();
        const QPoint frameTopLeft = said == frame ? inside - frameGeometry().topLeft()
                                                  : QPoint(frame.width() / 2, frame.height() - frame.width() / 2);
        QRect outer(inside - frameTopLeft, size() + frame);
        outer.moveLeft(qBound(available.left(), outer.left(), qMax(available.left(), available.right() + 1 - outer.width())));
        outer.moveTop(qBound(available.top(), outer.top(), qMax(available.top(), available.bottom() + 1 - outer.height())));
        setGeometry(QRect(outer.topLeft() + frameTopLeft, size()));
    }

private:
    QString m_details;
};

Answer ShowRealBox(const Box& request)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No window system to show a box on (a program without a window): say it, and
        // take the safe answer.
        std::fprintf(stderr, "%s: %s\n", request.caption.toLocal8Bit().constData(),
                     request.text.toLocal8Bit().constData());
        return EscapeAnswer(request.buttons);
    }
    FittingBox box(QApplication::activeWindow(), KeepWordsWhole(request.details));
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowTitle(request.caption);
    // Never taken for HTML, whatever a name in it looks like; Japanese lines break between
    // words, never inside one.
    box.setTextFormat(Qt::PlainText);
    box.setText(KeepWordsWhole(request.text));
    box.setIcon(BoxIcon(request.icon));
    if (!request.details.isEmpty())
        box.setDetailedText(KeepWordsWhole(request.details));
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
    if (!request.extraButton.isEmpty())
        buttons.append({box.addButton(request.extraButton, QMessageBox::AcceptRole), Answer::Extra});
    QPushButton* actionButton = nullptr;
    if (!request.actionButton.isEmpty() && request.action)
        actionButton = box.addButton(request.actionButton, QMessageBox::ActionRole);
    if (request.detailsOpen && !request.details.isEmpty()) {
        // The details button is the one action button that is not ours.
        for (QAbstractButton* button : box.buttons()) {
            if (button != actionButton && box.buttonRole(button) == QMessageBox::ActionRole) {
                button->click();
                break;
            }
        }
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
    OpenBoxes().append(&box);
    struct Closed {
        QMessageBox* box;
        ~Closed() { OpenBoxes().removeAll(box); }
    } closed{&box};
    box.exec();
    while (actionButton && box.clickedButton() == actionButton) {
        request.action(); // the box stays: shown again until another button closes it
        box.exec();
    }
    for (const auto& [button, answer] : buttons) {
        if (box.clickedButton() == button)
            return answer;
    }
    return escape;
}

// Qt's own file dialog takes one folder in folder mode; its views take several once they
// allow an extended selection, and the dialog then answers every folder selected. The
// views exist only when Qt's own dialog is shown, never under a desktop's chooser.
class SeveralFolders : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            for (auto* view : watched->findChildren<QAbstractItemView*>()) {
                if (view->objectName() == QLatin1String("listView") || view->objectName() == QLatin1String("treeView"))
                    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
            }
        }
        return false;
    }
};

QStringList ShowRealFolderChooser(const QString& caption)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return {};
    static QString lastFolder = QDir::homePath(); // where the chooser opens: where it was last
    QFileDialog dialog(QApplication::activeWindow(), caption, lastFolder);
    dialog.setObjectName(QStringLiteral("FolderChooser"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    SeveralFolders several;
    dialog.installEventFilter(&several);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    lastFolder = dialog.directory().absolutePath();
    return dialog.selectedFiles();
}

} // namespace

Answer MessageBox(const Box& box)
{
    if (BoxHandler())
        return BoxHandler()(box);
    return ShowRealBox(box);
}

void CloseBox()
{
    for (auto it = OpenBoxes().crbegin(); it != OpenBoxes().crend(); ++it) {
        QMessageBox* box = *it;
        if (!box)
            continue;
        // Its escape button gives the answer of closing it.
        if (QAbstractButton* escape = box->escapeButton())
            escape->click();
        else
            box->reject();
        return;
    }
}

QStringList ChooseFolders(const QString& caption)
{
    if (TheFolderChooser())
        return TheFolderChooser()(caption);
    return ShowRealFolderChooser(caption);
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

FolderChooser SetFolderChooser(FolderChooser chooser)
{
    return std::exchange(TheFolderChooser(), std::move(chooser));
}

BeepHandler SetBeepHandler(BeepHandler handler)
{
    return std::exchange(TheBeepHandler(), std::move(handler));
}

} // namespace Dialogs
