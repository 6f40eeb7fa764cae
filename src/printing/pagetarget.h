#pragma once

#include <QPointF>
#include <QSizeF>

#include <memory>

class QIODevice;
class QPagedPaintDevice;
class QPaintDevice;

namespace kelvaro {

// A device a job's pages are painted on one after another, whatever writes them: a printer,
// Qt's PDF writer, or the program's own PDF writer, which the rest of the program sees only
// as a QPaintDevice (and, for shaped text, a GlyphRunDevice).
class PageTarget {
public:
    virtual ~PageTarget() = default;
    virtual QPaintDevice& device() = 0;
    // The paper of the page begun next; before painting starts, of the first page.
    virtual void setPaper(const QSizeF& paperMm) = 0;
    // Ends the page and begins the next.
    virtual bool newPage() = 0;
    // The paper's top-left corner in the device's coordinates (a printer's margins).
    virtual QPointF paperOrigin() const { return {}; }
    // False once a page could not be written (the device keeps the failure).
    virtual bool failed() const { return false; }
    // The job stops early: ending the painter then throws away what was painted rather than
    // finishing the output, where the device can.
    virtual void abandon() {}
};

// A printer or Qt's PDF writer: each page at its paper size, portrait, margins 0.
std::unique_ptr<PageTarget> pagedDeviceTarget(QPagedPaintDevice& device);
// The program's own PDF writer onto `out`, in px at 96 per inch from the paper's top-left
// corner, each page exactly its paper's size (made in pdf/, which nothing else here includes).
std::unique_ptr<PageTarget> pdfWriterTarget(QIODevice& out);

} // namespace kelvaro
