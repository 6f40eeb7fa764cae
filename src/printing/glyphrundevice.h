#pragma once

#include <QList>
#include <QPointF>
#include <QRawFont>

class QPainter;

namespace kelvaro {

// A paint device that takes shaped glyphs as they are: a face, its glyph ids and their places
// in the painter's coordinates, drawn in the pen's colour under the painter's transform and
// clip. Qt's public paint engine interface hands text over as characters only; a device that
// writes glyph ids (a PDF of our own) offers this instead. `bold`: the face is emboldened as
// Qt emboldens a face without a bold cut.
class GlyphRunDevice {
public:
    virtual ~GlyphRunDevice() = default;
    virtual void drawGlyphs(QPainter& painter, const QRawFont& font, const QList<quint32>& glyphs,
                            const QList<QPointF>& positions, bool bold) = 0;

    // The painter's device, when it is one.
    static GlyphRunDevice* of(const QPainter& painter);
};

} // namespace kelvaro
