/*
 * Shows a list model's rows as read-only, selectable text, painting just the rows in sight. The
 * vertical scroll bar's value is the index of the first visible row, and painting, hit testing and
 * scrolling all start from it. The selection runs between m_anchor and m_current, both -1 after a
 * reset; moving keys, the mouse and the drag timer change it through MoveCurrent. Model signals
 * lead to RowsInserted or Reset, which bring selection, text width and scroll ranges into step
 * with the rows.
 */
#include "app/LogMemo.h"

#include "log/LineListModel.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {

// Space left of the text, as a plain-text edit leaves it.
constexpr int Margin = 4;
// One row a tick, so a drag held outside the view scrolls at most 20 rows a second.
constexpr int AutoScrollMs = 50;

// A context-menu entry as Qt's own text edits label it: Qt's text (translated when Qt's
// translation for the language is loaded) and its shortcut.
QString MenuText(const char* text, QKeySequence::StandardKey key)
{
    // A menu shows what follows the tab as the shortcut. It is a label here: the keys themselves
    // are handled in keyPressEvent.
    return QCoreApplication::translate("QWidgetTextControl", text) + QLatin1Char('\t')
        + QKeySequence(key).toString(QKeySequence::NativeText);
}

} // namespace

LogMemo::LogMemo(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    UpdateScrollBars();
}

// The model may be a child of the view: it must not call back into a view half destroyed.
LogMemo::~LogMemo()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_modelConnections))
        disconnect(connection);
}

// The old connections go first, or the former model would go on driving this view. Null is allowed
// and leaves the view empty; a model that is destroyed first comes back here as null, so later
// painting and key handling do not read it.
void LogMemo::SetModel(LineListModel* model)
{
    for (const QMetaObject::Connection& connection : std::as_const(m_modelConnections))
        disconnect(connection);
    m_modelConnections.clear();
    m_model = model;
    if (m_model) {
        m_modelConnections = {
            connect(m_model, &QAbstractItemModel::rowsInserted, this,
                    [this](const QModelIndex& parent, int first, int last) {
                        if (!parent.isValid())
                            RowsInserted(first, last);
                    }),
            // The model only grows; anything else starts the view afresh.
            connect(m_model, &QAbstractItemModel::rowsRemoved, this, &LogMemo::Reset),
            connect(m_model, &QAbstractItemModel::rowsMoved, this, &LogMemo::Reset),
            connect(m_model, &QAbstractItemModel::modelReset, this, &LogMemo::Reset),
            connect(m_model, &QAbstractItemModel::layoutChanged, this, &LogMemo::Reset),
            connect(m_model, &QObject::destroyed, this, [this] { SetModel(nullptr); }),
        };
    }
    Reset();
}

int LogMemo::RowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

int LogMemo::RowHeight() const
{
    // At least 1, since VisibleRows and RowAt divide by it.
    return qMax(1, fontMetrics().lineSpacing());
}

int LogMemo::FirstVisibleRow() const
{
    return verticalScrollBar()->value();
}

int LogMemo::VisibleRows() const
{
    // Whole rows only: 100 pixels at 16 a row give 6, and the partly shown seventh is not counted.
    // Never 0, so that paging still moves.
    return qMax(1, viewport()->height() / RowHeight());
}

