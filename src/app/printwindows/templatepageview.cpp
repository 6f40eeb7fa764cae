/*
 * Shows one laid-out template page, painted on white. Each template's drawn background is cached
 * by template number, so it is drawn only on the first paint of that template.
 */
#include "templatepageview.h"

#include "printing/pagepainter.h"
#include "printing/backgroundpicture.h"

#include <QPainter>

namespace kelvaro {

TemplatePageView::TemplatePageView(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills the whole rect with white first, so Qt need not erase the widget before
    // painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TemplatePageView::showPage(PageLayout page)
{
    m_page = std::move(page);
    // A page without a waybill keeps the old size and paints as plain white.
    if (m_page.waybill)
        setFixedSize(m_page.bandSize());
    update();
}

void TemplatePageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_page.waybill)
        return;
    const int number = m_page.waybill->number;
    auto it = m_backgrounds.find(number);
    // The first paint of a template number draws its background and stores it, and later paints
    // reuse it. The cache is never cleared.
    if (it == m_backgrounds.end())
        it = m_backgrounds.insert(number, drawBackgroundPicture(*m_page.waybill));
    paintPage(painter, m_page, PaintOptions{PageMode::Screen, 1.0, &it.value(), std::nullopt, false});
}

} // namespace kelvaro
