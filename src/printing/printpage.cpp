/*
 * Sends a PrintPage to the paper size and painter of the layout it holds: a PageLayout goes to the
 * waybill painter, any other page to paintLabel as a LabelLayout.
 */
#include "printpage.h"

#include "labelpainter.h"

namespace kelvaro {

QSizeF paperSizeMm(const PrintPage& page)
{
    return std::visit([](const auto& p) { return p.paperSizeMm(); }, page);
}

void paintPage(QPainter& painter, const PrintPage& page, const PaintOptions& options)
{
    if (const auto* waybill = std::get_if<PageLayout>(&page))
        paintPage(painter, *waybill, options);
    else
        paintLabel(painter, std::get<LabelLayout>(page), options);
}

} // namespace kelvaro
