/*
 * Presents a BookQuery to a Qt view without copying its rows. The constructor turns the query's
 * reset, append, row-change and current-row signals into the matching model notifications, and
 * data() and headerData() read each cell and the row marker straight from the query.
 * m_queryIndexes maps each shown column to the query's own column position. A reset must refresh
 * those positions before endResetModel(), because the view rereads the cells at that point.
 */
#include "booktablemodel.h"
#include "bookquery.h"

#include <QColor>
#include <QFont>

namespace kelvaro {

BookTableModel::BookTableModel(BookQuery& query, QList<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), m_query(query), m_columns(std::move(columns))
{
    refreshColumnIndexes();
    connect(&query, &BookQuery::aboutToReset, this, [this] { beginResetModel(); });
    connect(&query, &BookQuery::reset, this, [this] {
        refreshColumnIndexes();
        endResetModel();
    });
    // Appends arrive one row at a time, so each begin/end pair covers exactly the row the query
    // names.
    connect(&query, &BookQuery::aboutToAppend, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(&query, &BookQuery::appended, this, [this](int) { endInsertRows(); });
    connect(&query, &BookQuery::rowChanged, this, [this](int row) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // The current row is drawn marked: repaint the row the cursor left and the one it reached.
    connect(&query, &BookQuery::currentRowChanged, this, [this](int row) {
        // The previous marked row is kept here because the signal carries only the new one. It
        // starts at -1, which the range check below skips, as it also skips a row past the end
        // after the listing shrank.
        const int left = m_markedRow;
        m_markedRow = row;
        for (int r : {left, row}) {
            if (r < 0 || r >= rowCount())
                continue;
            emit dataChanged(index(r, 0), index(r, columnCount() - 1), {Qt::BackgroundRole});
            // The vertical header changes too, since it carries the pointer and the bold number of
            // the current row.
            emit headerDataChanged(Qt::Vertical, r, r);
        }
    });
}

void BookTableModel::refreshColumnIndexes()
{
    m_queryIndexes.clear();
    // The positions follow m_columns in order, so column n of the grid reads query column
    // m_queryIndexes[n].
    for (const Column& column : m_columns)
        m_queryIndexes << m_query.columnIndex(column.name);
}

int BookTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_query.rowCount();
}

int BookTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant BookTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // A grid column with no entry in the index list falls back to -1 rather than reading past
        // m_queryIndexes.
        return m_query.value(index.row(), m_queryIndexes.value(index.column(), -1));
    case Qt::BackgroundRole:
        // The current row (the chosen sender or recipient) stands out, lighter than the
        // rows selected for deletion; the others are shaded: odd rows (counted from 1)
        // white, even rows light grey.
        if (index.row() == m_query.currentRow())
            return currentRowColor();
        return index.row() % 2 == 0 ? QColor(Qt::white) : QColor(238, 238, 238);
    default:
        return {};
    }
}

QVariant BookTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        const bool current = section == m_query.currentRow();
        switch (role) {
        case Qt::DisplayRole:
            // The row indicator points at the current row.
            return current ? QStringLiteral("\u25B6 %1").arg(section + 1) : QString::number(section + 1);
        case Qt::FontRole:
            return current ? QVariant(m_boldFont) : QVariant();
        default:
            return {};
        }
    }
    // Horizontal sections beyond the chosen columns get no header data.
    if (section < 0 || section >= m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_columns[section].title;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::FontRole:
        return m_boldFont;
    default:
        return {};
    }
}

Qt::ItemFlags BookTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Cells can be selected but never edited through the grid.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace kelvaro
