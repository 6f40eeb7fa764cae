/*
 * Shows one print page at a time inside a scroll area. The inner Canvas paints a grey ground, a
 * shadow and white paper, then the page at the view's current scale. currentLayout lays a page out
 * once and keeps it until setCurrentPage changes the index. layoutCanvas derives the scale from
 * the zoom mode and the viewport size, then resizes the canvas to the scaled paper plus the
 * margins, which scroll bars appear for.
 */
#include "previewpageview.h"

#include "printing/pagepainter.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace kelvaro {

namespace {

// Grey around the page, as on a desk.
constexpr int kMargin = 10;

// Converts the paper size from millimetres into page pixels, the unit that m_scale multiplies.
QSizeF paperPx(const PrintPage& page)
{
    const QSizeF mm = paperSizeMm(page);
    return {units::pxFromMm(mm.width()), units::pxFromMm(mm.height())};
}

} // namespace

class PreviewPageView::Canvas : public QWidget {
public:
    explicit Canvas(PreviewPageView* view) : QWidget(view), m_view(view) { setObjectName(QStringLiteral("PreviewPage")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(128, 128, 128));
        if (m_view->pageCount() < 1)
            return;
        const PrintPage& page = m_view->currentLayout();
        const QSizeF size = paperPx(page) * m_view->m_scale;
        const QRectF paper(QPointF(kMargin, kMargin), size);
        // The shadow sits 3 px down and right, drawn first so only its edges show past the paper.
        painter.fillRect(paper.translated(3, 3), QColor(64, 64, 64));
        painter.fillRect(paper, Qt::white);
        painter.save();
        painter.setClipRect(paper);
        painter.translate(paper.topLeft());
        painter.setRenderHint(QPainter::Antialiasing);
        paintPage(painter, page, PaintOptions{PageMode::Print, m_view->m_scale, nullptr, std::nullopt, false});
        painter.restore();
        // m_rendered is never reset, so pageRendered fires once, on the canvas's first paint, not
        // once per page.
        if (!m_rendered) {
            m_rendered = true;
            emit m_view->pageRendered();
        }
    }

private:
    PreviewPageView* m_view;
    bool m_rendered = false;
};

PreviewPageView::PreviewPageView(PrintSource pages, QWidget* parent) : QScrollArea(parent), m_pages(std::move(pages))
{
    setObjectName(QStringLiteral("PreviewPages"));
    setAlignment(Qt::AlignCenter);
    setWidgetResizable(false);
    setBackgroundRole(QPalette::Dark);
    m_canvas = new Canvas(this);
    setWidget(m_canvas);
    layoutCanvas();
}

const PrintPage& PreviewPageView::currentLayout()
{
    if (!m_layout)
        m_layout = m_pages.page(m_current);
    return *m_layout;
}

void PreviewPageView::setCurrentPage(int page)
{
    // Clamps and converts to 0-based. With 5 pages, 0 gives index 0 and 9 gives index 4; with no
    // pages the range is 1..1, so index 0.
    const int index = std::clamp(page, 1, std::max(1, m_pages.pageCount)) - 1;
    if (index == m_current)
        return;
    m_current = index;
    m_layout.reset();
    layoutCanvas();
    verticalScrollBar()->setValue(0);
    m_canvas->update();
    emit currentPageChanged(currentPage());
}

void PreviewPageView::setZoom(Zoom zoom)
{
    m_zoom = zoom;
    layoutCanvas();
}

void PreviewPageView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    layoutCanvas();
}

void PreviewPageView::layoutCanvas()
{
    if (m_pages.pageCount < 1)
        return;
    const QSizeF page = paperPx(currentLayout());
    const QSize room = viewport()->size() - QSize(2 * kMargin, 2 * kMargin);
    switch (m_zoom) {
    case Zoom::FitPage:
        // The smaller ratio makes both sides fit. With room 480 x 400 and a page 400 x 800 px,
        // min(1.2, 0.5) gives 0.5.
        m_scale = std::min(room.width() / page.width(), room.height() / page.height());
        break;
    case Zoom::FitWidth:
        // Leave room for the vertical scroll bar the taller page brings.
        m_scale = (room.width() - verticalScrollBar()->sizeHint().width()) / page.width();
        break;
    case Zoom::Actual:
        // Screen dots per inch over page pixels per inch, so one paper inch spans one logical
        // screen inch.
        m_scale = logicalDpiX() / units::kPxPerInch;
        break;
    }
    // A floor that keeps the scale positive when the viewport is smaller than its margins.
    m_scale = std::max(m_scale, 0.05);
    const QSize canvas = (page * m_scale).toSize() + QSize(2 * kMargin, 2 * kMargin);
    m_canvas->resize(canvas);
    m_canvas->update();
}

} // namespace kelvaro
