/*
 * Paints the program's pictures with QPainter instead of loading image files: toolbar and window
 * icons, the main window banner, the page backgrounds and two banner buttons. Each icon is a draw
 * function working in units of a 48-unit grid (the program icon a 256-unit grid taken from an SVG
 * resource), and drawnIcon scales the painter so the same paths fill a pixmap of any size. icon()
 * prefers a freedesktop theme icon of matching meaning, otherwise draws pixmaps, and caches the
 * result per Icon value for the run. Shared helpers build the shapes that several icons reuse.
 */
#include "artwork.h"

#include <QCoreApplication>
#include <QFont>
#include <QHash>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <functional>
#include <iterator>

namespace kelvaro::artwork {
namespace {

// Palette.
const QColor kBlue(0x1f, 0x5f, 0xa8);
const QColor kBlueDark(0x15, 0x44, 0x7c);
const QColor kBlueLight(0x4a, 0x86, 0xcc);
const QColor kBlueSoft(0xd9, 0xe6, 0xf6);
const QColor kOrange(0xf0, 0x8c, 0x1a);
const QColor kOrangeDark(0xc9, 0x6c, 0x08);
const QColor kGreen(0x1d, 0x7a, 0x45);
const QColor kInk(0x3a, 0x46, 0x56);
const QColor kRule(0xb6, 0xc0, 0xcc);
const QColor kPaper(Qt::white);
const QColor kGrey(0xe6, 0xeb, 0xf1);

// Most icons are drawn on a 48 x 48 grid and scaled; the program icon is the SVG
// resources/kelvaro.svg, on its 256 x 256 grid.
constexpr qreal kGrid = 48.0;
// Must match the SVG's box: parcel renders into 256 x 256 units, and drawnIcon and banner scale by
// size / kAppGrid to fit it.
constexpr qreal kAppGrid = 256.0;

// Round caps and joins for the outline and ruling strokes used throughout the icons.
QPen roundPen(const QColor& colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Fills `path` and first lays a white rim of `rim` units around it, which keeps a
// shape that overlaps another one readable at small sizes.
void fillWithRim(QPainter& p, const QPainterPath& path, const QColor& fill, qreal rim = 2.0)
{
    // The pen straddles the outline, so a width of 2 * rim puts rim units of white outside the
    // shape; the fill then covers the inner half. With rim 2 the pen is 4 wide and 2 units of
    // white show around the shape.
    p.setPen(roundPen(Qt::white, 2 * rim));
    p.setBrush(Qt::white);
    p.drawPath(path);
    // No pen on the second pass, so only the fill lands over the white and the rim stays outside
    // the shape.
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
}

// A bold arrow whose point is at `to`.
QPainterPath arrowPath(QPointF from, QPointF to, qreal shaft, qreal head)
{
    // The arrow is built lying along +x from the origin, its length taken from the two points,
    // then turned and moved into place.
    const QLineF line(from, to);
    const qreal length = line.length();
    QPainterPath path;
    // The shaft runs from 0 to length - head and the head's flanks reach 0.62 * head either side.
    // For the sender arrow (length 22, shaft 7, head 13) the shaft spans x 0 to 9 at ±3.5 and the
    // head reaches ±8.06.
    path.moveTo(0, -shaft / 2);
    path.lineTo(length - head, -shaft / 2);
    path.lineTo(length - head, -head * 0.62);
    path.lineTo(length, 0);
    path.lineTo(length - head, head * 0.62);
    path.lineTo(length - head, shaft / 2);
    path.lineTo(0, shaft / 2);
    path.closeSubpath();
    QTransform placement;
    placement.translate(from.x(), from.y());
    // QLineF::angle counts anticlockwise, while rotate turns clockwise on y-down axes, hence the
    // minus. The rotation applies to the path before the translation, so it turns about the tail,
    // which then moves to from.
    placement.rotate(-line.angle());
    return placement.map(path);
}

// A person seen from the front: round head and rounded shoulders.
void person(QPainter& p, QPointF head, qreal scale, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Head radius is 8 * scale; the shoulders are a 30 x 30 rounded square starting 11 * scale
    // below the head centre, leaving a 3-unit gap under the head.
    p.drawEllipse(head, 8 * scale, 8 * scale);
    const QRectF shoulders(head.x() - 15 * scale, head.y() + 11 * scale, 30 * scale, 30 * scale);
    QPainterPath body;
    body.addRoundedRect(shoulders, 14 * scale, 14 * scale);
    QPainterPath upper;
    // Clips the rounded square to its top 19 * scale units, with a 1-unit margin on the sides and
    // top so the clip never shaves the curves: rounded shoulders over a flat cut. At head (18,
    // 14), scale 1, the square spans y 25 to 55 and is cut at y 44.
    upper.addRect(shoulders.adjusted(-1, -1, 1, -shoulders.height() + 19 * scale));
    p.drawPath(body.intersected(upper));
}

// A page with a folded corner and `lines` lines of text.
void sheet(QPainter& p, const QRectF& r, int lines, const QColor& lineColour = kRule)
{
    // The folded corner is 30% of the shorter side, so it scales with the page.
    const qreal fold = std::min(r.width(), r.height()) * 0.3;
    QPainterPath page;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.setPen(roundPen(kInk, 1.6));
    p.setBrush(kPaper);
    p.drawPath(page);
    QPainterPath ear;
    ear.moveTo(r.right() - fold, r.top());
    ear.lineTo(r.right() - fold, r.top() + fold);
    ear.lineTo(r.right(), r.top() + fold);
    ear.closeSubpath();
    p.setBrush(kGrey);
    p.drawPath(ear);
    p.setPen(roundPen(lineColour, 2.2));
    // Lines are spread evenly over the height below the fold less 4 units; max(lines, 1) keeps the
    // division defined when lines is 0, and the loop then draws nothing. For the preview's 28 x 37
    // sheet with 4 lines: fold 8.4, step (37 - 8.4 - 4) / 4 = 6.15, first line at y 3 + 8.4 + 3 =
    // 14.4.
    const qreal step = (r.height() - fold - 4) / std::max(lines, 1);
    for (int i = 0; i < lines; ++i) {
        const qreal y = r.top() + fold + 3 + i * step;
        // The last line stops just past the centre, like a paragraph's short final line.
        const qreal right = (i == lines - 1) ? r.center().x() + 2 : r.right() - 4;
        p.drawLine(QPointF(r.left() + 4, y), QPointF(right, y));
    }
}

// A worksheet: coloured header row and a grid of cells.
void worksheet(QPainter& p, const QRectF& r, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Once the white cell area is laid over it, this coloured rectangle shows as a 9-unit header
    // band on top and a 4-unit border elsewhere.
    p.drawRoundedRect(r, 3, 3);
    const QRectF cells = r.adjusted(4, 9, -4, -4);
    p.setBrush(kPaper);
    p.drawRect(cells);
    p.setPen(QPen(colour, 1.6));
    // Two vertical rules and three horizontal ones divide the cells into 3 columns by 4 rows.
    for (int i = 1; i < 3; ++i) {
        const qreal x = cells.left() + cells.width() * i / 3;
        p.drawLine(QPointF(x, cells.top()), QPointF(x, cells.bottom()));
    }
    for (int i = 1; i < 4; ++i) {
        const qreal y = cells.top() + cells.height() * i / 4;
        p.drawLine(QPointF(cells.left(), y), QPointF(cells.right(), y));
    }
}

// Vertical barcode stripes over `r`; the pattern repeats.
void barcode(QPainter& p, const QRectF& r, const QColor& colour)
{
    // Widths in units; even indices are bars, odd indices gaps.
    static const qreal widths[] = {1.0, 0.5, 0.5, 1.5, 0.5, 1.0, 0.5, 0.5, 1.5, 0.5, 1.0, 0.5};
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // One unit is a seventeenth of r's width, so the pattern does not fit r exactly; it runs past
    // the table's end and starts over until x reaches the right edge.
    const qreal unit = r.width() / 17.0;
    qreal x = r.left();
    // The 0.1 tolerance keeps a rounding sliver from starting a new bar at the edge; min() clips
    // the last bar to r.
    for (int i = 0; x < r.right() - 0.1; ++i) {
        const qreal w = widths[i % std::size(widths)] * unit;
        if (i % 2 == 0)
            p.drawRect(QRectF(x, r.top(), std::min(w, r.right() - x), r.height()));
        // Gaps advance 1.6 times their table width, so one pass of the twelve entries spans 4.5
        // units of bar and 8 of gap, 12.5 in all, and a second partial pass fills the rest of the
        // 17 units.
        x += w * (i % 2 == 0 ? 1.0 : 1.6);
    }
}

// A desktop printer on the 48 grid: paper goes in at the top, out at the front.
// Draws everything but the paper that comes out.
void printerBody(QPainter& p)
{
    p.setPen(roundPen(kInk, 1.6));
    p.setBrush(kPaper);
    // Drawn back to front: the paper at the top first, so the body painted next hides its lower
    // part; the light band tops the body and the dark bar is the output slot that printed sheets
    // overlap.
    p.drawRect(QRectF(12, 5, 24, 14));
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(3, 16, 42, 21), 4, 4);
    p.setBrush(kBlueLight);
    p.drawRoundedRect(QRectF(3, 16, 42, 7), 3, 3);
    p.setBrush(kBlueDark);
    p.drawRoundedRect(QRectF(9, 29, 30, 4), 1.5, 1.5);
    p.setBrush(kOrange);
    p.drawEllipse(QPointF(38.5, 25.5), 2.2, 2.2);
}

// The paper that comes out of the printer, with an orange waybill header.
void printedSheet(QPainter& p, const QRectF& r)
{
    p.setPen(roundPen(kInk, 1.6));
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    // Header bar and rule sit at fixed offsets from the top, so r needs more than 10.5 units of
    // height for the rule to land inside the sheet.
    p.drawRect(QRectF(r.left() + 3, r.top() + 4, r.width() - 6, 3.5));
    p.setPen(roundPen(kRule, 2));
    p.drawLine(QPointF(r.left() + 4, r.top() + 10.5), QPointF(r.right() - 4, r.top() + 10.5));
}

// The program icon: a parcel with a blue tape and a waybill label, drawn from the same SVG
// file that the desktop launcher shows.
void parcel(QPainter& p)
{
    // Parses the SVG resource on every call; the caller scales the painter so the 256-unit box
    // fits its target.
    QSvgRenderer svg(QStringLiteral(":/app/kelvaro.svg"));
    svg.render(&p, QRectF(0, 0, kAppGrid, kAppGrid));
}

// ---- the icons, each on the 48 grid ----

void drawSender(QPainter& p)
{
    // Person on the left, arrow out to the right edge; the arrow crosses the body, and its rim
    // keeps the two apart.
    person(p, QPointF(18, 14), 1.0, kBlue);
    fillWithRim(p, arrowPath(QPointF(25, 34), QPointF(47, 34), 7, 13), kOrange);
}

void drawRecipient(QPainter& p)
{
    person(p, QPointF(18, 14), 1.0, kBlue);
    // A house whose eaves overhang its walls by 3 units each side, its left part over the person's
    // body, which the rim separates.
    QPainterPath house;
    house.moveTo(23, 33);
    house.lineTo(35.5, 21.5);
    house.lineTo(48, 33);
    house.lineTo(45, 33);
    house.lineTo(45, 46);
    house.lineTo(26, 46);
    house.lineTo(26, 33);
    house.closeSubpath();
    fillWithRim(p, house, kOrange);
    // The pen is still NoPen from fillWithRim, so the door is a plain white shape.
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(32.5, 37, 6, 9), 1, 1);
}

void drawSinglePrint(QPainter& p)
{
    printerBody(p);
    // The sheet starts at y 31, over the slot spanning y 29 to 33, so it appears to come out of
    // it.
    printedSheet(p, QRectF(12, 31, 24, 15));
}

void drawBatchPrint(QPainter& p)
{
    printerBody(p);
    // a pile of printed waybills fanning out of the slot
    p.setPen(roundPen(kInk, 1.6));
    p.setBrush(kPaper);
    p.drawRect(QRectF(21, 31, 22, 8));
    p.drawRect(QRectF(16, 31, 22, 11.5));
    printedSheet(p, QRectF(6, 31, 24, 15.5));
}

void drawDirectPrint(QPainter& p)
{
    // Like the single print, but the sheet carries two ruled lines instead of a waybill header.
    printerBody(p);
    p.setPen(roundPen(kInk, 1.6));
    p.setBrush(kPaper);
    p.drawRect(QRectF(12, 31, 24, 15));
    p.setPen(roundPen(kRule, 2));
    p.drawLine(QPointF(16, 36), QPointF(32, 36));
    p.drawLine(QPointF(16, 41), QPointF(27, 41));
}

void drawThermalPrint(QPainter& p)
{
    // The roll lies across the top; the label hangs from it.
    QLinearGradient roll(0, 2, 0, 17);
    // The gradient runs over the roll's own height, y 2 to 17, shading it light at the top and
    // darker at the bottom.
    roll.setColorAt(0, QColor(0xf4, 0xf7, 0xfb));
    roll.setColorAt(1, QColor(0xbd, 0xc8, 0xd6));
    p.setPen(roundPen(kInk, 1.6));
    p.setBrush(roll);
    p.drawRoundedRect(QRectF(3, 2, 40, 15), 5, 5);
    p.setBrush(kPaper);
    // The ellipse at the right end is the roll's face; the small blue ellipse inside it is the
    // core.
    p.drawEllipse(QRectF(37, 2, 8, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(QRectF(39.3, 7, 3.4, 5));

    p.setPen(roundPen(kInk, 1.6));
    p.setBrush(kPaper);
    QPainterPath label;
    // The label starts at y 12, inside the roll, and is drawn after it, so it covers the roll's
    // lower part.
    label.moveTo(7, 12);
    label.lineTo(35, 12);
    label.lineTo(35, 42);
    // Seven steps of 4 units from x 35 back to x 7, alternating between y 45.5 and 42, make the
    // zigzag bottom; the last point is (7, 45.5) and closeSubpath returns up the left side to (7,
    // 12).
    for (int i = 0; i < 7; ++i)  // torn edge
        label.lineTo(35 - 4 * (i + 1), (i % 2 == 0) ? 45.5 : 42);
    label.closeSubpath();
    p.drawPath(label);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    p.drawRect(QRectF(10, 19, 22, 3));
    barcode(p, QRectF(11, 25, 20, 11), kInk);
    p.setPen(roundPen(kBlue, 2));
    p.drawLine(QPointF(13, 39.5), QPointF(29, 39.5));
}

void drawExcelImport(QPainter& p)
{
    // Worksheet on the right with the arrow coming in from the left edge; export mirrors this with
    // the arrow leaving to the right.
    worksheet(p, QRectF(15, 5, 30, 38), kGreen);
    fillWithRim(p, arrowPath(QPointF(1, 30), QPointF(27, 30), 7, 13), kOrange);
}

void drawDataExport(QPainter& p)
{
    worksheet(p, QRectF(3, 5, 30, 38), kGreen);
    fillWithRim(p, arrowPath(QPointF(20, 30), QPointF(47, 30), 7, 13), kOrange);
}

void drawDataManagement(QPainter& p)
{
    // A cylinder: the side outline ends in a half ellipse at the bottom, two lower arcs mark the
    // seams, and the lid ellipse is drawn last over the top.
    const QRectF body(7, 6, 32, 36);
    const qreal lid = 10;
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    QPainterPath drum;
    drum.moveTo(body.left(), body.top() + lid / 2);
    drum.lineTo(body.left(), body.bottom() - lid / 2);
    // Starting at 180 degrees and sweeping 180 more passes through 270, the bottom, so this is the
    // lower half of the bottom ellipse from its left end to its right.
    drum.arcTo(QRectF(body.left(), body.bottom() - lid, body.width(), lid), 180, 180);
    drum.lineTo(body.right(), body.top() + lid / 2);
    drum.closeSubpath();
    p.drawPath(drum);
    p.setPen(roundPen(kBlueSoft, 2));
    p.setBrush(Qt::NoBrush);
    for (const qreal y : {17.0, 28.0})
        p.drawArc(QRectF(body.left(), y - lid / 2, body.width(), lid), 180 * 16, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlueLight);
    p.drawEllipse(QRectF(body.left(), body.top(), body.width(), lid));

    // backup and restore: an orange badge with a circling arrow
    QPainterPath badge;
    // The badge is centred over the drum's lower-right corner; its rim cuts it free of the drum.
    badge.addEllipse(QPointF(37, 37), 10, 10);
    fillWithRim(p, badge, kOrange);
    p.setPen(roundPen(Qt::white, 2.4));
    p.setBrush(Qt::NoBrush);
    // An open circle from 60 degrees round 250, leaving its gap on the upper right, where the
    // white triangle sits as the arrow head.
    p.drawArc(QRectF(31.5, 31.5, 11, 11), 60 * 16, 250 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({{39.2, 28.6}, {43.8, 33.2}, {37.6, 34.6}}));
}

void drawDateToggle(QPainter& p)
{
    p.setBrush(kPaper);
    p.setPen(roundPen(kInk, 1.6));
    p.drawRoundedRect(QRectF(5, 8, 38, 36), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    QPainterPath header;
    // A rounded rectangle with its lower corners squared off by an added rectangle; without
    // simplified() the path's default odd-even fill would leave their overlap empty.
    header.addRoundedRect(QRectF(5, 8, 38, 11), 4, 4);
    header.addRect(QRectF(5, 14, 38, 5));
    p.drawPath(header.simplified());
    p.setPen(roundPen(kBlueDark, 3.2));
    p.drawLine(QPointF(15, 4.5), QPointF(15, 12));
    p.drawLine(QPointF(33, 4.5), QPointF(33, 12));
    p.setPen(Qt::NoPen);
    // A 4 x 3 grid of day cells, with the one at row 1, column 2 highlighted in blue.
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            p.setBrush(row == 1 && col == 2 ? kBlue : kGrey);
            p.drawRoundedRect(QRectF(9.5 + col * 7.6, 23 + row * 6.6, 5.4, 4.6), 1, 1);
        }
    }
}

void drawHelp(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawEllipse(QPointF(24, 24), 21, 21);
    QPainterPath hook;
    // arcMoveTo puts the start on the circle at 165 degrees without drawing; the negative sweep
    // runs 240 degrees clockwise over the top and down the right side, and the curve then bends to
    // the stem's end at (24, 31), above the dot.
    hook.arcMoveTo(QRectF(17, 11, 14, 14), 165);
    hook.arcTo(QRectF(17, 11, 14, 14), 165, -240);
    hook.quadTo(24, 27, 24, 31);
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(24, 37.5), 3, 3);
}

void drawExit(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kOrange);
    p.drawEllipse(QPointF(24, 24), 21, 21);
    p.setPen(roundPen(Qt::white, 4.4));
    p.setBrush(Qt::NoBrush);
    // An arc of 290 degrees from 125 ends at 55, leaving a gap centred on the top for the vertical
    // stroke.
    p.drawArc(QRectF(13, 14, 22, 22), 125 * 16, 290 * 16);
    p.drawLine(QPointF(24, 9.5), QPointF(24, 22));
}

