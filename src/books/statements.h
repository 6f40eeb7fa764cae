#pragma once

#include "booktables.h"

#include <QString>
#include <QStringList>

namespace kelvaro {

// What a book query lists: the rows of one table that pass a condition, in rowid order.
// The condition is fixed SQL text with ? marks; the user's text only ever goes in as
// bound parameters, so quotes and the like are just characters.
struct Statement {
    BookTable table = BookTable::Recipients;
    QString filter; // empty: every row
    QStringList parameters;
    bool operator==(const Statement&) const = default;

    bool listsEveryRow() const { return filter.isEmpty(); }
    // The whole listing as one statement: "SELECT rowid, * FROM <table> [WHERE ...] ORDER BY rowid".
    QString sql() const;
};

namespace statements {

// "select * from <table>": every row in stored order.
Statement selectAll(BookTable table);

// "select * from <table> where <column> like %text%": rows whose column contains the
// text anywhere; % and _ in the text keep their wildcard meaning; an empty text lists
// every row whose column is not null. The column must be one of the table's columns.
Statement search(BookTable table, const QString& column, const QString& text);

} // namespace statements
} // namespace kelvaro
