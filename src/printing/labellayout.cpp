#include "labellayout.h"

#include "barcode.h"
#include "brand.h"
#include "fontmap.h"
#include "shapedtext.h"

#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace kelvaro {

namespace {

QRectF pxFromMm(const QRectF& mm)
{
    return {units::pxFromMm(mm.x()), units::pxFromMm(mm.y()), units::pxFromMm(mm.width()), units::pxFromMm(mm.height())};
}

// A font in whole layout pixels, as the label's 96 px per inch design measured it
// (10 pt is 13 px): the same on every device once the painter is scaled.
QFont labelFont(const QString& family, qreal pointSize, bool bold)
{
    QFont font(family);
    font.setPixelSize(std::max(1, int(std::lround(pointSize * units::kPxPerInch / 72.0))));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Where a label's texts are shaped: the job's cache, under the number of the item's font.
struct Shaper {
    ShapedTextCache* cache;
    int fontKey;

    // How far a line set at the top of the box can be raised for its marks to end at the box's
    // bottom without their top leaving the box.
    qreal raiseIntoBox(const QString& text, const LabelItem& item) const
    {
        // The outlines themselves, not the faces' bounding boxes the ink allows for, grown by
        // the half stroke a synthetic bold adds on each side.
        QRectF marks;
        for (const QGlyphRun& run : cache->line(fontKey, item.font, text).glyphs) {
            const QRawFont face = run.rawFont();
            const qreal bold = fonts::synthesizesBold(face) ? face.lineThickness() / 4 : 0.0;
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < indexes.size(); ++i)
                marks |= face.pathForGlyph(indexes[i]).boundingRect().translated(positions[i]).adjusted(-bold, -bold, bold, bold);
        }
        if (marks.isEmpty())
            return 0.0;
        return std::clamp(marks.bottom() - item.box.height(), 0.0, std::max(0.0, marks.top()));
    }

    // One line at the top-left corner, its glyphs and their reach added to the item's.
    TextLine line(const QString& text, QPointF topLeft, LabelItem& item) const
    {
        const ShapedLine& shaped = cache->line(fontKey, item.font, text);
        placeGlyphs(shaped, topLeft, &item.glyphs);
        item.ink |= shaped.ink.translated(topLeft);
        return placeLine(shaped, topLeft);
    }

    // An address block: the memo's lines (see layoutText), each shaped at its place so that
    // painting draws glyphs without shaping them again.
    void block(LabelItem& item) const
    {
        for (const ShapedLine& line : cache->block(fontKey, item.font, item.value, item.box.size()))
            item.lines.push_back(placeLine(line, item.box.topLeft()));
        for (const TextLine& line : item.lines)
            this->line(line.text, line.origin - QPointF(0, line.ascent), item);
    }
};

void layOutText(LabelItem& item, const Shaper& shaper, bool keepAboveBox = false)
{
    if (item.value.isEmpty())
        return;
    // A data text keeps to one line: a line break inside the value prints as a blank.
    QString text = item.value;
    text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // A large face's marks can reach below its box: above a barcode (the city's), into the
    // bars' quiet zone. Such a line is raised until they end at the box's bottom.
    const QPointF topLeft = item.box.topLeft() - QPointF(0, keepAboveBox ? shaper.raiseIntoBox(text, item) : 0.0);
    item.lines.push_back(shaper.line(text, topLeft, item));
    item.box.setWidth(std::max(item.box.width(), item.lines.back().width));
}

// The symbol centred on the box (unshifted, so a shift never changes whether it prints),
// its left edge on the printer's dot grid.
void layOutBarcode(LabelItem& item, const std::optional<barcode::Code128>& code, const QRectF& unshiftedMm, QPoint shift)
{
    if (!code)
        return;
    int perModule = int(std::floor(unshiftedMm.width() / (code->modules * barcode::kDotMm)));
    if (perModule < barcode::kMinDotsPerModule) {
        perModule = barcode::kMinDotsPerModule;
        const double half = (code->modules + 2 * barcode::kQuietZoneModules) * perModule * barcode::kDotMm / 2;
        const double centre = unshiftedMm.center().x();
        if (centre - half < 0 || centre + half > ThermalLabel::kPaperWidthMm)
            return; // more than the label can hold: the text alone
    }
    item.dotsPerModule = perModule;
    const double moduleMm = perModule * barcode::kDotMm;
    const double widthMm = code->modules * moduleMm;
    const double shiftXmm = units::mmFromPx(shift.x());
    const double leftMm = std::round((unshiftedMm.center().x() + shiftXmm - widthMm / 2) / barcode::kDotMm) * barcode::kDotMm;
    const double modulePx = item.modulePx();
    const double left = units::pxFromMm(leftMm);
    const QRectF& box = item.box;
    item.symbol = QRectF(left, box.top(), code->modules * modulePx, box.height());
    const double quiet = barcode::kQuietZoneModules * modulePx;
    item.quietZone = item.symbol.adjusted(-quiet, 0, quiet, 0);
    item.ink = item.symbol;
    item.bars.reserve(code->bars.size());
    item.modules.reserve(code->bars.size());
    for (const barcode::Code128::Bar& bar : code->bars) {
        item.bars.emplace_back(left + bar.start * modulePx, box.top(), bar.width * modulePx, box.height());
        item.modules.emplace_back(bar.start, 0, bar.width, 1);
    }
}

QString placeholderOr(const LabelComponent& c, const RowValues& row, bool columnNames)
{
    return columnNames ? c.column : row.value(c.column);
}

} // namespace