void drawSetFont(QPainter& p)
{
    QPainterPath letter;
    // The letter is one path: the outer outline, then the counter as a second closed subpath,
    // which the default odd-even fill leaves empty.
    letter.moveTo(3, 42);
    letter.lineTo(15, 6);
    letter.lineTo(23, 6);
    letter.lineTo(35, 42);
    letter.lineTo(27.5, 42);
    letter.lineTo(25, 34);
    letter.lineTo(13, 34);
    letter.lineTo(10.5, 42);
    letter.closeSubpath();
    letter.moveTo(15, 27.5);
    letter.lineTo(23, 27.5);
    letter.lineTo(19, 14.5);
    letter.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawPath(letter);

    // a pen lying across the foot of the letter, point down to the left
    p.save();
    p.translate(35, 33);
    p.rotate(-50);
    QPainterPath pen;
    pen.addRoundedRect(QRectF(-5, -4, 22, 8), 2, 2);
    pen.moveTo(-5, -4);
    pen.lineTo(-13, 0);
    pen.lineTo(-5, 4);
    pen.closeSubpath();
    // simplified() merges body and tip into one outline, so the white rim runs round the whole pen
    // and not along the seam between them.
    fillWithRim(p, pen.simplified(), kOrange);
    // Still without a pen from fillWithRim: a wood-coloured tip, a dark point and a darker band at
    // the back end go over the orange fill.
    p.setBrush(QColor(0xf7, 0xd9, 0xae));
    p.drawPolygon(QPolygonF({{-5, -4}, {-13, 0}, {-5, 4}}));
    p.setBrush(kInk);
    p.drawPolygon(QPolygonF({{-10, -1.5}, {-13, 0}, {-10, 1.5}}));
    p.setBrush(kOrangeDark);
    p.drawRect(QRectF(12, -4, 5, 8));
    p.restore();
}

