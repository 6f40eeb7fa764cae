/*
 * Ties the print windows to their recipient book and turns a RecipientRows into page sources that
 * lay out one page per index when asked. RecipientRows reads a row directly on the book's thread
 * and from any other thread fetches a block of rows on the book's thread and serves later indexes
 * from it. Waybill pages go through a layout function per page, while a batch of thermal labels is
 * handed to a LabelPipeline.
 */
#include "windowpages.h"

#include "books/bookquery.h"
#include "labelpipeline.h"

#include <QThread>

#include <algorithm>
#include <mutex>
#include <memory>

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

// A value outside the four cases gives an empty name.
QString thermalWindowName(TemplateWindow window)
{
    switch (window) {
    case TemplateWindow::RecipientSingle: return QStringLiteral("TRddForm");
    case TemplateWindow::ImportSingle: return QStringLiteral("TErdForm");
    case TemplateWindow::RecipientBatch: return QStringLiteral("TPrdForm");
    case TemplateWindow::ImportBatch: return QStringLiteral("TPerdForm");
    }
    return {};
}

// Held through a shared_ptr so every copy of a RecipientRows, including those captured by page
// sources, uses one cached block under one mutex.
struct RecipientRows::Fetched {
    std::mutex mutex;
    int first = 0;
    std::vector<RowValues> rows;
};

RecipientRows::RecipientRows(const BookQuery& book, bool batch)
    : m_book(&book), m_batch(batch), m_pageCount(batch ? std::max(1, book.rowCount()) : 1),
      m_fetched(std::make_shared<Fetched>())
{
}

RowValues RecipientRows::pageHere(int index) const
{
    // rowValues() of a row past the end (the empty book's page) is empty.
    return m_batch ? m_book->rowValues(index) : m_book->currentValues();
}

RowValues RecipientRows::page(int index) const
{
    if (QThread::currentThread() == m_book->thread())
        return pageHere(index);
    // A round trip to the book's thread for each row would cost more than laying the row out.
    std::lock_guard lock(m_fetched->mutex);
    Fetched& fetched = *m_fetched;
    // A miss fetches forward from index: count is the pages left, held between 1 and kFetchRows,
    // so with 300 pages a request for page 250 reads rows 250 to 299.
    if (index < fetched.first || index >= fetched.first + static_cast<int>(fetched.rows.size())) {
        const int count = std::clamp(m_pageCount - index, 1, kFetchRows);
        std::vector<RowValues> rows;
        rows.reserve(count);
        // BlockingQueuedConnection runs the lambda on the book's thread and waits for it, which
        // lets rows be captured by reference; it needs that thread's event loop running and would
        // hang if called from the same thread, which the check above excludes.
        QMetaObject::invokeMethod(
            const_cast<BookQuery*>(m_book),
            [this, index, count, &rows] {
                for (int row = index; row < index + count; ++row)
                    rows.push_back(pageHere(row));
            },
            Qt::BlockingQueuedConnection);
        fetched.first = index;
        fetched.rows = std::move(rows);
    }
    return fetched.rows[index - fetched.first];
}

RowValues RecipientRows::shown() const
{
    return m_book->currentValues();
}

namespace {

// rows is captured by value, so each source keeps its own copy sharing the fetched block, and each
// row is read only when its page is asked for.
template <typename Source, typename Layout>
Source pagesOfRows(const RecipientRows& rows, std::function<Layout(const RowValues& recipient)> layout)
{
    // Braces: an aggregate (PageSource) takes its members so in every compiler.
    return Source{rows.pageCount(), [rows, layout = std::move(layout)](int index) { return layout(rows.page(index)); }};
}

} // namespace

PageSource recipientPages(const RecipientRows& rows, std::function<PageLayout(const RowValues& recipient)> layout)
{
    return pagesOfRows<PageSource>(rows, std::move(layout));
}

PrintSource recipientPages(const RecipientRows& rows, std::function<LabelLayout(const RowValues& recipient)> layout)
{
    return pagesOfRows<PrintSource>(rows, std::move(layout));
}

PageSource waybillPages(const WaybillTemplate& waybill, const RowValues& sender, const RecipientRows& rows,
                        const PrintState& state)
{
    // sender and state are copied into the lambda, but the waybill is held by reference and must
    // outlive the returned PageSource.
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

namespace kelvaro {

PrintSource labelPages(const ThermalLabel& label, const RowValues& sender, const RecipientRows& rows,
                       const LabelState& state)
{
    // The sender, the shift and the date are the same on every label of the job. A batch is
    // laid out ahead on a second thread while it prints.
    if (rows.pageCount() > 1) {
        // The pipeline reads through its own copy of the rows and is owned by the returned
        // source's lambda, so it lives as long as the source.
        auto pipeline = std::make_shared<LabelPipeline>(label, sender, state, rows.pageCount(),
                                                        [rows](int index) { return rows.page(index); });
        return PrintSource(rows.pageCount(), [pipeline](int index) -> PrintPage { return pipeline->page(index); });
    }
    // A single label uses one LabelLayouter, built once with the job's sender and state and shared
    // by the source.
    auto layouter = std::make_shared<LabelLayouter>(label, sender, state);
    return recipientPages(rows, [layouter](const RowValues& recipient) { return layouter->layout(recipient); });
}

LabelLayout shownLabel(const ThermalLabel& label, const RowValues& sender, const RecipientRows& rows,
                       const LabelState& state)
{
    return layoutLabel(label, sender, rows.shown(), state);
}

} // namespace kelvaro
