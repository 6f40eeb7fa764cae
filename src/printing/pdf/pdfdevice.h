#pragma once

#include "printing/glyphrundevice.h"

#include <QPaintDevice>
#include <QSizeF>

#include <memory>

class QIODevice;

namespace kelvaro::pdf {

class PdfEngine;

// A PDF 1.4 writer as a paint device, for pages of rectangles, paths, clips, pictures and
// shaped text: compact page content (one text object per face and run of glyphs, glyph ids
// with short numbers), each page deflated on worker threads while the next is painted, and
// the faces embedded at the end as subsets. It draws solid colours with their alpha itself and
// leaves gradients, patterns and the painter's opacity to QPainter, which hands them over as
// pictures. The device's units are px at 96 per inch from the page's top-left corner; the page
// size is exact.
//
// Painting begins the first page; newPage() ends one and begins the next; ending the painter
// writes the fonts, the page tree and the cross-reference table. The output device is written
// in order, never sought.
class PdfDevice : public QPaintDevice, public GlyphRunDevice {
public:
    PdfDevice(QIODevice* out, const QSizeF& pageMm);
    ~PdfDevice() override;

    void setCreator(const QString& creator);
    // The size of the pages begun from now on.
    void setPageSizeMm(const QSizeF& pageMm);
    bool newPage();
    // The job is given up: ending the painter then writes nothing more (no fonts, no trailer),
    // and what was written is the caller's to throw away.
    void abandon();
    // False once a write failed.
    bool ok() const;

    QPaintEngine* paintEngine() const override;
    void drawGlyphs(QPainter& painter, const QRawFont& font, const QList<quint32>& glyphs, const QList<QPointF>& positions,
                    bool bold) override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<PdfEngine> m_engine;
};

} // namespace kelvaro::pdf
