/*
 * Shapes text with QTextLayout at a (0, 0) origin and keeps the results so they can be placed
 * later. shapeLine gives one unbroken line with its glyph runs and their ink box, breakLines the
 * wrapped lines that fit a box, and placeLine and placeGlyphs move either kind to a top-left
 * corner. ShapedTextCache holds both kinds keyed by font number and text, so a repeated text is
 * shaped once per fill of the cache.
 */
#include "shapedtext.h"

#include "pagelayout.h"
#include "rawfaces.h"

#include <QByteArray>
#include <QRawFont>
#include <QRegularExpression>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <utility>

namespace kelvaro {

namespace {

// textStart is an index into the paragraph the layout was built from, so the same paragraph must
// be passed here or the text slice is wrong.
ShapedLine fromTextLine(const QString& paragraph, const QTextLine& line)
{
    ShapedLine out;
    out.text = paragraph.mid(line.textStart(), line.textLength());
    out.x = line.x();
    out.y = line.y();
    out.ascent = line.ascent();
    out.descent = line.descent();
    out.width = line.naturalTextWidth();
    return out;
}

// QTextLayout hands its runs over in the order of a hash; the order of reading (top to
// bottom, left to right by first glyph) makes the output the same from run to run.
void sortRuns(QList<QGlyphRun>& runs)
{
    const auto first = [](const QGlyphRun& run) {
        const QList<QPointF> p = run.positions();
        return p.isEmpty() ? QPointF() : p.first();
    };
    // stable_sort keeps runs that start at the same point in the order the layout gave them; a run
    // with no positions sorts as if it began at (0, 0).
    std::stable_sort(runs.begin(), runs.end(), [&](const QGlyphRun& a, const QGlyphRun& b) {
        const QPointF pa = first(a), pb = first(b);
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
}

// The face's bounding box in ems, y growing downwards from the baseline; a face without a
// readable head table is taken as two ems in every direction.
QRectF emBox(const QRawFont& font)
{
    // Raw fonts belong to the thread that made them, as does this memo.
    thread_local std::vector<std::pair<QRawFont, QRectF>> known;
    // Looks the face up among those already read on this thread; the memo is never cleared, so it
    // grows by one entry per distinct face.
    for (const auto& [f, box] : known)
        if (f == font)
            return box;
    QRectF box(-2, -2, 4, 4);
    const QByteArray head = font.fontTable("head");
    // By the TrueType head table layout, unitsPerEm is at byte 18 and xMin, yMin, xMax, yMax at 36
    // to 42, all big-endian; y is negated to grow downwards, so with 2048 units and yMax 1900 the
    // top is about -0.93 em. A units-per-em of zero would divide by zero, so such a face keeps the
    // default box.
    if (head.size() >= 54) {
        const auto u16 = [&](int at) { return int(quint8(head[at])) << 8 | quint8(head[at + 1]); };
        const auto s16 = [&](int at) { return int(qint16(quint16(u16(at)))); };
        const qreal em = u16(18);
        if (em > 0)
            box = QRectF(QPointF(s16(36) / em, -s16(42) / em), QPointF(s16(40) / em, -s16(38) / em));
    }
    known.emplace_back(font, box);
    return box;
}

} // namespace

QRectF glyphInk(const QList<QGlyphRun>& runs)
{
    QRectF ink;
    for (const QGlyphRun& run : runs) {
        const QList<QPointF> positions = run.positions();
        if (positions.isEmpty())
            continue;
        qreal left = positions.first().x(), right = left, top = positions.first().y(), bottom = top;
        for (const QPointF& p : positions) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        // The spread of glyph origins is widened by the face box in px plus a tenth of an em: at
        // 20 px with a box from -0.5 to 1.2 em, origins at x 0 to 100 give x -12 to 126.
        const qreal px = emPx(run.rawFont());
        const QRectF em = emBox(run.rawFont());
        const qreal spare = px / 10;
        ink |= QRectF(QPointF(left + em.left() * px - spare, top + em.top() * px - spare),
                      QPointF(right + em.right() * px + spare, bottom + em.bottom() * px + spare));
    }
    return ink;
}

ShapedLine shapeLine(const QString& text, const QFont& font, bool withGlyphs)
{
    QTextLayout layout(text, font, layoutMetricsDevice());
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    // Keeps the shaped glyphs after endLayout(), which otherwise drops them and makes
    // glyphRuns() shape the whole line a second time.
    layout.setCacheEnabled(withGlyphs);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    ShapedLine out = fromTextLine(text, line);
    if (withGlyphs) {
        out.glyphs = layout.glyphRuns();
        sortRuns(out.glyphs);
        out.ink = glyphInk(out.glyphs);
    }
    return out;
}

std::vector<ShapedLine> breakLines(const QString& text, const QFont& font, const QSizeF& box)
{
    std::vector<ShapedLine> lines;
    if (text.isEmpty())
        return lines;
    // The alternation tries \r\n before a lone \r, so a Windows line end splits once instead of
    // leaving an empty paragraph between its two characters.
    thread_local const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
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
        // One running y is shared by all paragraphs; the first line whose bottom would pass the
        // box height stops this paragraph and all later ones.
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
        // The line that overflowed was already created, so this pass drops it by the same test: in
        // a box 40 px high with 18 px lines, lines at y 0 and 18 are kept and the one at 36 is
        // not.
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            if (line.y() + line.height() > box.height())
                break;
            lines.push_back(fromTextLine(paragraph, line));
        }
        if (full)
            break;
    }
    return lines;
}

TextLine placeLine(const ShapedLine& line, QPointF topLeft)
{
    TextLine out;
    out.text = line.text;
    out.ascent = line.ascent;
    out.descent = line.descent;
    // The stored y is the line's top, so adding the ascent gives the baseline where QTextLayout
    // would draw the line at topLeft.
    out.origin = QPointF(topLeft.x() + line.x, topLeft.y() + line.y + line.ascent);
    out.width = line.width;
    return out;
}

void placeGlyphs(const ShapedLine& line, QPointF topLeft, QList<QGlyphRun>* out)
{
    // run is a copy, so the cached runs stay at the layout origin and the same line can be placed
    // again elsewhere.
    for (QGlyphRun run : line.glyphs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& p : positions)
            p += topLeft;
        run.setPositions(positions);
        out->push_back(run);
    }
}

const ShapedLine& ShapedTextCache::line(int fontKey, const QFont& font, const QString& text)
{
    const std::pair<int, QString> key(fontKey, text);
    auto it = m_lines.constFind(key);
    if (it != m_lines.cend())
        return *it;
    // A full table is emptied rather than trimmed; the returned reference points into the hash, so
    // it must not be held past the next call that inserts.
    if (m_lines.size() >= kMaxEntries)
        m_lines.clear();
    return *m_lines.insert(key, shapeLine(text, font, true));
}

const std::vector<ShapedLine>& ShapedTextCache::block(int fontKey, const QFont& font, const QString& text,
                                                      const QSizeF& box)
{
    const BlockKey key{fontKey, text, box.width(), box.height()};
    auto it = m_blocks.constFind(key);
    if (it != m_blocks.cend())
        return *it;
    if (m_blocks.size() >= kMaxEntries)
        m_blocks.clear();
    return *m_blocks.insert(key, breakLines(text, font, box));
}

} // namespace kelvaro
