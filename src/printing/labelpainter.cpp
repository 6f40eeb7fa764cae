#include "labelpainter.h"

#include "labelbackground.h"

#include <QPainter>
#include <QRawFont>

#include <vector>

namespace kelvaro {

namespace {

// Glyphs waiting to be drawn, gathered by face: a PDF writer puts out every glyph run as a text
// object of its own with the state around it, so one run per face and label costs a fraction
// of a run per face and text. Black glyphs may be drawn in any order among black marks; only
// a white fill painted later must not be drawn over glyphs that come before it, so whatever
// waits under such a fill is drawn first.
class GlyphBatch {
public:
    void add(const QList<QGlyphRun>& runs, const QRectF& ink)
    {
        for (const QGlyphRun& run : runs) {
            Face& face = faceOf(run);
            face.glyphs += run.glyphIndexes();
            face.positions += run.positions();
        }
        m_ink |= ink;
    }

    // Before a white fill over `area`: draws the waiting glyphs if any of them could be
    // under it.
    void flushUnder(QPainter& painter, const QRectF& area)
    {
        if (m_ink.intersects(area))
            flush(painter);
    }

    void flush(QPainter& painter)
    {
        for (Face& face : m_faces) {
            if (face.glyphs.isEmpty())
                continue;
            QGlyphRun run;
            run.setRawFont(face.font);
            run.setFlags(face.flags);
            run.setGlyphIndexes(face.glyphs);
            run.setPositions(face.positions);
            painter.drawGlyphRun(QPointF(0, 0), run);
            face.glyphs.clear();
            face.positions.clear();
        }
        m_ink = QRectF();
    }

private:
    struct Face {
        QRawFont font;
        QGlyphRun::GlyphRunFlags flags;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };

    Face& faceOf(const QGlyphRun& run)
    {
        const QRawFont font = run.rawFont();
        for (Face& face : m_faces)
            if (face.font == font && face.flags == run.flags())
                return face;
        m_faces.push_back({font, run.flags(), {}, {}});
        return m_faces.back();
    }

    std::vector<Face> m_faces; // in the order they first came
    QRectF m_ink;
};

// A text's white background matters only where it covers something painted before it: on
// paper and on screen it is drawn there alone, which spares a printer job of thousands of
// labels a rectangle per text.
bool coversEarlierMarks(const LabelLayout& label, const LabelItem& item, bool screen)
{
    if (screen)
        return true; // the blank label lies beneath
    for (const LabelItem& earlier : label.items) {
        if (&earlier == &item)
            return false;
        const bool marks = earlier.kind() == LabelKind::Rule || !earlier.lines.empty();
        if (marks && earlier.box.intersects(item.box))
            return true;
    }
    return false;
}

// A symbol's quiet zone is cleared when a mark painted before the bars could reach into it:
// every other item is painted before them, and the symbols before it.
bool quietZoneCoversMarks(const LabelLayout& label, const LabelItem& symbol, bool screen)
{
    if (screen)
        return true; // the blank label lies beneath
    for (const LabelItem& other : label.items) {
        if (&other == &symbol)
            continue;
        if (!other.bars.empty() && &other > &symbol)
            continue; // painted after it
        if (other.ink.intersects(symbol.quietZone))
            return true;
    }
    return false;
}

} // namespace

void paintLabel(QPainter& painter, const LabelLayout& label, const PaintOptions& options)
{
    painter.save();
    const qreal scale = deviceScale(painter, options);
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    const bool screen = options.mode == PageMode::Screen;
    if (screen) {
        // The blank label never moves with the shift.
        const QRectF band(QPointF(0, 0), QSizeF(LabelLayout::bandSize()));
        painter.fillRect(band, Qt::white);
        painter.drawImage(band, options.background ? *options.background : labelBackground());
    }

    GlyphBatch glyphs;
    for (const LabelItem& item : label.items) {
        switch (item.kind()) {
        case LabelKind::Rule:
            painter.fillRect(LabelItem::ruleOf(item.box), Qt::black);
            break;
        case LabelKind::Address: {
            if (screen) {
                glyphs.flushUnder(painter, item.box);
                drawMemoBox(painter, item.box);
            } else if (coversEarlierMarks(label, item, screen)) {
                glyphs.flushUnder(painter, item.box);
                painter.fillRect(item.box, Qt::white);
            }
            // Cut at its box: its glyphs go out on their own, inside the clip.
            painter.save();
            painter.setClipRect(item.box, Qt::IntersectClip);
            GlyphBatch block;
            block.add(item.glyphs, item.ink);
            block.flush(painter);
            painter.restore();
            break;
        }
        case LabelKind::Barcode:
            if (item.bars.empty())
                glyphs.add(item.glyphs, item.ink); // the text alone, or the column's name on screen
            break;
        default:
            if (!item.lines.empty()) {
                if (coversEarlierMarks(label, item, screen)) {
                    glyphs.flushUnder(painter, item.box);
                    painter.fillRect(item.box, Qt::white);
                }
                glyphs.add(item.glyphs, item.ink);
            }
            break;
        }
    }
    // The bars of each symbol last, over its cleared quiet zone, all in one fill.
    for (const LabelItem& item : label.items) {
        if (item.bars.empty())
            continue;
        if (quietZoneCoversMarks(label, item, screen)) {
            glyphs.flushUnder(painter, item.quietZone);
            painter.fillRect(item.quietZone, Qt::white);
        }
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRects(item.bars.data(), int(item.bars.size()));
        painter.restore();
    }
    glyphs.flush(painter);
    painter.restore();
}

} // namespace kelvaro
