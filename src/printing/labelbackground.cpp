/*
 * Paints the on-screen backdrop of a thermal label once, into a white RGB image the size of the
 * layout band, and hands out that one image thereafter. The drawing places its marks by
 * millimetres converted to layout px, the same units as the band.
 */
#include "labelbackground.h"

#include "fontmap.h"
#include "labellayout.h"

#include <QPainter>
#include <QPainterPath>

namespace kelvaro {

namespace {

// Converts a rectangle given in millimetres on the paper into layout px, the units of the band
// image.
QRectF mm(double x, double y, double w, double h)
{
    return {units::pxFromMm(x), units::pxFromMm(y), units::pxFromMm(w), units::pxFromMm(h)};
}

// A generic courier mark: a dark disc with a white parcel and 快递 beside it.
void drawMark(QPainter& p, const QRectF& r)
{
    const QColor ink(196, 32, 40);
    // The disc is a square of the mark's height at its left; the caption fills the rest.
    const QRectF disc(r.topLeft(), QSizeF(r.height(), r.height()));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(disc);
    const QRectF parcel = disc.adjusted(disc.width() * 0.27, disc.height() * 0.3, -disc.width() * 0.27, -disc.height() * 0.3);
    p.setBrush(Qt::white);
    p.drawRect(parcel);
    p.setPen(QPen(ink, std::max(1.0, disc.width() * 0.05)));
    p.drawLine(QPointF(parcel.center().x(), parcel.top()), QPointF(parcel.center().x(), parcel.bottom()));
    QFont font(fonts::hei());
    font.setPixelSize(std::max(6, int(r.height() * 0.5)));
    font.setBold(true);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(disc.right() + r.height() * 0.15, r.top(), r.width() - disc.width(), r.height()),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("快递"));
}

QImage draw()
{
    const QSize size = LabelLayout::bandSize();
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor frame(150, 150, 150);
    p.setPen(QPen(frame, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(4, 4, -4, -4), 14, 14);
    drawMark(p, mm(1.8, 3.2, 12.4, 5.5));
    // The stub's smaller mark sits just below the tear line at 127 mm.
    drawMark(p, mm(2.2, 129.6, 4.0, 2.2));
    // The tear line between the main part and the stub.
    p.setPen(QPen(frame, 1, Qt::DashLine));
    p.drawLine(QPointF(4, units::pxFromMm(127.0)), QPointF(size.width() - 4, units::pxFromMm(127.0)));
    return image;
}

} // namespace

const QImage& labelBackground()
{
    // Drawn on the first call only; later calls return the same image.
    static const QImage image = draw();
    return image;
}

} // namespace kelvaro