bool LogMemo::IsAtEnd() const
{
    // Also true when the rows all fit, as value and maximum are both 0 then.
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

QRect LogMemo::RowRect(int row) const
{
    return QRect(0, (row - FirstVisibleRow()) * RowHeight(), viewport()->width(), RowHeight());
}

// The row under a point of the viewport, limited to the rows there are.
int LogMemo::RowAt(int y) const
{
    // Division rounds towards zero, so points above the viewport need their own formula: at 16
    // pixels a row, -1 to -16 give -1 and -17 gives -2. Plain division would put -1 on the first
    // visible row.
    const int offset = y < 0 ? -1 - (-1 - y) / RowHeight() : y / RowHeight();
    return qBound(0, FirstVisibleRow() + offset, qMax(0, RowCount() - 1));
}

int LogMemo::SelectionFirst() const
{
    // The anchor lies below the current row after selecting upwards, hence the minimum here and
    // the maximum in SelectionLast.
    return HasSelection() ? qMin(m_anchor, m_current) : -1;
}

int LogMemo::SelectionLast() const
{
    return HasSelection() ? qMax(m_anchor, m_current) : -1;
}

bool LogMemo::IsSelected(int row) const
{
    return HasSelection() && row >= SelectionFirst() && row <= SelectionLast();
}

// Rows out of range are brought to the nearest one; an empty log leaves the selection as it was.
// The view does not scroll.
void LogMemo::Select(int anchor, int current)
{
    const int last = RowCount() - 1;
    if (last < 0)
        return;
    m_anchor = qBound(0, anchor, last);
    m_current = qBound(0, current, last);
    viewport()->update();
}

void LogMemo::SelectAll()
{
    // The keyboard's line goes to the last one, as Shift+End would take it, but the view
    // stays where it is.
    const int last = RowCount() - 1;
    if (last < 0)
        return;
    m_anchor = 0;
    m_current = last;
    viewport()->update();
}

QString LogMemo::SelectedText() const
{
    if (!HasSelection() || !m_model)
        return QString();
    return QString::fromUtf8(m_model->JoinedUtf8(SelectionFirst(), SelectionLast()));
}

void LogMemo::Copy() const
{
    if (!HasSelection() || !m_model)
        return;
    // As UTF-8, half the memory of the same text as a QString: a copy may hold millions of lines.
    auto* mime = new QMimeData;
    mime->setData(QStringLiteral("text/plain"), m_model->JoinedUtf8(SelectionFirst(), SelectionLast()));
    QGuiApplication::clipboard()->setMimeData(mime);
}

QMenu* LogMemo::CreateContextMenu()
{
    auto* menu = new QMenu(this);
    QAction* copy = menu->addAction(MenuText("&Copy", QKeySequence::Copy), this, &LogMemo::Copy);
    // Enabled states are those of the moment the menu is made; lines that arrive while it is open
    // do not change them.
    copy->setEnabled(HasSelection());
    QAction* selectAll = menu->addAction(MenuText("Select All", QKeySequence::SelectAll), this, &LogMemo::SelectAll);
    selectAll->setEnabled(RowCount() > 0);
    const QList<QAction*> added = actions();
    if (!added.isEmpty()) {
        menu->addSeparator();
        menu->addActions(added);
    }
    return menu;
}

void LogMemo::RowsInserted(int first, int last)
{
    // The selection stays on the same text: three rows put in at 5 move a selection of 7 to 9 to
    // 10 to 12. An unset -1 is below any first row and stays.
    const int count = last - first + 1;
    if (m_anchor >= first)
        m_anchor += count;
    if (m_current >= first)
        m_current += count;
    // Asked before the ranges grow: afterwards the old value would lie below the new maximum, and
    // the view would stop following the log.
    const bool follow = IsAtEnd();
    // Text is measured here only when the model names another longest row, so a batch of shorter
    // lines costs no measuring.
    if (m_model->LongestRow() != m_measuredRow)
        MeasureLongestRow();
    UpdateScrollBars();
    if (follow)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    // Lines that come below the view, once the user has scrolled up, cost no painting.
    if (first <= FirstVisibleRow() + VisibleRows())
        viewport()->update();
}

void LogMemo::Reset()
{
    m_anchor = m_current = -1;
    m_widest = 0;
    m_measuredRow = -1;
    if (m_model && m_model->LongestRow() >= 0)
        MeasureLongestRow();
    UpdateScrollBars();
    viewport()->update();
}

// Needs a model with at least one row. The row the model calls longest need not be the widest in
// this font, so paintEvent widens further by what it draws.
void LogMemo::MeasureLongestRow()
{
    m_measuredRow = m_model->LongestRow();
    Widen(fontMetrics().horizontalAdvance(m_model->Text(m_measuredRow)));
}

// The width only grows here, so repainting the same rows leaves the scroll bars alone. Whoever
// needs it smaller sets m_widest to 0 first.
void LogMemo::Widen(int textWidth)
{
    if (textWidth <= m_widest)
        return;
    m_widest = textWidth;
    UpdateScrollBars();
}

void LogMemo::UpdateScrollBars()
{
    const int page = VisibleRows();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setSingleStep(1);
    vertical->setPageStep(page);
    // Counted in rows: 100 rows with 20 visible give 0 to 80, and at 80 the last row is fully in
    // sight.
    vertical->setRange(0, qMax(0, RowCount() - page));

    const int width = viewport()->width();
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setSingleStep(qMax(1, fontMetrics().averageCharWidth() * 2));
    horizontal->setPageStep(qMax(1, width));
    // Counted in pixels, with a margin on both sides: text 500 wide in a viewport of 300 gives 500
    // + 8 - 300 = 208.
    horizontal->setRange(0, qMax(0, m_widest + 2 * Margin - width));
}

void LogMemo::paintEvent(QPaintEvent*)
{
    if (!m_model)
        return;
    QPainter painter(viewport());
    const QFontMetrics metrics = fontMetrics();
    const int height = RowHeight();
    const int rows = RowCount();
    const int first = FirstVisibleRow();
    const int left = Margin - horizontalScrollBar()->value();
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    int widest = 0;
    // Goes by pixels rather than VisibleRows, so that a row cut off at the bottom is painted too.
    for (int row = first; row < rows && (row - first) * height < viewport()->height(); ++row) {
        const QRect place = RowRect(row);
        const bool selected = IsSelected(row);
        if (selected)
            painter.fillRect(place, palette().brush(group, QPalette::Highlight));
        painter.setPen(palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        const QString text = m_model->Text(row);
        // drawText takes the baseline, not the top, hence the ascent.
        painter.drawText(left, place.top() + metrics.ascent(), text);
        widest = qMax(widest, metrics.horizontalAdvance(text));
        if (row == m_current && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = place;
            focus.backgroundColor = palette().color(group, selected ? QPalette::Highlight : QPalette::Base);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
    Widen(widest);
}

void LogMemo::resizeEvent(QResizeEvent* event)
{
    // Asked before the range changes: with 100 rows, shrinking from 20 visible to 10 moves the end
    // from 80 to 90, and a view at the end must go along.
    const bool follow = IsAtEnd();
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    if (follow)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogMemo::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Widths in the old font no longer hold, and Widen alone could not take them back.
        m_widest = 0;
        m_measuredRow = -1;
        if (m_model && m_model->LongestRow() >= 0)
            MeasureLongestRow();
        UpdateScrollBars();
        viewport()->update();
    }
}

void LogMemo::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The highlight colours and the frame around the current row depend on the focus.
    viewport()->update();
}

void LogMemo::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// Scrolls no further than needed: with rows 10 to 29 in sight, row 35 sets the value to 16, which
// makes it the last visible one.
void LogMemo::EnsureVisible(int row)
{
    QScrollBar* vertical = verticalScrollBar();
    if (row < vertical->value())
        vertical->setValue(row);
    else if (row >= vertical->value() + VisibleRows())
        vertical->setValue(row - VisibleRows() + 1);
}

// The keyboard's line moves to row: alone selected, or, extending, the end of the selection.
void LogMemo::MoveCurrent(int row, bool extend)
{
    const int rows = RowCount();
    if (rows == 0)
        return;
    // Callers may pass rows out of range, such as -1 for Up on the first line; they end at the
    // nearest row.
    row = qBound(0, row, rows - 1);
    // Extending leaves the anchor in place, a plain move takes it along: from anchor 5 and current
    // 8, Shift+Up selects 5 to 7, Up alone just 7.
    if (!extend || m_anchor < 0)
        m_anchor = extend && m_current >= 0 ? m_current : row;
    m_current = row;
    EnsureVisible(row);
    viewport()->update();
}

void LogMemo::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    // With no current line yet, Up or Down picks the first visible row instead of stepping past
    // it.
    const int from = m_current >= 0 ? m_current : FirstVisibleRow();
    int to;
    switch (event->key()) {
    case Qt::Key_Up: to = m_current >= 0 ? from - 1 : from; break;
    case Qt::Key_Down: to = m_current >= 0 ? from + 1 : from; break;
    case Qt::Key_PageUp: to = from - VisibleRows(); break;
    case Qt::Key_PageDown: to = from + VisibleRows(); break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = RowCount() - 1; break;
    case Qt::Key_Left:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return;
    case Qt::Key_Right:
        horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return;
    default:
        // Nothing to type into: other keys go to the window.
        event->ignore();
        return;
    }
    MoveCurrent(to, event->modifiers() & Qt::ShiftModifier);
}

void LogMemo::mousePressEvent(QMouseEvent* event)
{
    if (RowCount() == 0)
        return;
    const int row = RowAt(qRound(event->position().y()));
    if (event->button() == Qt::LeftButton) {
        MoveCurrent(row, event->modifiers() & Qt::ShiftModifier);
        m_dragging = true;
        // Kept for timerEvent, which has no mouse position of its own.
        m_dragY = qRound(event->position().y());
    } else if (event->button() == Qt::RightButton && !IsSelected(row)) {
        MoveCurrent(row, false); // the menu's Copy then copies the line clicked
    }
}

void LogMemo::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    m_dragY = qRound(event->position().y());
    // The timer is started only when idle: a restart at each mouse move would keep putting off its
    // next tick.
    const bool outside = m_dragY < 0 || m_dragY >= viewport()->height();
    if (outside && !m_autoScroll.isActive())
        m_autoScroll.start(AutoScrollMs, this);
    else if (!outside)
        m_autoScroll.stop();
    // Within the lines in sight; the clock scrolls further.
    const int lastInSight = FirstVisibleRow() + VisibleRows() - 1;
    // With rows 10 to 29 in sight, a pointer far below selects up to 29, so the scrolling speed
    // depends on the timer and not on how often the mouse moves.
    MoveCurrent(qBound(FirstVisibleRow(), RowAt(m_dragY), lastInSight), true);
}

void LogMemo::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = false;
        m_autoScroll.stop();
    }
}

void LogMemo::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_autoScroll.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    // A reset during a drag clears the current line; the scrolling ends then rather than starting
    // a new selection.
    if (!m_dragging || m_current < 0) {
        m_autoScroll.stop();
        return;
    }
    // MoveCurrent scrolls the new row into sight and stops at the first and last rows.
    if (m_dragY < 0)
        MoveCurrent(m_current - 1, true);
    else if (m_dragY >= viewport()->height())
        MoveCurrent(m_current + 1, true);
}

void LogMemo::contextMenuEvent(QContextMenuEvent* event)
{
    // Shown without waiting on it: a run goes on while the menu is open.
    QMenu* menu = CreateContextMenu();
    // The menu is a child of the view; without this, each one opened would stay until the view
    // goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
