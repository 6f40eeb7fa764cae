#pragma once

#include "pagelayout.h"

#include <QImage>

#include <optional>

class QPainter;

namespace kelvaro {

enum class PageMode {
    Print,  // what the paper gets: the fields' printed text and the brand line, nothing else
    Screen, // what the window shows: the background picture, the memos over it, the brand line
};

struct PaintOptions {
    PageMode mode = PageMode::Print;
    // Device units per layout px. By default the device's resolution over 96 dpi; a widget
    // showing the page at 100 % passes 1.
    std::optional<qreal> scale;
    // The template's background picture for the screen, when the caller keeps one drawn;
    // drawn on the fly otherwise.
    const QImage* background = nullptr;
    // The resolution of the printer a PDF goes to, when it is known: a barcode's bars are then
    // drawn half of its dot narrower at either edge (see paintLabel).
    std::optional<int> printerDpi;
    // The caller sets each barcode's bars itself (on a printer's whole dots), over its quiet
    // zone: the painter leaves both out.
    bool barsSetByCaller = false;
};

// Device units per layout px: the options' scale, or the device's resolution over 96 dpi.
qreal deviceScale(const QPainter& painter, const PaintOptions& options);

// Whether the painter's device writes shapes as shapes (a PDF of Qt's writer, of a printer fed
// PDF or of the program's own), rather than rounding each edge to its dots: clip paths and
// rectangles then cut alike, and many marks may go out as one.
bool writesShapes(const QPainter& painter);

// The look of a read-only memo on screen: white, with a thin sunken edge.
void drawMemoBox(QPainter& painter, const QRectF& box);

// Paints a laid-out page with its origin at the painter's origin (the paper's top-left
// corner). Every device gets exactly the layout's lines at the layout's baselines, each
// field clipped to its rectangle.
void paintPage(QPainter& painter, const PageLayout& page, const PaintOptions& options = {});

} // namespace kelvaro
