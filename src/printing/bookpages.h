#pragma once

#include "pageoutput.h"
#include "printstate.h"

namespace kelvaro {

class BookQuery;
struct WaybillTemplate;

// The pages of a batch: one waybill per row of the book, in the book's row order, every
// one with the same sender; an empty or closed book still gives one page, the sender's
// side only. Pages are laid out when asked for, so the job never holds more than one.
// The book must outlive the source and not be re-read while it is in use.
PageSource bookPages(const WaybillTemplate& waybill, const RowValues& sender, const BookQuery& book,
                     const PrintState& state);

} // namespace kelvaro
