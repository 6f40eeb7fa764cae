#include "labeldots.h"

#include "printing/labelpainter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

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

// Around an item's ink, rows read as well: what smoothing of its edges can reach.
constexpr int kMarginDots = 2;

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

LabelDots::LabelDots(int dpi)
    : m_dpi(dpi), m_grey(labelDotsSize(dpi), QImage::Format_RGB32), m_dots(labelDotsSize(dpi), QImage::Format_Mono)
{
    m_dots.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
}

const QImage& LabelDots::draw(const LabelLayout& label)
{
    // Only where some item can leave ink is the page cleared, painted on and read: whatever
    // lands elsewhere is never read, and is cleared before a later label reads it. Per row,
    // the span of dots between the first and the last such place.
    const double scale = dotsPerPx(m_dpi);
    const int height = m_grey.height();
    const int width = m_grey.width();
    std::vector<std::pair<int, int>> spans(size_t(height), {width, 0}); // [first, last)
    const auto mark = [&](const QRectF& r) {
        if (r.isEmpty())
            return;
        const int top = std::max(0, int(std::floor(r.top() * scale)) - kMarginDots);
        const int bottom = std::min(height, int(std::ceil(r.bottom() * scale)) + kMarginDots);
        const int left = std::max(0, int(std::floor(r.left() * scale)) - kMarginDots);
        const int right = std::min(width, int(std::ceil(r.right() * scale)) + kMarginDots);
        for (int y = top; y < bottom; ++y) {
            spans[size_t(y)].first = std::min(spans[size_t(y)].first, left);
            spans[size_t(y)].second = std::max(spans[size_t(y)].second, right);
        }
    };
    for (const LabelItem& item : label.items) {
        mark(item.ink);
        mark(item.quietZone);
        if (item.kind() == LabelKind::Rule)
            mark(LabelItem::ruleOf(item.box));
    }
    // Whole bytes of dots: a span starts and ends where a byte of the 1-bit row does.
    for (auto& [first, last] : spans) {
        if (first < last) {
            first = first / 8 * 8;
            last = std::min(width, (last + 7) / 8 * 8);
        }
    }
    for (int y = 0; y < height; ++y) {
        const auto [first, last] = spans[size_t(y)];
        if (first < last)
            std::fill_n(reinterpret_cast<quint32*>(m_grey.scanLine(y)) + first, last - first, 0xffffffffu);
    }
    {
        QPainter painter(&m_grey);
        PaintOptions options;
        options.scale = scale;
        options.barsSetByCaller = true;
        paintLabel(painter, label, options);
    }
    for (const LabelItem& item : label.items)
        if (!item.modules.empty())
            setBars(m_grey, item, m_dpi);

    // A dot is black where the page is darker than half grey (black on white: any channel
    // tells). Most of a label is white, eight dots at a time.
    std::memset(m_dots.bits(), 0, size_t(m_dots.sizeInBytes()));
    for (int y = 0; y < height; ++y) {
        const auto [first, last] = spans[size_t(y)];
        if (first >= last)
            continue;
        const quint32* in = reinterpret_cast<const quint32*>(m_grey.constScanLine(y));
        uchar* out = m_dots.scanLine(y);
        for (int b = first / 8; b * 8 < last; ++b) {
            const int count = std::min(8, width - b * 8);
            const quint32* eight = in + b * 8;
            quint32 all = 0xffffffffu;
            for (int bit = 0; bit < count; ++bit)
                all &= eight[bit];
            if ((all & 0x80u) != 0) // every one at least half white
                continue;
            uchar byte = 0;
            for (int bit = 0; bit < count; ++bit)
                byte |= uchar((eight[bit] & 0xffu) < 128) << (7 - bit);
            out[b] = byte;
        }
    }
    return m_dots;
}

QImage labelDots(const LabelLayout& label, int dpi)
{
    LabelDots dots(dpi);
    return dots.draw(label);
}

} // namespace kelvaro
