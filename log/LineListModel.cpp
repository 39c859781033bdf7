/*
 * Presents stored log lines to Qt views as a flat list of one column that only grows. Append
 * copies a batch into the LineStore between the begin and end calls views rely on, and data
 * decodes a line only when it is asked for.
 */
#include "log/LineListModel.h"

#include <limits>

namespace {

// Rows are counted in int; beyond that (some 170 GB of lines) nothing more is shown.
constexpr qsizetype MaxRows = std::numeric_limits<int>::max();

} // namespace

int LineListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_lines.Count());
}

QVariant LineListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.model() != this || index.column() != 0
        || index.row() >= rowCount())
        return QVariant();
    return m_lines.Text(index.row());
}

void LineListModel::Append(const QByteArrayList& lines)
{
    const qsizetype first = m_lines.Count();
    // Lines beyond MaxRows are dropped, so the casts to int below cannot overflow.
    const qsizetype count = qMin(lines.size(), MaxRows - first);
    if (count <= 0)
        return;
    // Both ends are inclusive: 3 lines added to 10 rows are rows 10 to 12.
    beginInsertRows(QModelIndex(), int(first), int(first + count - 1));
    for (qsizetype i = 0; i < count; ++i) {
        m_lines.Append(lines[i]);
        if (lines[i].size() > m_longestBytes) {
            m_longestBytes = lines[i].size();
            m_longestRow = int(first + i);
        }
    }
    endInsertRows();
}

QByteArray LineListModel::JoinedUtf8(int first, int last) const
{
    QByteArray joined;
    if (first < 0 || last >= rowCount() || first > last)
        return joined;
    // One line feed between neighbours: rows 2 to 5 need 3.
    qsizetype size = last - first;
    for (int row = first; row <= last; ++row)
        size += m_lines.Line(row).size();
    joined.reserve(size);
    for (int row = first; row <= last; ++row) {
        if (row > first)
            joined.append('\n');
        joined.append(m_lines.Line(row));
    }
    return joined;
}