void drawPreview(QPainter& p)
{
    // A page of four text lines under a magnifier: blue ring with rim, soft blue lens, a
    // translucent highlight and an orange handle angled down to the right.
    sheet(p, QRectF(5, 3, 28, 37), 4);
    QPainterPath glass;
    glass.addEllipse(QPointF(29, 28), 10.5, 10.5);
    fillWithRim(p, glass, kBlue);
    p.setBrush(kBlueSoft);
    p.drawEllipse(QPointF(29, 28), 7, 7);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(26.5, 25.5), 2.2, 2.2);
    p.setPen(roundPen(kOrange, 6));
    p.drawLine(QPointF(37, 36), QPointF(44, 43));
}

void drawCloseWindow(QPainter& p)
{
    p.setPen(roundPen(kBlue, 3));
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(5.5, 5.5, 37, 37), 6, 6);
    p.setPen(roundPen(QColor(0xd9, 0x4a, 0x1e), 5));
    p.drawLine(QPointF(16, 16), QPointF(32, 32));
    p.drawLine(QPointF(32, 16), QPointF(16, 32));
}

// The painter must already be scaled to the icon's grid: 48 units, or 256 for AppIcon.
void drawIcon(QPainter& p, Icon which)
{
    switch (which) {
    case Icon::Sender: drawSender(p); break;
    case Icon::Recipient: drawRecipient(p); break;
    case Icon::SinglePrint: drawSinglePrint(p); break;
    case Icon::BatchPrint: drawBatchPrint(p); break;
    case Icon::ThermalPrint: drawThermalPrint(p); break;
    case Icon::ExcelImport: drawExcelImport(p); break;
    case Icon::DataExport: drawDataExport(p); break;
    case Icon::DataManagement: drawDataManagement(p); break;
    case Icon::DateToggle: drawDateToggle(p); break;
    case Icon::Help: drawHelp(p); break;
    case Icon::Exit: drawExit(p); break;
    case Icon::SetFont: drawSetFont(p); break;
    case Icon::DirectPrint: drawDirectPrint(p); break;
    case Icon::Preview: drawPreview(p); break;
    case Icon::CloseWindow: drawCloseWindow(p); break;
    case Icon::AppIcon: parcel(p); break;
    }
}

