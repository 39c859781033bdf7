#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>

class LineListModel;
class QMenu;

// MemoLog, the activity log on screen: a read-only view of the lines of a LineListModel,
// one line a row, never wrapped. It draws only the lines in sight and keeps nothing per
// line, so a log of millions of lines costs the view what an empty one does (a
// QPlainTextEdit lays out every line it holds; a QListView lays out all its rows again
// whenever rows are added, and with uniform item sizes takes the first row's width for all).
// - Lines are selected whole, as one range: with the mouse (click, Shift+click, drag), the
//   keyboard (arrows, Page Up/Down, Home/End; Shift extends) or Select All. Ctrl+C and the
//   context menu's Copy put them on the clipboard, one line a line.
// - While lines arrive it follows the end, unless the user has scrolled up: then it stays
//   where it is until they scroll back to the end, as a terminal does.
// - The horizontal scroll bar reaches the end of the longest line (by bytes) and of every
//   line that has been shown.
// - Its context menu holds Copy and Select All, in the language of Qt's own texts; the
//   actions added to the view with QWidget::addAction() follow, after a separator.
class LogMemo : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit LogMemo(QWidget* parent = nullptr);
    ~LogMemo() override;

    // The lines to show; the model stays the caller's.
    void SetModel(LineListModel* model);
    LineListModel* Model() const { return m_model; }

    // The selected lines, first to last; -1 for both when none is selected.
    int SelectionFirst() const;
    int SelectionLast() const;
    bool HasSelection() const { return m_anchor >= 0; }
    void Select(int anchor, int current);
    void SelectAll();
    // The selected lines, joined by line feeds; to the clipboard with Copy().
    QString SelectedText() const;
    void Copy() const;

    // The line the keyboard moves from (-1 before any).
    int CurrentRow() const { return m_current; }
    int FirstVisibleRow() const;
    // How many whole lines fit in the view.
    int VisibleRows() const;
    // The last line is in sight: lines that come are followed.
    bool IsAtEnd() const;
    // Where a row is drawn, in the viewport's coordinates.
    QRect RowRect(int row) const;

    // The context menu as it would show now; the caller owns it.
    QMenu* CreateContextMenu();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void RowsInserted(int first, int last);
    void Reset();
    void UpdateScrollBars();
    void Widen(int textWidth);
    void MeasureLongestRow();
    void MoveCurrent(int row, bool extend);
    void EnsureVisible(int row);
    bool IsSelected(int row) const;
    int RowCount() const;
    int RowHeight() const;
    int RowAt(int y) const;

    LineListModel* m_model = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;
    // The selection runs from m_anchor to m_current, both included.
    int m_anchor = -1;
    int m_current = -1;
    int m_widest = 0;           // the widest text measured, in pixels
    int m_measuredRow = -1;     // the longest row when it was last measured
    bool m_dragging = false;    // the left button selects as the mouse moves
    int m_dragY = 0;            // where the mouse is while it selects
    QBasicTimer m_autoScroll;   // scrolls while the mouse selects above or below the view
};
