#include "pagelayout.h"

#include "brand.h"
#include "fontmap.h"

#include <QImage>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace kelvaro {

QPaintDevice* layoutMetricsDevice()
{
    static QImage device = [] {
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

TextLine toTextLine(const QString& paragraph, const QTextLine& line, QPointF topLeft)
{
    TextLine out;
    out.text = paragraph.mid(line.textStart(), line.textLength());
    out.ascent = line.ascent();
    out.descent = line.descent();
    out.origin = QPointF(topLeft.x() + line.x(), topLeft.y() + line.y() + line.ascent());
    out.width = line.naturalTextWidth();
    return out;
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
    if (text.isEmpty())
        return lines;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList paragraphs = text.split(lineBreak);
    // A final line break ends the last line; it does not open an empty one.
    if (paragraphs.size() > 1 && paragraphs.last().isEmpty())
        paragraphs.removeLast();

    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal y = 0;
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font, layoutMetricsDevice());
        layout.setTextOption(option);
        layout.beginLayout();
        bool full = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(box.width());
            line.setPosition(QPointF(0, y));
            if (y + line.height() > box.height()) {
                full = true;
                break;
            }
            y += line.height();
        }
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (line.y() + line.height() > box.height())
                break;
            lines.push_back(toTextLine(paragraph, line, box.topLeft()));
        }
        if (full)
            break;
    }
    return lines;
}

TextLine layoutSingleLine(const QString& text, const QFont& font, QPointF topLeft, QList<QGlyphRun>* glyphs)
{
    QTextLayout layout(text, font, layoutMetricsDevice());
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    if (glyphs) {
        for (QGlyphRun run : layout.glyphRuns()) {
            QList<QPointF> positions = run.positions();
            for (QPointF& p : positions)
                p += topLeft;
            run.setPositions(positions);
            glyphs->push_back(run);
        }
    }
    return toTextLine(text, line, topLeft);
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
