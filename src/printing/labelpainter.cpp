#include "labelpainter.h"

#include "labelbackground.h"

#include <QPainter>
#include <QPainterPath>

namespace kelvaro {

namespace {

// A thin rule: one layout pixel (0.26 mm), two dots of a thermal printer.
constexpr qreal kRuleWidthPx = 1.0;

void drawLines(QPainter& painter, const LabelItem& item)
{
    for (const QGlyphRun& run : item.glyphs)
        painter.drawGlyphRun(QPointF(0, 0), run);
}

} // namespace

namespace {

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

    for (const LabelItem& item : label.items) {
        switch (item.kind()) {
        case LabelKind::Rule: {
            const qreal y = item.box.center().y();
            painter.fillRect(QRectF(item.box.left(), y - kRuleWidthPx / 2, item.box.width(), kRuleWidthPx), Qt::black);
            break;
        }
        case LabelKind::Address:
            painter.save();
            if (screen)
                drawMemoBox(painter, item.box);
            else if (coversEarlierMarks(label, item, screen))
                painter.fillRect(item.box, Qt::white);
            painter.setClipRect(item.box, Qt::IntersectClip);
            drawLines(painter, item);
            painter.restore();
            break;
        case LabelKind::Barcode:
            if (item.bars.empty())
                drawLines(painter, item); // the column's name on screen before the first print
            break;
        default:
            if (!item.lines.empty()) {
                if (coversEarlierMarks(label, item, screen))
                    painter.fillRect(item.box, Qt::white);
                drawLines(painter, item);
            }
            break;
        }
    }
    // The bars of a symbol as one filled shape over its cleared quiet zone.
    for (const LabelItem& item : label.items) {
        if (item.bars.empty())
            continue;
        painter.fillRect(item.quietZone, Qt::white);
        QPainterPath bars;
        for (const QRectF& bar : item.bars)
            bars.addRect(bar);
        painter.fillPath(bars, Qt::black);
    }
    painter.restore();
}

} // namespace kelvaro
