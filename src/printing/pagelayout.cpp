#include "pagelayout.h"

#include "brand.h"
#include "fontmap.h"
#include "shapedtext.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace kelvaro {

QPaintDevice* layoutMetricsDevice()
{
    // One per thread: texts are laid out on a second thread while a batch prints.
    thread_local QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = static_cast<int>(std::lround(units::kPxPerInch / units::kMmPerInch * 1000.0));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

namespace {


// Fonts are held in pixels: a point size would be converted with each device's own
// resolution and no longer match the 96 px per inch layout once the painter is scaled.
QFont inLayoutPixels(QFont font)
{
    if (font.pixelSize() <= 0) {
        const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : 9.0;
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * units::kPxPerInch / 72.0))));
    }
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont catalogueFont(int pixelSize, bool bold)
{
    QFont font(fonts::song());
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return inLayoutPixels(font);
}

} // namespace

QStringList FieldLayout::lineTexts() const
{
    QStringList texts;
    for (const TextLine& line : lines)
        texts << line.text;
    return texts;
}

const FieldLayout* PageLayout::field(int number) const
{
    if (number < 1 || number > static_cast<int>(fields.size()))
        return nullptr;
    return &fields[static_cast<size_t>(number - 1)];
}

std::vector<TextLine> layoutText(const QString& text, const QFont& font, const QRectF& box)
{
    std::vector<TextLine> lines;
    for (const ShapedLine& line : breakLines(text, font, box.size()))
        lines.push_back(placeLine(line, box.topLeft()));
    return lines;
}

TextLine layoutSingleLine(const QString& text, const QFont& font, QPointF topLeft, QList<QGlyphRun>* glyphs)
{
    const ShapedLine line = shapeLine(text, font, glyphs != nullptr);
    if (glyphs)
        placeGlyphs(line, topLeft, glyphs);
    return placeLine(line, topLeft);
}

QFont fieldScreenFont(const PrintField& field, const PrintState& state)
{
    if (state.fontOverride && !field.large)
        return inLayoutPixels(state.fontOverride->font);
    return catalogueFont(field.fontPixelSize, true);
}

QFont fieldPrintFont(const PrintField& field, const PrintState& state)
{
    if (state.fontOverride && !field.large)
        return inLayoutPixels(state.fontOverride->font);
    return catalogueFont(field.fontPixelSize, field.printBold);
}

bool holdsALine(const QFont& font, const QRect& box)
{
    // Chinese and Latin both: the line is as tall as the taller of the faces that draw them.
    return !layoutText(QStringLiteral("国A"), font, QRectF(QPointF(0, 0), QSizeF(box.size()))).empty();
}

int fieldsHoldingNoLine(const WaybillTemplate& waybill, const PrintState& state)
{
    return static_cast<int>(std::count_if(waybill.fields.begin(), waybill.fields.end(), [&](const PrintField& f) {
        return !holdsALine(fieldScreenFont(f, state), f.rect);
    }));
}

PageLayout layoutPage(const WaybillTemplate& waybill, const RowValues& sender, const RowValues& recipient,
                      const PrintState& state)
{
    PageLayout page;
    page.waybill = &waybill;
    page.shift = state.shift;
    page.fields.reserve(waybill.fields.size());
    for (const PrintField& f : waybill.fields) {
        FieldLayout out;
        out.pair = f.pair;
        out.number = f.number;
        out.side = f.side;
        out.column = f.column;
        out.large = f.large;
        out.rect = f.rect.translated(state.shift);
        out.value = (f.side == Side::Sender ? sender : recipient).value(f.column);
        out.screenFont = fieldScreenFont(f, state);
        out.printFont = fieldPrintFont(f, state);
        out.color = state.fontOverride && !f.large ? state.fontOverride->color : QColor(Qt::black);
        // The memo breaks the lines; the printed field receives them as they are.
        out.lines = layoutText(out.value, out.screenFont, out.rect);
        page.fields.push_back(std::move(out));
    }

    page.brand.rect = waybill.brandLine.translated(state.shift);
    page.brand.font = inLayoutPixels(brand::lineFont());
    page.brand.color = brand::lineColor();
    // One line of its own width: the brand line is never broken or cut.
    page.brand.line = layoutSingleLine(brand::lineText(), page.brand.font, page.brand.rect.topLeft());
    return page;
}

} // namespace kelvaro
