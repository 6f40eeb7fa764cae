/*
 * Stores each row as one QString holding its cells back to back, with m_ends keeping, per row,
 * m_width end offsets into that string. Rows are built by beginRow() and then one addCell() per
 * cell, or made by blank() and rewritten whole by setRow() and setCell().
 */
#include "rowtexts.h"

#include <QStringList>

#include <algorithm>

namespace kelvaro {

RowTexts RowTexts::blank(int rows, int width)
{
    RowTexts texts(width);
    texts.m_texts.resize(static_cast<size_t>(std::max(0, rows)));
    // All ends are zero, so every cell of a blank row reads as empty.
    texts.m_ends.resize(texts.m_texts.size() * static_cast<size_t>(width), 0);
    return texts;
}

void RowTexts::beginRow(qsizetype expectedLength)
{
    m_texts.emplace_back();
    if (expectedLength > 0)
        m_texts.back().reserve(expectedLength);
}

void RowTexts::addCell(const QChar* text, qsizetype length)
{
    QString& row = m_texts.back();
    row.append(text, length);
    m_ends.push_back(static_cast<quint32>(row.size()));
}

QStringView RowTexts::cellView(int row, int column) const
{
    const size_t base = static_cast<size_t>(row) * static_cast<size_t>(m_width);
    // Example: ends 3, 3, 8 give cell 0 as characters 0 to 3, cell 1 empty, and cell 2 as
    // characters 3 to 8.
    const quint32 begin = column == 0 ? 0 : m_ends[base + static_cast<size_t>(column) - 1];
    const quint32 end = m_ends[base + static_cast<size_t>(column)];
    return QStringView(m_texts[static_cast<size_t>(row)]).mid(begin, end - begin);
}

void RowTexts::setRow(int row, const QStringView* cells)
{
    qsizetype length = 0;
    for (int c = 0; c < m_width; ++c)
        length += cells[c].size();
    QString joined;
    joined.reserve(length);
    const size_t base = static_cast<size_t>(row) * static_cast<size_t>(m_width);
    for (int c = 0; c < m_width; ++c) {
        joined += cells[c];
        m_ends[base + static_cast<size_t>(c)] = static_cast<quint32>(joined.size());
    }
    m_texts[static_cast<size_t>(row)] = std::move(joined);
}

void RowTexts::setCell(int row, int column, const QString& text)
{
    // The cells are copied first because setRow() replaces the row string the views would point
    // into.
    QStringList kept;
    std::vector<QStringView> cells;
    for (int c = 0; c < m_width; ++c)
        kept << (c == column ? text : cell(row, c));
    for (const QString& t : kept)
        cells.emplace_back(t);
    setRow(row, cells.data());
}

size_t RowTexts::bytes() const
{
    size_t total = m_texts.capacity() * sizeof(QString) + m_ends.capacity() * sizeof(quint32);
    for (const QString& text : m_texts)
        total += static_cast<size_t>(text.capacity()) * sizeof(QChar);
    return total;
}

} // namespace kelvaro
