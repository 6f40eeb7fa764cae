#include "labeldots.h"

#include "printing/labelpainter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kelvaro {

namespace {

double dotsPerMm(int dpi)
{
    // A 203-dpi head has 8 dots a millimetre (203.2 dpi); others their nominal resolution.
    return dpi == 203 ? 8.0 : dpi / 25.4;
}

// Dots a layout px (96 a inch).
double dotsPerPx(int dpi)
{
    return dotsPerMm(dpi) * 25.4 / 96.0;
}

int toDot(double px, double scale)
{
    return int(std::lround(px * scale));
}

// The symbol's bars at whole dots, over its quiet zone cleared to white.
void setBars(QImage& grey, const LabelItem& item, int dpi)
{
    const double scale = dotsPerPx(dpi);
    const double moduleDots = item.dotsPerModule * barcode::kDotMm * dotsPerMm(dpi);
    const int module = std::max(1, int(std::lround(moduleDots)));
    const int left = toDot(item.symbol.left(), scale);
    const int top = toDot(item.symbol.top(), scale);
    const int height = std::max(1, toDot(item.symbol.bottom(), scale) - top);
    QPainter painter(&grey);
    painter.setPen(Qt::NoPen);
    // What was painted of the bars before, and the quiet zone, become white; at 300 dpi the
    // rounded module can make the symbol a little wider than the one laid out.
    double symbolModules = 0;
    for (const QRectF& m : item.modules)
        symbolModules = std::max(symbolModules, m.right());
    QRect clear = QRect(QPoint(toDot(item.quietZone.left(), scale), toDot(item.quietZone.top(), scale)),
                        QPoint(toDot(item.quietZone.right(), scale) - 1, toDot(item.quietZone.bottom(), scale) - 1));
    clear |= QRect(left, top, int(std::lround(symbolModules)) * module, height);
    painter.fillRect(clear, Qt::white);
    for (const QRectF& m : item.modules) {
        const int x = left + int(std::lround(m.left())) * module;
        const int w = int(std::lround(m.width())) * module;
        const int y = top + int(std::lround(m.top() * height));
        const int h = int(std::lround(m.bottom() * height)) - int(std::lround(m.top() * height));
        painter.fillRect(QRect(x, y, w, h), Qt::black);
    }
}

} // namespace

QSize labelDotsSize(int dpi)
{
    const QSizeF mm = LabelLayout::paperSizeMm();
    const double per = dotsPerMm(dpi);
    return {int(mm.width() * per), int(mm.height() * per)};
}

QImage labelDots(const LabelLayout& label, int dpi)
{
    const QSize size = labelDotsSize(dpi);
    QImage grey(size, QImage::Format_Grayscale8);
    grey.fill(255);
    {
        QPainter painter(&grey);
        PaintOptions options;
        options.scale = dotsPerPx(dpi);
        paintLabel(painter, label, options);
    }
    for (const LabelItem& item : label.items)
        if (!item.modules.empty())
            setBars(grey, item, dpi);

    QImage dots(size, QImage::Format_Mono);
    dots.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const int width = size.width();
    for (int y = 0; y < size.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* out = dots.scanLine(y);
        const int bytes = (width + 7) / 8;
        for (int b = 0; b < bytes; ++b) {
            uchar byte = 0;
            const int end = std::min(8, width - b * 8);
            for (int bit = 0; bit < end; ++bit)
                byte |= uchar(in[b * 8 + bit] < 128) << (7 - bit);
            out[b] = byte;
        }
    }
    return dots;
}

} // namespace kelvaro