// Freedesktop icon names that mean the same thing; an empty name means none fits.
const char* themeName(Icon which)
{
    switch (which) {
    case Icon::Sender: return "mail-send";
    case Icon::Recipient: return "x-office-address-book";
    case Icon::SinglePrint: return "document-print";
    // No theme name for BatchPrint and ThermalPrint, so icon() always draws them.
    case Icon::BatchPrint: return "";
    case Icon::ThermalPrint: return "";
    case Icon::ExcelImport: return "document-import";
    case Icon::DataExport: return "document-export";
    case Icon::DataManagement: return "drive-harddisk";
    case Icon::DateToggle: return "x-office-calendar";
    case Icon::Help: return "help-contents";
    case Icon::Exit: return "application-exit";
    case Icon::SetFont: return "preferences-desktop-font";
    // Shares document-print with SinglePrint, so under a theme that has it both buttons look
    // alike.
    case Icon::DirectPrint: return "document-print";
    case Icon::Preview: return "document-print-preview";
    case Icon::CloseWindow: return "window-close";
    case Icon::AppIcon: return "kelvaro";
    }
    return "";
}

QFont latinFont(int pixelSize, bool bold)
{
    QFont font;
    // Families are tried in order and the first installed one is used; pixel sizes tie the text to
    // the banner's height in pixels.
    font.setFamilies({"Segoe UI", "Helvetica Neue", "Arial", "DejaVu Sans"});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont chineseFont(int pixelSize)
{
    QFont font;
    // Listed under both its Latin and its Chinese family name, as a font database may report
    // either.
    font.setFamilies({"Microsoft YaHei", "微软雅黑", "PingFang SC", "WenQuanYi Zen Hei",
                      "Noto Sans CJK SC", "黑体"});
    font.setPixelSize(pixelSize);
    return font;
}

// A small rounded square button face for the banner.
QPixmap bannerButton(const QColor& face, const std::function<void(QPainter&)>& glyph)
{
    // Fixed 19 x 19 pixels; the face is inset half a pixel so its 1-pixel translucent white border
    // falls on whole pixels. glyph is called with a white 2-pixel round-capped pen already set.
    QPixmap pixmap(19, 19);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 170), 1));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(0.5, 0.5, 18, 18), 3.5, 3.5);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    glyph(p);
    p.end();
    return pixmap;
}

} // namespace