QSize LabelLayout::bandSize()
{
    return {units::wholePxFromMm(ThermalLabel::kPaperWidthMm), units::wholePxFromMm(ThermalLabel::kBandLengthMm)};
}

const LabelItem* LabelLayout::item(const QString& name) const
{
    for (const LabelItem& i : items)
        if (i.component->name == name)
            return &i;
    return nullptr;
}

namespace {

bool readsRecipient(const LabelComponent& c)
{
    return (c.kind == LabelKind::Data || c.kind == LabelKind::Address || c.kind == LabelKind::Barcode) &&
           c.side == Side::Recipient;
}

// The fonts of a label's components, made once for a job: a QFont made afresh looks its
// face up again on first use.
struct LabelFonts {
    std::vector<QFont> fonts;       // distinct
    std::vector<int> ofComponent;   // index into fonts, -1 for none
    int columnName = 0;             // a barcode's column name before the first print
    // Per component: a text of a column some barcode encodes, printed as the bars hold it.
    std::vector<bool> showsBarcodeData;
    // Per component: a text whose box ends where a barcode's begins.
    std::vector<bool> standsOnBarcode;

    explicit LabelFonts(const ThermalLabel& label)
    {
        for (const LabelComponent& c : label.components)
            standsOnBarcode.push_back(c.kind != LabelKind::Barcode &&
                                      std::any_of(label.components.begin(), label.components.end(), [&c](const LabelComponent& b) {
                                          return b.kind == LabelKind::Barcode && qAbs(b.boxMm.top() - c.boxMm.bottom()) < 0.5 &&
                                                 b.boxMm.left() < c.boxMm.right() && c.boxMm.left() < b.boxMm.right();
                                      }));
        for (const LabelComponent& c : label.components)
            showsBarcodeData.push_back(c.kind == LabelKind::Data &&
                                       std::any_of(label.components.begin(), label.components.end(), [&c](const LabelComponent& b) {
                                           return b.kind == LabelKind::Barcode && b.column == c.column;
                                       }));
        std::vector<std::tuple<QString, qreal, bool>> keys;
        const auto add = [&](const QString& family, qreal points, bool bold) {
            const auto key = std::make_tuple(family, points, bold);
            const auto it = std::find(keys.begin(), keys.end(), key);
            if (it != keys.end())
                return int(it - keys.begin());
            keys.push_back(key);
            fonts.push_back(labelFont(family, points, bold));
            return int(fonts.size()) - 1;
        };
        for (const LabelComponent& c : label.components)
            ofComponent.push_back(c.fontFamily.isEmpty() ? -1 : add(c.fontFamily, c.pointSize, c.bold));
        columnName = add(fonts::song(), 11, false);
    }
};

// The symbol of the text last encoded: a label prints its waybill number twice.
struct LastSymbol {
    bool encoded = false;
    QString text;
    std::optional<barcode::Code128> code;

