#pragma once

#include "booktables.h"
#include "statements.h"

#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace kelvaro {

class DatabaseConnection;

// The reads of a book query, straight from SQLite on the connection (sqlite::Statement): small
// statements that each read only what is asked for. All throw DatabaseError with the engine's
// error.
namespace bookreader {

// The table's columns in table order, as "SELECT *" lists them (a column the program does
// not know is listed too: an export writes every column).
QStringList columnsOf(DatabaseConnection& connection, BookTable table);

// How many rows a table holds and its highest rowid, read together.
struct Extent {
    int count = 0;
    qint64 lastRowid = 0;
};
Extent extentOf(DatabaseConnection& connection, BookTable table);

// The rowids of the rows a statement lists, ascending: all of them, or only those above
// `after` (from the first when after is empty) and not above `last`, at most `limit`.
std::vector<qint64> rowids(DatabaseConnection& connection, const Statement& statement);
std::vector<qint64> rowids(DatabaseConnection& connection, const Statement& statement, std::optional<qint64> after,
                           qint64 last, int limit);

// The rows with the given rowids (ascending, unique), every column in table order; a rowid
// whose row is gone is left out. The cells are valid during the call.
void readRows(DatabaseConnection& connection, BookTable table, const std::vector<qint64>& rowids,
              const std::function<void(qint64 rowid, const QStringView* cells)>& onRow);

// Every row a statement lists, read and handed on one by one without being kept: the
// column names first, then each row's cells (valid during the call). For a whole listing
// written elsewhere at once.
void streamRows(DatabaseConnection& connection, const Statement& statement,
                const std::function<void(const QStringList& columns)>& onColumns,
                const std::function<void(const QStringView* cells)>& onRow);

} // namespace bookreader
} // namespace kelvaro