QPixmap drawnIcon(Icon which, int size)
{
    // Transparent so only the drawn shapes show. Scaling by size / grid lets every draw function
    // work in grid units: at size 96 a 48-grid unit is 2 pixels; the program icon at 32 pixels
    // gets 0.125 pixels per unit.
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal grid = which == Icon::AppIcon ? kAppGrid : kGrid;
    p.scale(size / grid, size / grid);
    drawIcon(p, which);
    p.end();
    return pixmap;
}

QIcon icon(Icon which)
{
    // Drawn once a run: eight print windows carry the same toolbar pictures. The cache goes
    // with the application, before the pixmaps would outlive it.
    static QHash<int, QIcon> drawn;
    // The hash is empty only before the first insert, as every call that reaches the end inserts;
    // so the clean-up routine is registered once.
    if (drawn.isEmpty())
        qAddPostRoutine([] { drawn.clear(); });
    const auto cached = drawn.constFind(static_cast<int>(which));
    if (cached != drawn.cend())
        return *cached;
    // A theme icon is used when the platform theme has one under the mapped name; otherwise the
    // icon is drawn.
    const QString name = QString::fromLatin1(themeName(which));
    QIcon result;
    if (!name.isEmpty() && QIcon::hasThemeIcon(name)) {
        result = QIcon::fromTheme(name);
    } else if (which == Icon::AppIcon) {
        // The program icon gets four drawn sizes from 16 to 256 pixels; the others get 48 and 96
        // pixels.
        for (const int size : {16, 32, 48, 256})
            result.addPixmap(drawnIcon(which, size));
    } else {
        result.addPixmap(drawnIcon(which, 48));
        result.addPixmap(drawnIcon(which, 96));
    }
    // Cached whichever way it was made, so each Icon's theme lookup and drawing happen once per
    // run.
    drawn.insert(static_cast<int>(which), result);
    return result;
}

