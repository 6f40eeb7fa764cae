#pragma once

#include "booktables.h"

#include <QString>
#include <QStringList>

namespace kelvaro {

// A statement as sent to data.mdb: fixed SQL text plus the user's text as bound
// parameters. User text never becomes SQL text, so quotes and the like are just characters.
struct Statement {
    QString sql;
    QStringList parameters;
    bool operator==(const Statement&) const = default;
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
