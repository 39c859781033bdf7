/*
 * Gives Qt's accessibility layer its own interfaces for two widget classes. InstallAccessibility
 * registers Factory, which Qt calls with a class name and an object; Factory answers with a
 * wrapper around that widget. The wrappers hold no text of their own: each question is passed on
 * to the live widget or its model, so answers follow the current state.
 */
#include "app/Accessibility.h"

#include "app/LinkLabel.h"
#include "app/LogMemo.h"
#include "log/LineListModel.h"

#include <QAccessibleWidget>

namespace {

class AccessibleLink : public QAccessibleWidget
{
public:
    explicit AccessibleLink(LinkLabel* link)
        : QAccessibleWidget(link, QAccessible::Link)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // A name set on the widget wins; the label's visible text stands in when the base class
        // finds none.
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = Link()->text();
        return text;
    }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }

    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction())
            Link()->Activate();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    LinkLabel* Link() const { return static_cast<LinkLabel*>(widget()); }
};

// The log as read-only text, one line a log line. The text is put together when it is
// asked for, never kept.
class AccessibleLog : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit AccessibleLog(LogMemo* memo)
        : QAccessibleWidget(memo, QAccessible::EditableText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The cast to the text interface must come before the conversion to void*. That base sits
        // at another address than the first one, so a plain "this" would make Qt call through the
        // wrong table.
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.editable = false;
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return All();
        return QAccessibleWidget::text(t);
    }

    // QAccessibleTextInterface
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override
    {
        // Offsets count QString characters, not UTF-8 bytes, and the end is exclusive: 5 to 9
        // gives four characters.
        return All().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(All().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }

private:
    // Joins and decodes the whole log on each call, so even characterCount costs as much as
    // reading it. An empty model is caught first, as its last row would be -1.
    QString All() const
    {
        const LineListModel* model = static_cast<LogMemo*>(widget())->Model();
        if (!model || model->rowCount() == 0)
            return QString();
        return QString::fromUtf8(model->JoinedUtf8(0, model->rowCount() - 1));
    }
};

// The class name decides the cast, so each name must stay paired with its own type. Null tells Qt
// to look elsewhere for an interface.
QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("LinkLabel"))
        return new AccessibleLink(static_cast<LinkLabel*>(object));
    if (className == QLatin1String("LogMemo"))
        return new AccessibleLog(static_cast<LogMemo*>(object));
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    // The initialiser of a local static runs at the first call; later calls do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}
