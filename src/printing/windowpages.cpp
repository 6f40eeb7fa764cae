#include "windowpages.h"

#include "books/bookquery.h"

#include <algorithm>

namespace kelvaro {

TemplateWindow templateWindowFor(BookTable recipientBook, bool batch)
{
    if (recipientBook == BookTable::Imports)
        return batch ? TemplateWindow::ImportBatch : TemplateWindow::ImportSingle;
    return batch ? TemplateWindow::RecipientBatch : TemplateWindow::RecipientSingle;
}

BookTable recipientBookOf(TemplateWindow window)
{
    return isImportWindow(window) ? BookTable::Imports : BookTable::Recipients;
}

int RecipientRows::pageCount() const
{
    return m_batch ? std::max(1, m_book->rowCount()) : 1;
}

RowValues RecipientRows::page(int index) const
{
    // rowValues() of a row past the end (the empty book's page) is empty.
    return m_batch ? m_book->rowValues(index) : m_book->currentValues();
}

RowValues RecipientRows::shown() const
{
    return m_book->currentValues();
}

PageSource recipientPages(const RecipientRows& rows, std::function<PageLayout(const RowValues& recipient)> layout)
{
    return {rows.pageCount(), [rows, layout = std::move(layout)](int index) { return layout(rows.page(index)); }};
}

PageSource waybillPages(const WaybillTemplate& waybill, const RowValues& sender, const RecipientRows& rows,
                        const PrintState& state)
{
    return recipientPages(rows, [&waybill, sender, state](const RowValues& recipient) {
        return layoutPage(waybill, sender, recipient, state);
    });
}

PageLayout shownWaybill(const WaybillTemplate& waybill, const RowValues& sender, const RecipientRows& rows,
                        const PrintState& state)
{
    return layoutPage(waybill, sender, rows.shown(), state);
}

} // namespace kelvaro
