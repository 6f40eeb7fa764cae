/*
 * Prints a book's listed rows as tab-separated text: a line of column names, then one line per
 * row, with each cell passed through tsvCell.
 */
#include "booksearch.h"
#include "clioutput.h"
#include "clitexts.h"
#include "commandarguments.h"
#include "commandline.h"

#include "books/bookquery.h"
#include "books/database.h"

namespace kelvaro::cli {

int list(const QStringList& arguments)
{
    const CommandArguments given(arguments, {searchOption()}, clitexts::bookOperand());
    const std::optional<BookTable> table = tableFromName(given.operand());
    // A book name that names no table is wrong usage (exit 2), not a failure.
    if (!table)
        throw UsageError{clitexts::noSuchBook(given.operand())};
    const Statement statement = listedRows(*table, given);

    DatabaseConnection connection(databasePath(), QStringLiteral("cli"), DatabaseConnection::Access::ReadOnly);
    BookQuery query(connection, *table);
    query.reopen(statement);
    QString out = query.columns().join(QLatin1Char('\t')) + QLatin1Char('\n');
    const int width = static_cast<int>(query.columns().size());
    for (int row = 0; row < query.rowCount(); ++row) {
        for (int c = 0; c < width; ++c) {
            // The tab goes before every cell but the first, so no line ends with one.
            if (c)
                out += QLatin1Char('\t');
            out += tsvCell(query.value(row, c));
        }
        out += QLatin1Char('\n');
        // Once the text passes 65536 characters it is written out and cleared, so a large book is
        // never held as one string; whatever is left is written after the loop.
        if (out.size() > (1 << 16)) {
            writeOut(out);
            out.clear();
        }
    }
    writeOut(out);
    return 0;
}

} // namespace kelvaro::cli
