/*
 * Turns a table's text into numbered rows and gives typed cell readers that throw CatalogueError
 * on bad input. The constructor splits on newline, drops a trailing carriage return, and skips
 * blank and '#' lines. It keeps each row's source line so that fail can name it. Cells are split
 * on tabs with no trimming or quoting. The readers index cells directly, so callers check the
 * count with expectCells before reading.
 */
#pragma once

#include "catalogue.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

namespace kelvaro {

// The catalogue's tables are tab-separated text: one row per line, lines starting with '#'
// are comments. The reader names the table, the line and the fault of anything malformed.

// One data row of a table, with its line number for messages.
struct TableRow {
    int line = 0;
    QStringList cells;
};

class TableReader {
public:
    TableReader(QString name, const QString& text) : m_name(std::move(name))
    {
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            QString line = lines[i];
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            // i + 1 makes line numbers 1-based and still counts skipped comment and blank lines,
            // so a message points at the real line of the text. split keeps empty cells, so two
            // tabs in a row give an empty cell.
            m_rows.push_back({i + 1, line.split(QLatin1Char('\t'))});
        }
    }

    const std::vector<TableRow>& rows() const { return m_rows; }

    // Both overloads throw and never return, which lets a check end in fail without an else. This
    // one adds the line; the other is for faults of the table as a whole.
    [[noreturn]] void fail(const TableRow& row, const QString& what) const
    {
        throw CatalogueError(QStringLiteral("catalogue table %1, line %2: %3").arg(m_name).arg(row.line).arg(what));
    }
    [[noreturn]] void fail(const QString& what) const
    {
        throw CatalogueError(QStringLiteral("catalogue table %1: %2").arg(m_name, what));
    }

    void expectCells(const TableRow& row, int count) const
    {
        if (row.cells.size() != count)
            fail(row, QStringLiteral("%1 cells, expected %2").arg(row.cells.size()).arg(count));
    }

    // Accepts a whole number within min..max inclusive; "3.5", "" or a value beyond the bounds
    // fails. Messages number cells from 1, so cell 0 is reported as cell 1.
    int integer(const TableRow& row, int cell, int min, int max) const
    {
        bool ok = false;
        const int value = row.cells[cell].toInt(&ok);
        if (!ok || value < min || value > max)
            fail(row, QStringLiteral("cell %1 \"%2\" is not a whole number from %3 to %4")
                          .arg(cell + 1)
                          .arg(row.cells[cell])
                          .arg(min)
                          .arg(max));
        return value;
    }

    // A paper length must lie between 50 and 400 mm inclusive.
    double millimetres(const TableRow& row, int cell) const
    {
        bool ok = false;
        const double value = row.cells[cell].toDouble(&ok);
        if (!ok || value < 50 || value > 400)
            fail(row, QStringLiteral("cell %1 \"%2\" is not a paper length in mm").arg(cell + 1).arg(row.cells[cell]));
        return value;
    }

    // A decimal number in [min, max]; `what` names it in the message ("a place in mm").
    double decimal(const TableRow& row, int cell, double min, double max, const QString& what) const
    {
        bool ok = false;
        const double value = row.cells[cell].toDouble(&ok);
        if (!ok || value < min || value > max)
            fail(row, QStringLiteral("cell %1 \"%2\" is not %3 from %4 to %5")
                          .arg(cell + 1)
                          .arg(row.cells[cell], what)
                          .arg(min)
                          .arg(max));
        return value;
    }

    // Reads a cell such as "308x20" with separator 'x' into width and height. Exactly two parts,
    // both whole and non-negative, are required, so "308x" or "1x2x3" fails.
    QSize size(const TableRow& row, int cell, QChar separator) const
    {
        const QStringList parts = row.cells[cell].split(separator);
        bool okW = false, okH = false;
        const int w = parts.value(0).toInt(&okW), h = parts.value(1).toInt(&okH);
        if (parts.size() != 2 || !okW || !okH || w < 0 || h < 0)
            fail(row, QStringLiteral("cell %1 \"%2\" is not two whole numbers joined by '%3'")
                          .arg(cell + 1)
                          .arg(row.cells[cell])
                          .arg(separator));
        return {w, h};
    }

private:
    QString m_name;
    std::vector<TableRow> m_rows;
};

} // namespace kelvaro
