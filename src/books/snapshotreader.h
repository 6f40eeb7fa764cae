#pragma once

#include "statements.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kelvaro {

class DatabaseConnection;

// The rows of a book query held in memory. Each row's cells are kept in one string with
// their offsets, so a book of 100,000 rows costs 100,000 allocations, not 1.1 million.
class SnapshotRows {
public:
    explicit SnapshotRows(int width = 0) : m_width(width) {}

    int width() const { return m_width; }
    int count() const { return static_cast<int>(m_rowids.size()); }
    qint64 rowid(int row) const { return m_rowids[static_cast<size_t>(row)]; }
    QString cell(int row, int column) const;
    // The cell without a copy; valid while the rows are unchanged.
    QStringView cellView(int row, int column) const;

    void append(qint64 rowid, const QStringList& cells);
    // Appends a row whose cells arrive one by one (the reader).
    void beginRow(qint64 rowid, qsizetype expectedLength = 0);
    void addCell(const QChar* text, qsizetype length);
    void setCell(int row, int column, const QString& text);
    // Removes the given rows (ascending, unique).
    void remove(const std::vector<int>& rows);

private:
    int m_width;
    std::vector<qint64> m_rowids;
    std::vector<QString> m_texts;
    std::vector<quint32> m_ends; // width end offsets per row
};

struct Snapshot {
    QStringList columns; // without rowid
    SnapshotRows rows;
};

// Reads the whole result of a "SELECT rowid, * ..." statement in one pass, straight from
// SQLite's own interface (UTF-16 text, no per-cell QVariant). Throws DatabaseError with
// the engine's message.
Snapshot readSnapshot(DatabaseConnection& connection, const Statement& statement);

// Reads the same result row by row without keeping it: the column names first, then each
// row's cells (views valid during the call). For a whole book written elsewhere at once.
// Throws DatabaseError with the engine's message.
void streamRows(DatabaseConnection& connection, const Statement& statement,
                const std::function<void(const QStringList& columns)>& onColumns,
                const std::function<void(const QStringView* cells)>& onRow);

} // namespace kelvaro
