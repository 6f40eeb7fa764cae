#include "statements.h"
#include "sqltext.h"

#include <stdexcept>

namespace kelvaro {

using sqltext::quoted;

QString Statement::sql() const
{
    // rowid identifies a row for updates and deletes; it never shows in a listing.
    QString text = QStringLiteral("SELECT rowid, * FROM ") + quoted(tableName(table));
    if (!filter.isEmpty())
        text += QStringLiteral(" WHERE ") + filter;
    return text + QStringLiteral(" ORDER BY rowid");
}

namespace statements {

Statement selectAll(BookTable table)
{
    return {table, {}, {}};
}

Statement search(BookTable table, const QString& column, const QString& text)
{
    if (!bookColumns(table).contains(column))
        throw std::invalid_argument("unknown column for search");
    return {table, quoted(column) + QStringLiteral(" LIKE ?"), {QLatin1Char('%') + text + QLatin1Char('%')}};
}

} // namespace statements
} // namespace kelvaro
