#include "labelpainter.h"

#include "fontmap.h"
#include "glyphrundevice.h"
#include "labelbackground.h"

#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRawFont>

#include <algorithm>
#include <vector>

namespace kelvaro {

namespace {

// Glyphs waiting to be drawn, drawn together by face: a PDF writer puts out every glyph run as
// a text object of its own with the state around it, so one run per face and label costs a
// fraction of a run per face and text. Black glyphs may be drawn in any order among black
// marks; only a white fill painted later must not be drawn over glyphs that come before it,
// so the texts that could be under such a fill are drawn first.
class GlyphBatch {
public:
    void add(const QList<QGlyphRun>& runs, const QRectF& ink)
    {
        if (!runs.isEmpty())
            m_waiting.push_back({&runs, ink});
    }

    // Before a white fill over `area`: draws the waiting texts that could be under it.
    void flushUnder(QPainter& painter, const QRectF& area)
    {
        std::vector<Text> under;
        std::erase_if(m_waiting, [&](const Text& text) {
            if (!text.ink.intersects(area))
                return false;
            under.push_back(text);
            return true;
        });
        draw(painter, under);
    }

    void flush(QPainter& painter)
    {
        draw(painter, m_waiting);
        m_waiting.clear();
    }

private:
    struct Text {
        const QList<QGlyphRun>* runs;
        QRectF ink;
    };
    struct Face {
        QRawFont font;
        QGlyphRun::GlyphRunFlags flags;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };

    // The texts' glyphs, one run per face in the order the faces first come.
    static void draw(QPainter& painter, const std::vector<Text>& texts)
    {
        if (texts.empty())
            return;
        std::vector<Face> faces;
        for (const Text& text : texts) {
            for (const QGlyphRun& run : *text.runs) {
                const QRawFont font = run.rawFont();
                auto face = std::find_if(faces.begin(), faces.end(),
                                         [&](const Face& f) { return f.font == font && f.flags == run.flags(); });
                if (face == faces.end())
                    face = faces.insert(faces.end(), Face{font, run.flags(), {}, {}});
                face->glyphs += run.glyphIndexes();
                face->positions += run.positions();
            }
        }
        // Text is drawn with the pen; everything else is filled without one.
        painter.setPen(textPen());
        GlyphRunDevice* device = GlyphRunDevice::of(painter);
        for (const Face& face : faces) {
            if (device) {
                device->drawGlyphs(painter, face.font, face.glyphs, face.positions, fonts::synthesizesBold(face.font));
                continue;
            }
            QGlyphRun run;
            run.setRawFont(face.font);
            run.setFlags(face.flags);
            run.setGlyphIndexes(face.glyphs);
            run.setPositions(face.positions);
            painter.drawGlyphRun(QPointF(0, 0), run);
        }
        painter.setPen(Qt::NoPen);
    }

    // One pen and two brushes for the whole label: the painter writes a state change only
    // when it is handed another one.
    static const QPen& textPen()
    {
        static const QPen pen(Qt::black);
        return pen;
    }

    std::vector<Text> m_waiting; // in painting order
};

// Address blocks, each cut at its box. On a PDF writer the blocks that cannot reach into one
// another's boxes go out together under one clip made of all their boxes: the same marks, with
// one clip and one run per face for all of them. A raster device rounds the edges of a clip
// path otherwise than those of a clip rectangle, so there each block keeps its own rectangle.
class ClippedBlocks {
public:
    explicit ClippedBlocks(bool together) : m_together(together) {}

    void add(QPainter& painter, const LabelItem& item)
    {
        if (item.glyphs.isEmpty())
            return;
        if (!fits(item))
            flush(painter);
        m_blocks.push_back(&item);
        if (!m_together)
            flush(painter);
    }

    // Before a white fill over `area`: draws the waiting blocks if one could be under it.
    void flushUnder(QPainter& painter, const QRectF& area)
    {
        if (std::any_of(m_blocks.begin(), m_blocks.end(), [&](const LabelItem* b) { return b->ink.intersects(area); }))
            flush(painter);
    }

    void flush(QPainter& painter)
    {
        if (m_blocks.empty())
            return;
        painter.save();
        if (m_blocks.size() == 1) {
            painter.setClipRect(m_blocks.front()->box, Qt::IntersectClip);
        } else {
            QPainterPath boxes;
            for (const LabelItem* b : m_blocks)
                boxes.addRect(b->box);
            painter.setClipPath(boxes, Qt::IntersectClip);
        }
        GlyphBatch glyphs;
        for (const LabelItem* b : m_blocks)
            glyphs.add(b->glyphs, b->ink);
        glyphs.flush(painter);
        painter.restore();
        m_blocks.clear();
    }

private:
    // Whether a block may join the waiting ones: no box overlaps another, and no glyph of one
    // can reach into another's box, so the clip of all the boxes cuts each as its own would.
    bool fits(const LabelItem& item) const
    {
        return std::none_of(m_blocks.begin(), m_blocks.end(), [&](const LabelItem* b) {
            return b->box.intersects(item.box) || b->ink.intersects(item.box) || item.ink.intersects(b->box);
        });
    }

