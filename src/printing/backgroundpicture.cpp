/*
 * Paints the blank waybill form that sits behind the fields on screen. drawBackgroundPicture takes
 * the frame, title, service box, caption places and extra areas from layoutForm and draws in band
 * pixels through a scale to the picture's size. It then draws the field boxes, the captions, each
 * area by its kind, and the side strips. drawSideStrips runs last because it looks for room among
 * every field, caption and area already placed, and it skips a side whose strip would collide or
 * leave the frame.
 */
#include "backgroundpicture.h"

#include "fontmap.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kelvaro {

namespace {

// The form's Hei face at a pixel size, asked for without hinting.
QFont formFont(int pixelSize, bool bold = false)
{
    QFont font(fonts::hei());
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void drawVerticalText(QPainter& painter, const QRectF& strip, const QString& text, const QFont& font)
{
    painter.setFont(font);
    // Each character gets an equal slice of the strip's height: three characters in a 60 px strip
    // get 20 px cells, each centred.
    const qreal step = strip.height() / text.size();
    for (int i = 0; i < text.size(); ++i)
        painter.drawText(QRectF(strip.left(), strip.top() + i * step, strip.width(), step), Qt::AlignCenter, text.mid(i, 1));
}

bool isAddressPart(const PrintField& f)
{
    // Fields with one of these columns are left out of a side's address block, so these boxes
    // neither stretch nor move the strip.
    static const QStringList apart = {"城市", "签名", "内件品名", "数量", "备注", "年", "月", "日"};
    return !apart.contains(f.column);
}

// A narrow strip down the left of a side's address block with "寄件人" or "收件人", where the
// boxes, captions and areas around leave room for one.
void drawSideStrips(QPainter& painter, const WaybillTemplate& waybill, const FormLayout& form, const QColor& ink)
{
    // Everything already on the form, each padded by a few px, that a strip must not touch.
    std::vector<QRectF> taken;
    for (const PrintField& f : waybill.fields)
        taken.push_back(QRectF(f.rect).adjusted(-2, -2, 2, 2));
    for (const LabelPlacement& l : form.labels)
        taken.push_back(l.rect.adjusted(-3, -2, 3, 2));
    for (const FormArea& a : form.areas)
        taken.push_back(a.rect.adjusted(-3, -3, 3, 3));
    taken.push_back(QRectF(waybill.brandLine));
    taken.push_back(form.title);
    taken.push_back(form.service);
    for (Side side : {Side::Sender, Side::Recipient}) {
        QRectF block;
        // Starts beyond any band width so the first field's left edge replaces it.
        qreal leftmost = 1e9;
        for (const PrintField& f : waybill.fields) {
            if (f.side != side || !isAddressPart(f))
                continue;
            block = block.isNull() ? QRectF(f.rect) : block.united(QRectF(f.rect));
            leftmost = std::min<qreal>(leftmost, f.rect.left());
            // A caption placed before its field lies further left than the box, so the strip goes
            // left of the caption too.
            for (const LabelPlacement& l : form.labels)
                if (l.fieldNumber == f.number)
                    leftmost = std::min(leftmost, l.rect.left());
        }
        // A block under 60 px tall gets no strip on that side.
        if (block.height() < 60)
            continue;
        // 16 px wide, ending 6 px left of the leftmost box or caption: with leftmost at 100 it
        // spans x 78 to 94, as tall as the block.
        const QRectF strip(leftmost - 22, block.top(), 16, block.height());
        // The strip must lie 4 px or more inside the frame and touch nothing taken, or that side
        // is skipped.
        if (!form.frame.adjusted(4, 4, -4, -4).contains(strip) ||
            std::any_of(taken.begin(), taken.end(), [&](const QRectF& t) { return t.intersects(strip); }))
            continue;
        // Taken, so the recipient's strip cannot overlap the sender's.
        taken.push_back(strip);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawRoundedRect(strip, 3, 3);
        painter.setPen(Qt::white);
        // The characters share the strip less 4 px at each end.
        drawVerticalText(painter, strip.adjusted(0, 4, 0, -4),
                         side == Side::Sender ? QStringLiteral("寄件人") : QStringLiteral("收件人"), formFont(12, true));
    }
}

// A barcode-like band: the place where the courier's own number is printed and scanned.
void drawWaybillNumber(QPainter& painter, const FormArea& area, const QColor& ink, int seed)
{
    painter.setPen(QPen(ink, 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(area.rect, 3, 3);
    painter.setFont(formFont(10, true));
    const QRectF caption(area.rect.left() + 6, area.rect.top() + 2, area.rect.width() - 12, 13);
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter, area.title);
    // Bars sit under the 13 px caption, 10 px in from each side, 32 px shorter than the area,
    // leaving the bottom for the number line.
    const QRectF bars(area.rect.left() + 10, caption.bottom() + 2, area.rect.width() - 20, area.rect.height() - 32);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 40));
    // A linear congruential state seeded from the waybill number, so the same number always draws
    // the same bars.
    quint32 state = 2166136261u ^ quint32(seed);
    for (qreal x = bars.left(); x < bars.right() - 3;) {
        state = state * 1664525u + 1013904223u;
        // The top bits give a bar 1 to 3 px wide and then a gap of 1 to 3 px; bars stop 3 px short
        // of the band's right edge.
        const qreal w = 1 + (state >> 28) % 3;
        painter.drawRect(QRectF(x, bars.top(), w, bars.height()));
        x += w + 1 + (state >> 24) % 3;
    }
    painter.setPen(ink);
    painter.setFont(formFont(10));
    painter.drawText(QRectF(area.rect.left(), bars.bottom() + 1, area.rect.width(), 13), Qt::AlignCenter,
                     QStringLiteral("№ ____ ____ ____"));
}

// Weight and charges: a row of boxes headed by their captions.
void drawCharges(QPainter& painter, const FormArea& area, const QColor& ink)
{
    painter.setPen(QPen(ink, 1));
    painter.setBrush(Qt::white);
    painter.drawRect(area.rect);
    // Equal columns: a 320 px area with four captions gives 80 px each.
    const qreal cell = area.rect.width() / area.cells.size();
    painter.setFont(formFont(10));
    for (int i = 0; i < area.cells.size(); ++i) {
        const QRectF box(area.rect.left() + i * cell, area.rect.top(), cell, area.rect.height());
        if (i > 0)
            painter.drawLine(box.topLeft(), box.bottomLeft());
        painter.drawText(QRectF(box.left(), box.top() + 2, box.width(), 13), Qt::AlignCenter, area.cells[i]);
    }
    // A rule 16 px down separates the captions from the space for values.
    painter.drawLine(QPointF(area.rect.left(), area.rect.top() + 16), QPointF(area.rect.right(), area.rect.top() + 16));
}

// The recipient's signature and the terms, in small print with lines to write on.
void drawTerms(QPainter& painter, const FormArea& area, const QColor& ink)
{
    painter.setPen(QPen(ink, 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(area.rect, 3, 3);
    const QRectF head(area.rect.left(), area.rect.top(), area.rect.width(), 14);
    // The head band is the ink at alpha 40, a light tint of the courier's colour.
    painter.fillRect(head.adjusted(1, 1, -1, 0), QColor(ink.red(), ink.green(), ink.blue(), 40));
    painter.setFont(formFont(10, true));
    painter.drawText(head.adjusted(6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, area.title);
    painter.setFont(formFont(10));
    qreal y = head.bottom() + 2;
    for (const QString& line : area.cells) {
        const QRectF row(area.rect.left() + 6, y, area.rect.width() - 12, 13);
        painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, line);
        // A line ending in a full-width colon gets a writing line from 62 px in to the right edge.
        if (line.endsWith(QStringLiteral("：")))
            painter.drawLine(QPointF(row.left() + 62, row.bottom() - 1), QPointF(row.right(), row.bottom() - 1));
        // Rows are 14 px apart, one per text.
        y += 14;
    }
}

} // namespace

QImage drawBackgroundPicture(const WaybillTemplate& waybill)
{
    const QSize band = waybill.bandSize();
    const FormLayout form = layoutForm(waybill);
    QImage image(waybill.pictureSize, QImage::Format_RGB32);
    image.fill(QColor(252, 251, 246)); // the faint tint of carbon-copy paper
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Drawn in band px; the picture is stretched back into the band on screen.
    painter.scale(qreal(image.width()) / band.width(), qreal(image.height()) / band.height());

    const QColor ink = courierColor(waybill);
    // Field boxes use the ink at alpha 170 so they read lighter than the frame and text.
    QColor boxInk = ink;
    boxInk.setAlpha(170);

    painter.setPen(QPen(ink, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(form.frame, 6, 6);

    // The header: the courier's name, and the service in a box of the courier's colour.
    painter.setFont(formFont(20, true));
    painter.setPen(ink);
    painter.drawText(form.title, Qt::AlignLeft | Qt::AlignVCenter, courierTitle(waybill));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawRoundedRect(form.service, 4, 4);
    painter.setPen(Qt::white);
    painter.setFont(formFont(14, true));
    painter.drawText(form.service, Qt::AlignCenter, serviceName(waybill));

    for (const PrintField& f : waybill.fields) {
        const QRectF box = QRectF(f.rect).adjusted(0.5, 0.5, -0.5, -0.5);
        // Large fields get a 2 px outline and a faint ink fill; the others a 1 px outline on
        // white.
        painter.setPen(QPen(boxInk, f.large ? 2.0 : 1.0));
        painter.setBrush(f.large ? QColor(ink.red(), ink.green(), ink.blue(), 18) : QColor(Qt::white));
        painter.drawRect(box);
    }

    painter.setPen(ink);
    for (const LabelPlacement& l : form.labels) {
        const PrintField* f = waybill.field(l.fieldNumber);
        // Captions of large fields are bold; a caption whose field is not found is plain.
        painter.setFont(formFont(l.pixelSize, f && f->large));
        painter.drawText(l.rect, Qt::AlignCenter, l.text);
    }
    for (const FormArea& area : form.areas) {
        switch (area.kind) {
        // The waybill number seeds the bars, so each template keeps its own pattern.
        case FormArea::Kind::WaybillNumber: drawWaybillNumber(painter, area, ink, waybill.number); break;
        case FormArea::Kind::Charges: drawCharges(painter, area, ink); break;
        case FormArea::Kind::Terms: drawTerms(painter, area, ink); break;
        }
    }
    drawSideStrips(painter, waybill, form, ink);
    // Ends painting before the image is returned, so no painter is still active on it.
    painter.end();
    return image;
}

} // namespace kelvaro
