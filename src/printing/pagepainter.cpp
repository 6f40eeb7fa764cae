/*
 * Paints a laid-out page onto any QPainter. deviceScale turns layout px into device units, and
 * paintPage applies that scale once. In screen mode paintPage then lays the background and sunken
 * memo boxes, draws each field's ready-made lines clipped to its rectangle, and draws the brand
 * line last. Lines are never broken again here.
 */
#include "pagepainter.h"

#include "backgroundpicture.h"
#include "glyphrundevice.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

namespace kelvaro {

qreal deviceScale(const QPainter& painter, const PaintOptions& options)
{
    if (options.scale)
        return *options.scale;
    const QPaintDevice* device = painter.device();
    // A 300 dpi device gives 300 / 96 = 3.125; with no device the scale is 1.
    return device ? device->logicalDpiX() / units::kPxPerInch : 1.0;
}

bool writesShapes(const QPainter& painter)
{
    const QPaintEngine* engine = painter.paintEngine();
    // A painter on the program's own glyph-run device counts as well as Qt's PDF engine.
    return (engine && engine->type() == QPaintEngine::Pdf) || GlyphRunDevice::of(painter);
}

void drawMemoBox(QPainter& painter, const QRectF& box)
{
    painter.fillRect(box, Qt::white);
    const QColor shadow(128, 128, 128), light(224, 224, 224);
    painter.fillRect(QRectF(box.left(), box.top(), box.width(), 1), shadow);
    painter.fillRect(QRectF(box.left(), box.top(), 1, box.height()), shadow);
    // Bottom and right edges start one px in, so the shadow's corner pixel stays dark.
    painter.fillRect(QRectF(box.left() + 1, box.bottom() - 1, box.width() - 1, 1), light);
    painter.fillRect(QRectF(box.right() - 1, box.top() + 1, 1, box.height() - 1), light);
}

namespace {

void drawLines(QPainter& painter, const std::vector<TextLine>& lines, const QFont& font, const QColor& color)
{
    painter.setFont(font);
    painter.setPen(color);
    for (const TextLine& line : lines)
        painter.drawText(line.origin, line.text);
}

} // namespace

void paintPage(QPainter& painter, const PageLayout& page, const PaintOptions& options)
{
    // The save here and the restore at the end keep the scale and hints from leaking to the
    // caller.
    painter.save();
    const qreal scale = deviceScale(painter, options);
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const bool screen = options.mode == PageMode::Screen;

    if (screen) {
        // The picture never moves with the shift: it is the form the fields are aligned to.
        const QRectF band(QPointF(0, 0), QSizeF(page.bandSize()));
        painter.fillRect(band, Qt::white);
        if (options.background)
            painter.drawImage(band, *options.background);
        else
            painter.drawImage(band, drawBackgroundPicture(*page.waybill));
    }

    for (const FieldLayout& field : page.fields) {
        painter.save();
        if (screen)
            drawMemoBox(painter, QRectF(field.rect));
        // IntersectClip keeps any clip the caller set, and the restore drops this field's clip
        // before the next one.
        painter.setClipRect(QRectF(field.rect), Qt::IntersectClip);
        drawLines(painter, field.lines, screen ? field.screenFont : field.printFont, field.color);
        painter.restore();
    }

    // The brand line is drawn after the fields' state is restored, so no field's clip cuts it.
    drawLines(painter, {page.brand.line}, page.brand.font, page.brand.color);
    painter.restore();
}

} // namespace kelvaro
