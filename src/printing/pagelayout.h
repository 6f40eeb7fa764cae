#pragma once

#include "printstate.h"
#include "templates/waybilltemplate.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

class QPaintDevice;

namespace kelvaro {

// One laid-out line of text in page px (96 per inch, from the paper's top-left corner).
struct TextLine {
    QString text;
    QPointF origin; // left end of the baseline
    qreal width = 0;
    qreal ascent = 0;
    qreal descent = 0;

    QRectF box() const { return {origin.x(), origin.y() - ascent, width, ascent + descent}; }
    bool operator==(const TextLine&) const = default;
};

// A field as it comes out on a page: its rectangle after the shift, the value, and the
// lines the value breaks into. The screen memo shows these lines; the printed field gets
// the same lines (copy before print), painted in its printed font.
struct FieldLayout {
    int pair = 0;
    int number = 0;
    Side side = Side::Sender;
    QString column;
    bool large = false;
    QRect rect;
    QString value;
    QFont screenFont;
    QFont printFont;
    QColor color = Qt::black;
    std::vector<TextLine> lines;

    QStringList lineTexts() const;
};

struct BrandLayout {
    QRect rect; // 308 x 20 px at the window's position, after the shift
    QFont font;
    QColor color = Qt::black;
    TextLine line;
};

// One waybill page, laid out once and painted on any device.
struct PageLayout {
    const WaybillTemplate* waybill = nullptr; // the catalogue's template; outlives every layout
    QPoint shift;
    std::vector<FieldLayout> fields; // in field-number order
    BrandLayout brand;

    QSize bandSize() const { return waybill->bandSize(); }
    QSizeF paperSizeMm() const { return waybill->paperSizeMm(); }
    const FieldLayout* field(int number) const;
};

// Text is measured against this device: 96 dots per inch whatever the screen, so a layout
// made on any machine and for any output is the same.
QPaintDevice* layoutMetricsDevice();

// Breaks text into lines the way a field does: at the box's width (CJK anywhere, Latin at
// spaces where it can, a run with no break opportunity anywhere), keeping explicit line
// breaks, the first line at the top-left corner, and stopping at the first line that does
// not wholly fit the box's height. Metrics are those of a 96 px per inch device with
// hinting off, so the result is the same whatever the output device.
std::vector<TextLine> layoutText(const QString& text, const QFont& font, const QRectF& box);

// One line at a top-left corner, never broken or cut, as wide as its text. With `glyphs`, the
// line's glyphs shaped at their places are added to it, so a painter can draw them as they are.
TextLine layoutSingleLine(const QString& text, const QFont& font, QPointF topLeft, QList<QGlyphRun>* glyphs = nullptr);

// The fonts of a field: the memo's (always bold "宋体" at the field's size, or the user's
// font) and the printed one (the field's printed weight). The user's font never reaches a
// large destination city.
QFont fieldScreenFont(const PrintField& field, const PrintState& state);
QFont fieldPrintFont(const PrintField& field, const PrintState& state);

// Whether a field's box shows at least one line of text in a font: a box lower than the
// font's line shows none, and prints blank.
bool holdsALine(const QFont& font, const QRect& box);
// How many print fields of a template show no line in the window's fonts.
int fieldsHoldingNoLine(const WaybillTemplate& waybill, const PrintState& state);

// Lays out one waybill: every field of the template with its column of the sender or the
// recipient row, and the brand line; the window's shift moves all of them.
PageLayout layoutPage(const WaybillTemplate& waybill, const RowValues& sender, const RowValues& recipient,
                      const PrintState& state = {});

} // namespace kelvaro
