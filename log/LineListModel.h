#pragma once

#include "log/LineStore.h"

#include <QAbstractListModel>
#include <QByteArrayList>

// The lines of the activity log on screen as a list model: one row a line, the text as its
// display role. Lines are only added, a batch at a time, at the end; they are kept in a
// LineStore, so a million rows cost the model about what their UTF-8 text does.
class LineListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Adds lines (UTF-8) after the last row, as one insertion.
    void Append(const QByteArrayList& lines);

    QString Text(int row) const { return m_lines.Text(row); }
    // Rows first to last, joined by line feeds (no line feed after the last).
    QByteArray JoinedUtf8(int first, int last) const;

    // The row with the most bytes (-1 while there is none): near enough the widest line,
    // for a horizontal scroll bar that does not measure every line.
    int LongestRow() const { return m_longestRow; }

    const LineStore& Lines() const { return m_lines; }

private:
    LineStore m_lines;
    int m_longestRow = -1;
    qsizetype m_longestBytes = -1;
};
