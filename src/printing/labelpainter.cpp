#include "labelpainter.h"

#include "labelbackground.h"

#include <QPaintDevice>
#include <QPainter>

namespace kelvaro {

namespace {

// A thin rule: one layout pixel (0.26 mm), two dots of a thermal printer.
constexpr qreal kRuleWidthPx = 1.0;

void drawMemoBox(QPainter& painter, const QRectF& box)
{
    painter.fillRect(box, Qt::white);
    const QColor shadow(128, 128, 128), light(224, 224, 224);
    painter.fillRect(QRectF(box.left(), box.top(), box.width(), 1), shadow);
    painter.fillRect(QRectF(box.left(), box.top(), 1, box.height()), shadow);
    painter.fillRect(QRectF(box.left() + 1, box.bottom() - 1, box.width() - 1, 1), light);
    painter.fillRect(QRectF(box.right() - 1, box.top() + 1, 1, box.height() - 1), light);
}

void drawLines(QPainter& painter, const LabelItem& item)
{
    painter.setFont(item.font);
    painter.setPen(Qt::black);
    for (const TextLine& line : item.lines)
        painter.drawText(line.origin, line.text);
}

} // namespace

void paintLabel(QPainter& painter, const LabelLayout& label, const PaintOptions& options)
{
    painter.save();
    qreal scale = 1.0;
    if (options.scale)
        scale = *options.scale;
    else if (const QPaintDevice* device = painter.device())
        scale = device->logicalDpiX() / units::kPxPerInch;
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::TextAntialiasing);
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
            else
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
                painter.fillRect(item.box, Qt::white);
                drawLines(painter, item);
            }
            break;
        }
    }
    for (const LabelItem& item : label.items) {
        if (item.bars.empty())
            continue;
        painter.fillRect(item.quietZone, Qt::white);
        for (const QRectF& bar : item.bars)
            painter.fillRect(bar, Qt::black);
    }
    painter.restore();
}

} // namespace kelvaro
