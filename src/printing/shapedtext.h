#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

namespace kelvaro {

struct TextLine;

// A line of text as QTextLayout measured and shaped it with the layout's origin at (0, 0):
// QTextLine's own figures, and the glyph runs when they were asked for. Placing it at a
// top-left corner later gives exactly what laying it out there gives, to the last bit: the
// same additions in the same order.
struct ShapedLine {
    QString text;
    qreal x = 0;
    qreal y = 0;
    qreal ascent = 0;
    qreal descent = 0;
    qreal width = 0;           // QTextLine::naturalTextWidth()
    QList<QGlyphRun> glyphs;   // positions from the layout's origin, in reading order
    QRectF ink;                // where the glyphs' outlines can reach (see glyphInk)
};

// A rectangle no outline of these glyphs leaves, emboldened or not: each glyph's place with
// its face's bounding box (the TrueType head table's, which holds every outline of the face)
// and a tenth of an em to spare. Empty for no glyphs. It tells whether a mark can reach a
// place; it never moves one.
QRectF glyphInk(const QList<QGlyphRun>& runs);

// One line, never broken, as wide as its text; with `withGlyphs` its glyph runs too.
ShapedLine shapeLine(const QString& text, const QFont& font, bool withGlyphs);

// A paragraph-broken block: the lines a box of this size holds (see layoutText), without
// glyphs.
std::vector<ShapedLine> breakLines(const QString& text, const QFont& font, const QSizeF& box);

// The shaped line with its layout's origin at `topLeft`.
TextLine placeLine(const ShapedLine& line, QPointF topLeft);
// Its glyph runs moved so that the layout's origin is at `topLeft`, added to `out`.
void placeGlyphs(const ShapedLine& line, QPointF topLeft, QList<QGlyphRun>* out);

// Lines shaped once and reused: a job of thousands of labels prints the same cities, contents
// and captions over and over, and each recipient's name, mobile and address twice. Keyed by
// the text, a font number the caller gives each distinct font, and for blocks the box size.
// It holds a bounded number of texts (it starts afresh when full), so memory stays flat
// however long the job. Not for use by two threads at once.
class ShapedTextCache {
public:
    const ShapedLine& line(int fontKey, const QFont& font, const QString& text);
    const std::vector<ShapedLine>& block(int fontKey, const QFont& font, const QString& text, const QSizeF& box);

private:
    struct BlockKey {
        int font;
        QString text;
        qreal width;
        qreal height;
        bool operator==(const BlockKey&) const = default;
    };
    friend size_t qHash(const BlockKey& key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.font, key.text, key.width, key.height);
    }

    static constexpr qsizetype kMaxEntries = 512;
    QHash<std::pair<int, QString>, ShapedLine> m_lines;
    QHash<BlockKey, std::vector<ShapedLine>> m_blocks;
};

} // namespace kelvaro
