#pragma once

#include "pageoutput.h"
#include "printstate.h"

#include "books/booktables.h"
#include "labellayout.h"
#include "templates/thermallabel.h"
#include "templates/waybilltemplate.h"

#include <functional>
#include <memory>

namespace kelvaro {

class BookQuery;

// Which print window a recipient book and a mode pick: TDdForm / TEddForm print the current
// row of the recipient or import book, TPdForm / TPedForm every row of it.
TemplateWindow templateWindowFor(BookTable recipientBook, bool batch);
// The book a template window takes its recipients from.
BookTable recipientBookOf(TemplateWindow window);
// The thermal window over the same book in the same mode: "TRddForm", "TErdForm", "TPrdForm",
// "TPerdForm".
QString thermalWindowName(TemplateWindow window);

// The recipient rows a print window's job walks: a single window prints the book's current
// row as it is when the page is laid out; a batch window prints every row of its own query
// in row order, and an empty (or closed) book still gives one page with the sender alone.
// What the window shows is the book's current row in both cases. The book must outlive the
// rows and not be re-read while a job uses them.
//
// A job may walk the rows on a thread of its own: the book and its connection stay on theirs,
// which reads the rows for it a block at a time and must keep serving its events meanwhile.
class RecipientRows {
public:
    RecipientRows(const BookQuery& book, bool batch);

    bool isBatch() const { return m_batch; }
    int pageCount() const { return m_pageCount; }
    RowValues page(int index) const;
    RowValues shown() const;

    // Rows asked for from another thread, read together on the book's.
    static constexpr int kFetchRows = 128;

private:
    struct Fetched;
    RowValues pageHere(int index) const;

    const BookQuery* m_book;
    bool m_batch;
    int m_pageCount;
    std::shared_ptr<Fetched> m_fetched;
};

// One page per recipient page of the rows, laid out only when the job asks for it, so that
// a batch of any size holds one page at a time.
PageSource recipientPages(const RecipientRows& rows, std::function<PageLayout(const RowValues& recipient)> layout);
PrintSource recipientPages(const RecipientRows& rows, std::function<LabelLayout(const RowValues& recipient)> layout);

// The waybills of a template window: every page with the given sender (the one current
// when the job starts) and the window's state.
PageSource waybillPages(const WaybillTemplate& waybill, const RowValues& sender, const RecipientRows& rows,
                        const PrintState& state);
// The waybill as the window shows it: the current rows.
PageLayout shownWaybill(const WaybillTemplate& waybill, const RowValues& sender, const RecipientRows& rows,
                        const PrintState& state);

// The labels of a thermal window: every label with the given sender and the window's shift
// and date; and the label as the window shows it.
PrintSource labelPages(const ThermalLabel& label, const RowValues& sender, const RecipientRows& rows,
                       const LabelState& state);
LabelLayout shownLabel(const ThermalLabel& label, const RowValues& sender, const RecipientRows& rows,
                       const LabelState& state);

} // namespace kelvaro
