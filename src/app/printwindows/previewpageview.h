#pragma once

#include "printing/pageoutput.h"

#include <QScrollArea>

namespace kelvaro {

// The page area of the preview: one page at a time, laid out and painted when it comes into
// view, so a preview of thousands of pages opens at once and holds one page.
class PreviewPageView : public QScrollArea {
    Q_OBJECT
public:
    enum class Zoom {
        FitPage,  // the whole page in view
        FitWidth, // the page's width across the view
        Actual,   // one paper inch on one screen inch
    };

    explicit PreviewPageView(PrintSource pages, QWidget* parent = nullptr);

    int pageCount() const { return m_pages.pageCount; }
    int currentPage() const { return m_current + 1; } // 1-based
    // Shows a page (1-based, kept inside 1..count).
    void setCurrentPage(int page);

    Zoom zoom() const { return m_zoom; }
    void setZoom(Zoom zoom);
    // Screen pixels per page pixel (96 per paper inch) as drawn now.
    qreal scale() const { return m_scale; }

signals:
    void currentPageChanged(int page);
    // The page on show has been painted for the first time.
    void pageRendered();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Canvas;
    void layoutCanvas();
    const PrintPage& currentLayout();

    PrintSource m_pages;
    int m_current = 0;
    std::optional<PrintPage> m_layout; // the page on show, laid out once
    Zoom m_zoom = Zoom::FitPage;
    qreal m_scale = 1.0;
    Canvas* m_canvas = nullptr;
};

} // namespace kelvaro
