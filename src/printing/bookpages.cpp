#include "bookpages.h"

#include "books/bookquery.h"

#include <algorithm>

namespace kelvaro {

PageSource bookPages(const WaybillTemplate& waybill, const RowValues& sender, const BookQuery& book,
                     const PrintState& state)
{
    PageSource source;
    source.pageCount = std::max(1, book.rowCount());
    source.page = [&waybill, sender, &book, state](int index) {
        // rowValues() of a row past the end (the empty book's page) is empty.
        return layoutPage(waybill, sender, book.rowValues(index), state);
    };
    return source;
}

} // namespace kelvaro
