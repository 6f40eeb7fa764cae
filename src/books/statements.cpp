#include "statements.h"
#include "sqltext.h"

#include <stdexcept>

namespace kelvaro::statements {

using sqltext::quoted;

namespace {

// rowid identifies a row for updates and deletes; the snapshot strips it from the columns.
QString selectHead(BookTable table)
{
    return QStringLiteral("SELECT rowid, * FROM ") + quoted(tableName(table));
}

} // namespace

Statement selectAll(BookTable table)
{
    return {selectHead(table) + QStringLiteral(" ORDER BY rowid"), {}};
}

Statement search(BookTable table, const QString& column, const QString& text)
{
    if (!bookColumns(table).contains(column))
        throw std::invalid_argument("unknown column for search");
    return {selectHead(table) + QStringLiteral(" WHERE ") + quoted(column) + QStringLiteral(" LIKE ? ORDER BY rowid"),
            {QLatin1Char('%') + text + QLatin1Char('%')}};
}

} // namespace kelvaro::statements
