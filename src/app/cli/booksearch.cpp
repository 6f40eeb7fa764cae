/*
 * Turns the optional --search pair of list and export into a statement over a book table, and
 * refuses a column the table lacks before any query is built.
 */
#include "booksearch.h"
#include "commandline.h"

#include "books/booktexts.h"

namespace kelvaro::cli {

Option searchOption()
{
    return {QStringLiteral("search"), Option::Takes::TwoValues};
}

Statement listedRows(BookTable table, const CommandArguments& arguments)
{
    const auto search = arguments.values(searchOption().name);
    if (!search)
        return statements::selectAll(table);
    const auto& [column, text] = *search;
    if (!bookColumns(table).contains(column))
        throw Failure{booktexts::noSuchColumn(tableName(table), column)};
    return statements::search(table, column, text);
}

} // namespace kelvaro::cli