    bool m_together;
    std::vector<const LabelItem*> m_blocks;
};

const QBrush& brushOf(Qt::GlobalColor color)
{
    static const QBrush black(Qt::black), white(Qt::white);
    return color == Qt::black ? black : white;
}

// Fills a rectangle: the painter holds no pen, and a brush of that colour.
void fill(QPainter& painter, const QRectF& rect, Qt::GlobalColor color)
{
    painter.setBrush(brushOf(color));
    painter.drawRect(rect);
}

// A symbol's bars in one fill. A PDF writer gets them in whole modules, a rectangle each, which
// it writes as a few digits apiece; a raster device fills them as it always did, as one shape
// in layout px, since it rounds the edges of rectangles and of shapes each its own way.
//
// A PDF for a printer of known resolution gets each bar half a printer's dot narrower at
// either edge. The printer's driver turns the page into dots filling every dot a shape touches
// (Ghostscript's gstoraster does, as does poppler without antialiasing), which gave every bar a
// dot more and every space a dot less, and the print head's own gain then closes the spaces up;
// narrowed so, the bars come out their modules' width within a dot. A PDF to be looked at keeps
// its bars whole: an antialiasing reader then draws them as they are, and narrowed bars there
// lose a dot where their edges fall between dots.
void drawBars(QPainter& painter, const LabelItem& item, bool shapes, std::optional<int> printerDpi)
{
    if (shapes) {
        const double trimMm = printerDpi && *printerDpi > 0 ? units::kMmPerInch / *printerDpi / 2 : 0.0;
        const double trim = trimMm / (item.dotsPerModule * barcode::kDotMm); // in modules
        std::vector<QRectF> bars;
        bars.reserve(item.modules.size());
        for (const QRectF& m : item.modules)
            bars.emplace_back(m.left() + trim, m.top(), m.width() - 2 * trim, m.height());
        painter.setBrush(brushOf(Qt::black));
        painter.save();
        painter.translate(item.symbol.topLeft());
        painter.scale(item.modulePx(), item.symbol.height());
        painter.drawRects(bars.data(), int(bars.size()));
        painter.restore();
        return;
    }
    QPainterPath bars;
    for (const QRectF& bar : item.bars)
        bars.addRect(bar);
    painter.fillPath(bars, brushOf(Qt::black));
}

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
    painter.setPen(Qt::NoPen);
    const bool screen = options.mode == PageMode::Screen;
    if (screen) {
        // The blank label never moves with the shift.
        const QRectF band(QPointF(0, 0), QSizeF(LabelLayout::bandSize()));
        painter.fillRect(band, Qt::white);
        painter.drawImage(band, options.background ? *options.background : labelBackground());
    }

    GlyphBatch glyphs;
    const bool shapes = writesShapes(painter);
    ClippedBlocks blocks(shapes);
    // Before a white fill: whatever waits that could be under it.
    const auto clearUnder = [&](const QRectF& area) {
        glyphs.flushUnder(painter, area);
        blocks.flushUnder(painter, area);
    };
    for (const LabelItem& item : label.items) {
        switch (item.kind()) {
        case LabelKind::Rule:
            fill(painter, LabelItem::ruleOf(item.box), Qt::black);
            break;
        case LabelKind::Address: {
            if (screen) {
                clearUnder(item.box);
                drawMemoBox(painter, item.box);
            } else if (coversEarlierMarks(label, item, screen)) {
                clearUnder(item.box);
                fill(painter, item.box, Qt::white);
            }
            blocks.add(painter, item);
            break;
        }
        case LabelKind::Barcode:
            if (item.bars.empty())
                glyphs.add(item.glyphs, item.ink); // the text alone, or the column's name on screen
            break;
        default:
            if (!item.lines.empty()) {
                if (coversEarlierMarks(label, item, screen)) {
                    clearUnder(item.box);
                    fill(painter, item.box, Qt::white);
                }
                glyphs.add(item.glyphs, item.ink);
            }
            break;
        }
    }
    // The bars of each symbol last, over its cleared quiet zone, all in one fill.
    for (const LabelItem& item : label.items) {
        if (item.bars.empty() || options.barsSetByCaller)
            continue;
        if (quietZoneCoversMarks(label, item, screen)) {
            clearUnder(item.quietZone);
            fill(painter, item.quietZone, Qt::white);
        }
        drawBars(painter, item, shapes, options.printerDpi);
    }
    glyphs.flush(painter);
    blocks.flush(painter);
    painter.restore();
}

} // namespace kelvaro