    const std::optional<barcode::Code128>& of(const QString& value)
    {
        if (!encoded || value != text) {
            encoded = true;
            text = value;
            code = barcode::encodeCode128(value);
        }
        return code;
    }
};

// The font a component's item is laid out in: its own, the column name's (a barcode before the
// first print), or none.
int fontKeyOf(size_t index, const LabelComponent& c, const LabelFonts& fonts, const LabelState& state)
{
    return c.kind == LabelKind::Barcode && state.columnNames ? fonts.columnName : fonts.ofComponent[index];
}

LabelItem layOutItem(size_t index, const LabelComponent& c, const LabelFonts& fonts, ShapedTextCache& cache,
                     LastSymbol& symbols, const RowValues& row, const LabelState& state)
{
    LabelItem item;
    item.component = &c;
    item.box = pxFromMm(c.boxMm).translated(state.shift);
    const int fontKey = fontKeyOf(index, c, fonts, state);
    if (fontKey >= 0)
        item.font = fonts.fonts[size_t(fontKey)];
    const Shaper shaper{&cache, fontKey};
    switch (c.kind) {
    case LabelKind::Brand:
        item.value = brand::lineText();
        layOutText(item, shaper);
        break;
    case LabelKind::Text:
        item.value = c.caption;
        layOutText(item, shaper);
        break;
    case LabelKind::Date:
        item.value = state.date;
        layOutText(item, shaper);
        break;
    case LabelKind::Rule:
        item.ink = LabelItem::ruleOf(item.box);
        break;
    case LabelKind::Data:
        item.value = placeholderOr(c, row, state.columnNames);
        if (!state.columnNames && fonts.showsBarcodeData[index])
            item.value = barcode::scannedText(item.value);
        layOutText(item, shaper, fonts.standsOnBarcode[index]);
        break;
    case LabelKind::Address:
        // The screen memo breaks the lines; the printed block gets them as they are.
        item.value = row.value(c.column);
        shaper.block(item);
        break;
    case LabelKind::Barcode:
        if (state.columnNames) {
            // Not rendered yet: the column's name, in the font of the text beneath.
            item.value = c.column;
            layOutText(item, shaper);
            item.box = pxFromMm(c.boxMm).translated(state.shift);
        } else {
            item.value = barcode::scannedText(row.value(c.column));
            layOutBarcode(item, symbols.of(item.value), c.boxMm, state.shift);
        }
        break;
    }
    return item;
}

} // namespace

struct LabelLayouter::Job {
    explicit Job(const ThermalLabel& label) : fonts(label) {}
    LabelFonts fonts;
    ShapedTextCache cache;
    LastSymbol symbols;
};

LabelLayouter::LabelLayouter(const ThermalLabel& label, const RowValues& sender, const LabelState& state)
    : m_label(&label), m_state(state), m_job(std::make_unique<Job>(label))
{
    m_shared.shift = state.shift;
    m_shared.items.reserve(label.components.size());
    for (size_t i = 0; i < label.components.size(); ++i) {
        const LabelComponent& c = label.components[i];
        if (readsRecipient(c)) {
            LabelItem placeholder;
            placeholder.component = &c;
            m_shared.items.push_back(std::move(placeholder));
        } else {
            m_shared.items.push_back(layOutItem(i, c, m_job->fonts, m_job->cache, m_job->symbols, sender, state));
        }
    }
}

LabelLayouter::~LabelLayouter() = default;

std::vector<size_t> LabelLayouter::recipientComponents() const
{
    std::vector<size_t> indexes;
    for (size_t i = 0; i < m_label->components.size(); ++i)
        if (readsRecipient(m_label->components[i]))
            indexes.push_back(i);
    return indexes;
}

LabelItem LabelLayouter::item(size_t component, const RowValues& recipient)
{
    return layOutItem(component, m_label->components[component], m_job->fonts, m_job->cache, m_job->symbols, recipient,
                      m_state);
}

QFont LabelLayouter::font(size_t component) const
{
    const int key = fontKeyOf(component, m_label->components[component], m_job->fonts, m_state);
    return key >= 0 ? m_job->fonts.fonts[size_t(key)] : QFont();
}

std::vector<LabelItem> LabelLayouter::recipientItems(const RowValues& recipient)
{
    std::vector<LabelItem> items;
    for (size_t i : recipientComponents())
        items.push_back(item(i, recipient));
    return items;
}

LabelLayout LabelLayouter::withRecipient(std::vector<LabelItem> items) const
{
    LabelLayout page = m_shared;
    auto next = items.begin();
    for (LabelItem& item : page.items)
        if (readsRecipient(*item.component) && next != items.end())
            item = std::move(*next++);
    return page;
}

LabelLayout LabelLayouter::layout(const RowValues& recipient)
{
    return withRecipient(recipientItems(recipient));
}

LabelLayout layoutLabel(const ThermalLabel& label, const RowValues& sender, const RowValues& recipient,
                        const LabelState& state)
{
    return LabelLayouter(label, sender, state).layout(recipient);
}

} // namespace kelvaro