QPixmap banner(QSize size)
{
    // Drawn in layers, each over the last: gradients, the route and card ornament, the bottom
    // rule, the program icon, the name, a divider and the tagline. Positions are fractions of w
    // and h, with fixed pixel offsets for margins.
    const qreal w = size.width();
    const qreal h = size.height();
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // A horizontal gradient from dark to lighter blue, then a white sheen fading out over the top
    // 55% of the height.
    QLinearGradient sky(0, 0, w, 0);
    sky.setColorAt(0, kBlueDark);
    sky.setColorAt(0.5, kBlue);
    sky.setColorAt(1, QColor(0x2c, 0x76, 0xc6));
    p.fillRect(pixmap.rect(), sky);
    QLinearGradient sheen(0, 0, 0, h);
    sheen.setColorAt(0, QColor(255, 255, 255, 36));
    sheen.setColorAt(0.55, QColor(255, 255, 255, 0));
    p.fillRect(pixmap.rect(), sheen);

    // A dotted delivery route with waypoints and a faint label, in the lower right
    // half; the top-right corner stays plain for the window buttons.
    p.setPen(QPen(QColor(255, 255, 255, 60), 2, Qt::DotLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath route;
    // The route runs from 47% of the width to 60 pixels short of the right edge.
    route.moveTo(w * 0.47, h * 0.78);
    route.cubicTo(w * 0.60, h * 0.20, w * 0.70, h * 1.05, w * 0.80, h * 0.55);
    route.cubicTo(w * 0.86, h * 0.28, w * 0.90, h * 0.70, w - 60, h * 0.62);
    p.drawPath(route);
    p.setPen(Qt::NoPen);
    // Waypoints at the start, middle and end of the route, each a faint white halo with an orange
    // centre.
    for (const qreal t : {0.0, 0.5, 1.0}) {
        const QPointF point = route.pointAtPercent(t);
        p.setBrush(QColor(255, 255, 255, 90));
        p.drawEllipse(point, 4.5, 4.5);
        p.setBrush(kOrange);
        p.drawEllipse(point, 2.2, 2.2);
    }
    p.save();
    // A faint tilted waybill card, drawn 64 x 40 at its own origin; save and restore confine the
    // transform.
    p.translate(w * 0.655, h * 0.16);
    p.rotate(-8);
    p.setPen(QPen(QColor(255, 255, 255, 55), 1.5));
    p.setBrush(QColor(255, 255, 255, 18));
    p.drawRoundedRect(QRectF(0, 0, 64, 40), 4, 4);
    p.setBrush(QColor(255, 255, 255, 55));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(0, 7, 64, 6));
    barcode(p, QRectF(8, 19, 48, 14), QColor(255, 255, 255, 55));
    p.restore();

    // orange rule along the bottom, fading out to the right
    QLinearGradient rule(0, 0, w, 0);
    rule.setColorAt(0, kOrange);
    rule.setColorAt(0.6, QColor(0xf0, 0x8c, 0x1a, 200));
    rule.setColorAt(1, QColor(0xf0, 0x8c, 0x1a, 0));
    p.fillRect(QRectF(0, h - 3, w, 3), rule);

    // The program icon is h - 12 pixels square at (16, 4), leaving 4 pixels above and 8 below; for
    // h = 60 it is 48 pixels, scale 48 / 256 = 0.1875.
    const qreal mark = h - 12;
    p.save();
    p.translate(16, 4);
    p.scale(mark / kAppGrid, mark / kAppGrid);
    parcel(p);
    p.restore();

    // The name is 47% of the banner height with its baseline at 66%; the divider and tagline are
    // placed from where the name's advance ends, so they follow whatever width the chosen font
    // gives.
    const QFont nameFont = latinFont(int(h * 0.47), true);
    const qreal nameLeft = 16 + mark + 12;
    const qreal baseline = h * 0.66;
    p.setFont(nameFont);
    p.setPen(Qt::white);
    p.drawText(QPointF(nameLeft, baseline), QStringLiteral("Kelvaro"));
    const qreal nameRight = nameLeft + QFontMetricsF(nameFont).horizontalAdvance(QStringLiteral("Kelvaro"));

    p.setPen(QPen(QColor(255, 255, 255, 110), 1));
    p.drawLine(QPointF(nameRight + 16, h * 0.3), QPointF(nameRight + 16, h * 0.72));
    p.setFont(chineseFont(int(h * 0.27)));
    p.setPen(QColor(0xdc, 0xe9, 0xf8));
    p.drawText(QPointF(nameRight + 32, baseline - 2), QStringLiteral("快递单打印 · 地址簿管理"));
    p.end();
    return pixmap;
}

// The page number picks the accent: 1 orange, 2 blue, any other value green; the rest of the
// picture is the same for every page.
QPixmap pageBackground(QSize size, int page)
{
    const qreal w = size.width();
    const qreal h = size.height();
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient wash(0, 0, 0, h);
    wash.setColorAt(0, QColor(0xfd, 0xfe, 0xff));
    wash.setColorAt(1, QColor(0xee, 0xf3, 0xf9));
    p.fillRect(pixmap.rect(), wash);

    // a faint grid of dots, like squared paper: one dot drawn, then laid as tiles (some
    // two thousand dots a page would cost the start of the program several milliseconds)
    QPixmap tile(16, 16);
    // A transparent tile with one dot at its centre; tiled from the origin, it puts a dot every 16
    // pixels on both axes.
    tile.fill(Qt::transparent);
    {
        // This painter lives in its own scope, so painting on the tile has ended before the tile
        // is drawn from.
        QPainter dot(&tile);
        dot.setRenderHint(QPainter::Antialiasing);
        dot.setPen(Qt::NoPen);
        dot.setBrush(QColor(0x1f, 0x5f, 0xa8, 22));
        dot.drawEllipse(QPointF(8, 8), 0.9, 0.9);
    }
    p.drawTiledPixmap(QRectF(0, 0, w, h), tile);
    p.setPen(Qt::NoPen);

    // a soft swell of blue in the top-right corner, edged in the page's colour:
    // orange for the senders, blue for the recipients, green for the import
    const QColor accent = page == 1 ? kOrange : page == 2 ? kBlue : kGreen;
    QPainterPath edge;
    // The edge runs from 55% along the top to 36% down the right side; the swell closes it through
    // the top-right corner and is filled with blue growing from clear to faint toward the corner.
    edge.moveTo(w * 0.55, 0);
    edge.cubicTo(w * 0.72, h * 0.16, w * 0.86, h * 0.06, w, h * 0.36);
    QPainterPath swell = edge;
    swell.lineTo(w, 0);
    swell.closeSubpath();
    QLinearGradient tint(w * 0.55, 0, w, h * 0.3);
    tint.setColorAt(0, QColor(0x1f, 0x5f, 0xa8, 0));
    tint.setColorAt(1, QColor(0x1f, 0x5f, 0xa8, 26));
    p.setBrush(tint);
    p.drawPath(swell);
    // The same copy of the accent is used at alpha 70 for the edge curve, then at 150 for the
    // 3-pixel bar down the left edge.
    QColor line = accent;
    line.setAlpha(70);
    p.setPen(QPen(line, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(edge);

    // the page's colour mark down the left edge
    line.setAlpha(150);
    p.fillRect(QRectF(0, 0, 3, h), line);
    p.end();
    return pixmap;
}

QPixmap minimiseImage()
{
    // A flat line near the bottom of the face.
    return bannerButton(kBlueLight, [](QPainter& p) {
        p.drawLine(QPointF(5.5, 12.5), QPointF(13.5, 12.5));
    });
}

QPixmap closeImage()
{
    // A cross from corner to corner, 6 pixels in from the face's edge.
    return bannerButton(kOrange, [](QPainter& p) {
        p.drawLine(QPointF(6, 6), QPointF(13, 13));
        p.drawLine(QPointF(13, 6), QPointF(6, 13));
    });
}

} // namespace kelvaro::artwork
