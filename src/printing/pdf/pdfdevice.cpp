#include "pdfdevice.h"

#include "deflatequeue.h"
#include "pdfdocument.h"
#include "pdffonts.h"
#include "pdfsyntax.h"

#include <QIODevice>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPixmap>
#include <QTextItem>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <vector>

namespace kelvaro::pdf {

namespace {

constexpr double kPxPerInch = 96.0;
constexpr double kMmPerInch = 25.4;
constexpr double kPtPerPx = 72.0 / kPxPerInch;

// Pages' content compressed on a worker, a few pages behind the one being painted (by
// Huffman coding alone, see Deflater).
constexpr int kDeflateWorkers = 1;
constexpr int kPagesWaiting = 8;
constexpr int kDeflateLevel = 1;
// A label's content is a few kilobytes: room for it at once.
constexpr qsizetype kContentReserve = 16 * 1024;

bool axisAligned(const QTransform& t)
{
    return t.m12() == 0 && t.m21() == 0 && t.m13() == 0 && t.m23() == 0 && t.m33() == 1;
}

// The scale of lengths under a transform (the square root of its area's scale).
double lengthScale(const QTransform& t)
{
    return std::sqrt(std::abs(t.m11() * t.m22() - t.m12() * t.m21()));
}

// What the writer draws itself: shapes under any affine transform, solid colours with their
// alpha, and pictures. QPainter draws the rest (gradients, patterns and textures, pens of
// those, the painter's opacity, perspective) as a picture of the mark at the device's
// resolution and hands that over. A reader smooths every edge it draws.
constexpr QPaintEngine::PaintEngineFeatures kFeatures = QPaintEngine::PrimitiveTransform | QPaintEngine::PainterPaths |
                                                      QPaintEngine::PixmapTransform | QPaintEngine::AlphaBlend |
                                                      QPaintEngine::Antialiasing;

int alphaOf(const QColor& colour, double opacity = 1)
{
    return int(std::lround(colour.alphaF() * opacity * 255));
}

} // namespace

// The paint engine does the writing: the document's objects in order, a page's content as it
// is painted.
class PdfEngine : public QPaintEngine {
public:
    PdfEngine(QIODevice* out, const QSizeF& size)
        : QPaintEngine(kFeatures), m_document(out), m_deflate(kDeflateWorkers, kPagesWaiting, kDeflateLevel)
    {
        pageMm = size;
    }

    QString creator;
    QSizeF pageMm; // of the pages begun from now on

    bool ok() const { return !m_document.failed(); }

    bool begin(QPaintDevice*) override
    {
        if (m_begun)
            return false;
        m_begun = true;
        m_document.begin();
        beginPage();
        return ok();
    }

    bool end() override
    {
        if (!m_begun || m_ended)
            return false;
        m_ended = true;
        // A job given up ends here: no fonts, no trailer, nothing more to the output.
        if (m_abandoned)
            return true;
        endPage();
        writeFinishedPages(true);
        m_document.finish(m_fonts, creator, resources());
        return ok();
    }

    void abandon() { m_abandoned = true; }

    bool newPage()
    {
        if (!m_begun || m_ended || m_abandoned)
            return false;
        endPage();
        beginPage();
        return ok();
    }

    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override
    {
        const DirtyFlags flags = state.state();
        if (flags & DirtyTransform)
            m_transform = state.transform();
        if (flags & DirtyPen)
            m_pen = state.pen();
        if (flags & DirtyBrush)
            m_brush = state.brush();
        if (flags & (DirtyClipPath | DirtyClipRegion)) {
            QPainterPath path;
            if (flags & DirtyClipPath) {
                path = state.clipPath();
            } else {
                path.addRegion(state.clipRegion());
            }
            applyClip(state.clipOperation(), state.transform().map(path));
        }
        if (flags & DirtyClipEnabled)
            m_clipEnabled = state.isClipEnabled();
        if (flags & DirtyOpacity)
            m_opacity = state.opacity();
    }

    void drawRects(const QRectF* rects, int count) override
    {
        const bool fill = m_brush.style() != Qt::NoBrush;
        const bool stroke = m_pen.style() != Qt::NoPen;
        if (count <= 0 || (!fill && !stroke))
            return;
        syncClip();
        if (fill) {
            setFill(m_brush.color(), alphaOf(m_brush.color()));
            if (axisAligned(m_transform) && count > 3 && m_transform.type() != QTransform::TxTranslate) {
                // Many rectangles (a barcode's bars, in modules): the transform once, and
                // each rectangle in a few digits.
                save();
                putMatrix(m_transform.m11(), 0, 0, m_transform.m22(), m_transform.dx(), m_transform.dy());
                m_content += " cm\n";
                for (int i = 0; i < count; ++i)
                    putRect(rects[i], 4);
                m_content += "f\n";
                restore();
            } else {
                bool any = false;
                for (int i = 0; i < count; ++i) {
                    if (rects[i].isEmpty())
                        continue;
                    any = true;
                    if (axisAligned(m_transform)) {
                        putRect(m_transform.mapRect(rects[i]), 3);
                    } else {
                        QPainterPath path;
                        path.addRect(rects[i]);
                        putPath(m_transform.map(path));
                    }
                }
                if (any)
                    m_content += "f\n";
            }
        }
        if (stroke) {
            QPainterPath path;
            for (int i = 0; i < count; ++i)
                path.addRect(rects[i]);
            strokePath(path);
        }
    }

    void drawPath(const QPainterPath& path) override
    {
        if (path.isEmpty())
            return;
        syncClip();
        if (m_brush.style() != Qt::NoBrush) {
            setFill(m_brush.color(), alphaOf(m_brush.color()));
            putPath(m_transform.map(path));
            m_content += path.fillRule() == Qt::OddEvenFill ? "f*\n" : "f\n";
        }
        if (m_pen.style() != Qt::NoPen)
            strokePath(path);
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        if (count < 2)
            return;
        QPainterPath path(points[0]);
        for (int i = 1; i < count; ++i)
            path.lineTo(points[i]);
        if (mode == PolylineMode) {
            if (m_pen.style() != Qt::NoPen) {
                syncClip();
                strokePath(path);
            }
            return;
        }
        path.closeSubpath();
        path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        drawPath(path);
    }

    void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& sr) override
    {
        drawPicture(r, pixmap.cacheKey(), sr, [&] { return pixmap.toImage(); });
    }

    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override
    {
        drawPicture(r, image.cacheKey(), sr, [&] { return image; });
    }

    // Text handed over as characters: drawn as the outlines of the font's glyphs. A pen of a
    // gradient or a pattern goes to QPainter, which fills the outlines with its brush.
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        if (m_pen.brush().style() != Qt::SolidPattern) {
            QPaintEngine::drawTextItem(p, item);
            return;
        }
        // QPainter hands text over as it is, under its opacity.
        QPainterPath path;
        path.addText(p, item.font(), item.text());
        fillWithPen(path, m_opacity);
    }

    void drawGlyphs(const QRawFont& font, const QList<quint32>& glyphs, const QList<QPointF>& positions, bool bold)
    {
        const qsizetype n = std::min(glyphs.size(), positions.size());
        if (n == 0 || m_pen.style() == Qt::NoPen)
            return;
        const FontSet::Face face = m_fonts.face(font);
        const double size = font.pixelSize();
        // A text object holds glyphs of an embedded face; any other glyph goes as its outline:
        // a face that cannot be embedded, Qt's stand-in face of boxes for characters no face
        // has, or an id the face has not (which a text would show as another glyph or none).
        const bool inFace = std::all_of(glyphs.cbegin(), glyphs.cbegin() + n,
                                        [&](quint32 g) { return g < quint32(face.glyphCount); });
        if (face.number < 0 || size <= 0 || !inFace) {
            QPainterPath outlines;
            for (qsizetype i = 0; i < n; ++i)
                outlines.addPath(font.pathForGlyph(glyphs[i]).translated(positions[i]));
            fillWithPen(outlines, m_opacity);
            return;
        }
        syncClip();
        m_fonts.use(face.number, glyphs.constData(), n);
        // The painter does not see these glyphs: its opacity is ours to apply.
        const QColor colour = m_pen.color();
        setFill(colour, alphaOf(colour, m_opacity));
        if (bold) {
            // Fill and stroke: the outline grows by half the stroke on each side, in all as
            // much as Qt's PDF writer widens a glyph it emboldens (it draws the glyph a second
            // time half the face's line thickness to the left).
            setStroke(colour, alphaOf(colour, m_opacity));
            setLineWidth(0.5 * font.lineThickness() * lengthScale(m_transform));
            setTextRender(2);
        } else {
            setTextRender(0);
        }
        const std::vector<int>& widths = *face.widths;
        const QTransform& t = m_transform;
        const QPointF origin = t.map(positions[0]);
        m_content += "BT /F";
        putInt(m_content, face.number);
        m_content += ' ';
        put(m_content, size);
        m_content += " Tf ";
        putMatrix(t.m11(), t.m12(), -t.m21(), -t.m22(), origin.x(), origin.y());
        m_content += " Tm\n[<";
        // Glyphs on one line go into one TJ array, with an adjustment wherever a glyph's place
        // differs from where the previous glyph's width would put it (in thousandths of an em,
        // kept from drifting by following what a reader computes); a new line or a jump
        // begins a new array from a Td.
        double lineX = positions[0].x(), lineY = positions[0].y(), pen = lineX;
        bool inString = true;
        for (qsizetype i = 0; i < n; ++i) {
            const double x = positions[i].x(), y = positions[i].y();
            if (i > 0) {
                const double gap = x - pen;
                if (y != lineY || gap > size || gap < -size) {
                    m_content += inString ? ">]TJ\n" : "]TJ\n";
                    put(m_content, x - lineX);
                    m_content += ' ';
                    put(m_content, lineY - y);
                    m_content += " Td[<";
                    inString = true;
                    lineX = x;
                    lineY = y;
                    pen = x;
                } else {
                    const long long adjust = std::llround(-gap * 1000 / size);
                    if (adjust != 0) {
                        m_content += inString ? ">" : "";
                        putInt(m_content, adjust);
                        m_content += '<';
                        inString = true;
                        pen -= double(adjust) * size / 1000;
                    }
                }
            }
            const quint32 g = glyphs[i];
            putHex4(m_content, g & 0xffff);
            pen += (g < widths.size() ? widths[g] : 0) * size / 1000;
        }
        m_content += ">]TJ ET\n";
    }

private:
    struct Emitted {
        QRgb fill = qRgb(0, 0, 0);
        QRgb stroke = qRgb(0, 0, 0);
        int fillAlpha = 255;
        int strokeAlpha = 255;
        double lineWidth = 1;
        int textRender = 0;
        int lineJoin = 0;
        int lineCap = 0;
        QByteArray dash = "[] 0";
    };

    // --- the page's content

    void beginPage()
    {
        m_content.clear();
        m_content.reserve(kContentReserve);
        m_emitted = Emitted();
        m_saved.clear();
        m_clipped.clear();
        m_clipOpen = false;
        const QSizeF pt = pageMm / kMmPerInch * 72.0;
        m_pageSizes.push_back(pt);
        // From px at 96 per inch, y downwards from the top-left corner.
        put(m_content, kPtPerPx, 4);
        m_content += " 0 0 ";
        put(m_content, -kPtPerPx, 4);
        m_content += " 0 ";
        put(m_content, pt.height(), 4);
        m_content += " cm\n";
    }

    void endPage()
    {
        if (m_clipOpen)
            restore();
        m_clipOpen = false;
        m_deflate.give(std::move(m_content), int(m_pageSizes.size()) - 1);
        m_content = QByteArray();
        writeFinishedPages(false);
    }

    void applyClip(Qt::ClipOperation operation, const QPainterPath& path)
    {
        switch (operation) {
        case Qt::NoClip:
            m_clip.clear();
            return;
        case Qt::ReplaceClip:
            m_clip.assign(1, path);
            break;
        case Qt::IntersectClip:
            if (m_clip.empty() || !(m_clip.back() == path))
                m_clip.push_back(path);
            break;
        }
        m_clipEnabled = true;
    }

    // q and Q: a Q puts back the state in force at its q, and so does the record of it.
    void save()
    {
        m_content += "q\n";
        m_saved.push_back(m_emitted);
    }

    void restore()
    {
        m_content += "Q\n";
        m_emitted = m_saved.back();
        m_saved.pop_back();
    }

    // Puts the clip the painter holds into force before a mark: the page's clipped state is
    // one level of q ... Q, which a change of clip closes and opens again.
    void syncClip()
    {
        static const std::vector<QPainterPath> none;
        const std::vector<QPainterPath>& wanted = m_clipEnabled ? m_clip : none;
        if (wanted == m_clipped)
            return;
        if (m_clipOpen) {
            restore();
            m_clipOpen = false;
        }
        if (!wanted.empty()) {
            save();
            for (const QPainterPath& path : wanted) {
                putPath(path);
                m_content += path.fillRule() == Qt::OddEvenFill ? "W* n\n" : "W n\n";
            }
            m_clipOpen = true;
        }
        m_clipped = wanted;
    }

    void putColour(const QColor& colour, const char* gray, const char* rgb)
    {
        const QRgb c = colour.rgb();
        if (qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)) {
            put(m_content, qRed(c) / 255.0);
            m_content += gray;
            return;
        }
        put(m_content, qRed(c) / 255.0);
        m_content += ' ';
        put(m_content, qGreen(c) / 255.0);
        m_content += ' ';
        put(m_content, qBlue(c) / 255.0);
        m_content += rgb;
    }

    // The colour and, out of 255, how opaque.
    void setFill(const QColor& colour, int alpha)
    {
        setAlpha(alpha, m_emitted.strokeAlpha);
        if (colour.rgb() == m_emitted.fill)
            return;
        putColour(colour, " g\n", " rg\n");
        m_emitted.fill = colour.rgb();
    }

    void setStroke(const QColor& colour, int alpha)
    {
        setAlpha(m_emitted.fillAlpha, alpha);
        if (colour.rgb() == m_emitted.stroke)
            return;
        putColour(colour, " G\n", " RG\n");
        m_emitted.stroke = colour.rgb();
    }

    // Alpha is a graphics state of its own (/An gs), one for each pair the page asks for.
    void setAlpha(int fill, int stroke)
    {
        if (fill == m_emitted.fillAlpha && stroke == m_emitted.strokeAlpha)
            return;
        const std::pair<int, int> pair(fill, stroke);
        auto known = std::find(m_alphas.begin(), m_alphas.end(), pair);
        if (known == m_alphas.end())
            known = m_alphas.insert(m_alphas.end(), pair);
        m_content += "/A";
        putInt(m_content, known - m_alphas.begin());
        m_content += " gs\n";
        m_emitted.fillAlpha = fill;
        m_emitted.strokeAlpha = stroke;
    }

    void setDash(const QByteArray& dash)
    {
        if (dash == m_emitted.dash)
            return;
        m_content += dash;
        m_content += " d\n";
        m_emitted.dash = dash;
    }

    void setLineCap(int cap)
    {
        if (cap == m_emitted.lineCap)
            return;
        putInt(m_content, cap);
        m_content += " J\n";
        m_emitted.lineCap = cap;
    }

    void setLineWidth(double width)
    {
        if (width == m_emitted.lineWidth)
            return;
        put(m_content, width, 4);
        m_content += " w\n";
        m_emitted.lineWidth = width;
    }

    void setLineJoin(int join)
    {
        if (join == m_emitted.lineJoin)
            return;
        putInt(m_content, join);
        m_content += " j\n";
        m_emitted.lineJoin = join;
    }

    void setTextRender(int mode)
    {
        if (mode == m_emitted.textRender)
            return;
        putInt(m_content, mode);
        m_content += " Tr\n";
        m_emitted.textRender = mode;
        if (mode == 2)
            setLineJoin(1); // round: no spikes at the outlines' sharp corners
    }

    void putMatrix(double a, double b, double c, double d, double e, double f)
    {
        put(m_content, a, 4);
        m_content += ' ';
        put(m_content, b, 4);
        m_content += ' ';
        put(m_content, c, 4);
        m_content += ' ';
        put(m_content, d, 4);
        m_content += ' ';
        put(m_content, e);
        m_content += ' ';
        put(m_content, f);
    }

    void putRect(const QRectF& r, int decimals)
    {
        put(m_content, r.x(), decimals);
        m_content += ' ';
        put(m_content, r.y(), decimals);
        m_content += ' ';
        put(m_content, r.width(), decimals);
        m_content += ' ';
        put(m_content, r.height(), decimals);
        m_content += " re\n";
    }

    void putPoint(double x, double y, const char* op)
    {
        put(m_content, x);
        m_content += ' ';
        put(m_content, y);
        m_content += op;
    }

    // A path in device units; a lone axis-aligned rectangle as one.
    void putPath(const QPainterPath& path)
    {
        const int n = path.elementCount();
        if (n == 5) {
            const auto e = [&](int i) { return QPointF(path.elementAt(i)); };
            const bool lines = path.elementAt(0).isMoveTo() && path.elementAt(1).isLineTo() && path.elementAt(2).isLineTo() &&
                               path.elementAt(3).isLineTo() && path.elementAt(4).isLineTo() && e(4) == e(0);
            if (lines && e(0).y() == e(1).y() && e(1).x() == e(2).x() && e(2).y() == e(3).y() && e(3).x() == e(0).x()) {
                putRect(QRectF(e(0), e(2)).normalized(), 3);
                return;
            }
        }
        for (int i = 0; i < n; ++i) {
            const QPainterPath::Element& e = path.elementAt(i);
            switch (e.type) {
            case QPainterPath::MoveToElement:
                putPoint(e.x, e.y, " m\n");
                break;
            case QPainterPath::LineToElement:
                putPoint(e.x, e.y, " l\n");
                break;
            case QPainterPath::CurveToElement: {
                const QPainterPath::Element& c2 = path.elementAt(i + 1);
                const QPainterPath::Element& to = path.elementAt(i + 2);
                putPoint(e.x, e.y, " ");
                putPoint(c2.x, c2.y, " ");
                putPoint(to.x, to.y, " c\n");
                i += 2;
                break;
            }
            case QPainterPath::CurveToDataElement:
                break;
            }
        }
    }

    void strokePath(const QPainterPath& path)
    {
        const bool dashed = m_pen.style() != Qt::SolidLine;
        if (dashed && !m_pen.isCosmetic()) {
            // Dashes as Qt's stroker cuts them (as Qt's own PDF writer does): the same dashes
            // as on screen, caps on every dash.
            const QPainterPath outline = m_transform.map(QPainterPathStroker(m_pen).createStroke(path));
            setFill(m_pen.color(), alphaOf(m_pen.color()));
            putPath(outline);
            m_content += "f\n";
            return;
        }
        setStroke(m_pen.color(), alphaOf(m_pen.color()));
        // A cosmetic pen is as wide in the reader's units as it asks; 0, the thinnest line the
        // reader draws, as Qt's writer has it. Its dashes are the reader's too, in units of the
        // width (of 1 for 0).
        const double width = m_pen.isCosmetic() ? m_pen.widthF() : m_pen.widthF() * lengthScale(m_transform);
        setLineWidth(width);
        QByteArray dash = "[";
        if (dashed) {
            const double unit = std::max(1.0, width);
            for (qreal length : m_pen.dashPattern()) {
                put(dash, length * unit);
                dash += ' ';
            }
            dash += "] ";
            put(dash, m_pen.dashOffset() * unit);
        } else {
            dash += "] 0";
        }
        setDash(dash);
        const int join = m_pen.joinStyle() == Qt::RoundJoin ? 1 : m_pen.joinStyle() == Qt::BevelJoin ? 2 : 0;
        setLineJoin(join);
        setLineCap(m_pen.capStyle() == Qt::FlatCap ? 0 : m_pen.capStyle() == Qt::RoundCap ? 1 : 2);
        putPath(m_transform.map(path));
        m_content += "S\n";
    }

    void fillWithPen(const QPainterPath& path, double opacity = 1)
    {
        if (path.isEmpty() || m_pen.style() == Qt::NoPen)
            return;
        syncClip();
        setFill(m_pen.color(), alphaOf(m_pen.color(), opacity));
        putPath(m_transform.map(path));
        m_content += "f\n";
    }

    // A picture (its part `sr`) over `r`, under the transform. Drawn again, the same picture
    // is written once.
    void drawPicture(const QRectF& r, qint64 key, const QRectF& sr, const std::function<QImage()>& image)
    {
        if (r.isEmpty() || sr.isEmpty())
            return;
        const QRect part = sr.toAlignedRect();
        const auto id = std::make_tuple(key, part.x(), part.y(), part.width(), part.height());
        auto known = m_imageNames.find(id);
        if (known == m_imageNames.end()) {
            const QImage whole = image();
            const QImage cut = part == whole.rect() ? whole : whole.copy(part);
            if (cut.isNull())
                return;
            m_images.push_back(m_document.addImage(cut));
            known = m_imageNames.emplace(id, int(m_images.size()) - 1).first;
        }
        syncClip();
        // The picture's own alpha, whatever the last fill's.
        setAlpha(255, m_emitted.strokeAlpha);
        save();
        // The image's unit square, its first row at the top, onto r.
        const QTransform t = QTransform(r.width(), 0, 0, -r.height(), r.x(), r.y() + r.height()) * m_transform;
        putMatrix(t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy());
        m_content += " cm /I";
        putInt(m_content, known->second);
        m_content += " Do\n";
        restore();
    }

    // The entries of the resource dictionary for the alphas and pictures the pages use.
    QByteArray resources() const
    {
        QByteArray out = "/ExtGState <<";
        for (size_t i = 0; i < m_alphas.size(); ++i) {
            out += " /A" + QByteArray::number(qulonglong(i)) + " << /ca ";
            put(out, m_alphas[i].first / 255.0, 4);
            out += " /CA ";
            put(out, m_alphas[i].second / 255.0, 4);
            out += " >>";
        }
        out += " >> /XObject <<";
        for (size_t i = 0; i < m_images.size(); ++i)
            out += " /I" + QByteArray::number(qulonglong(i)) + ' ' + QByteArray::number(m_images[i]) + " 0 R";
        out += " >>";
        return out;
    }

    // The pages whose content is compressed, in order; with `all`, every page given.
    void writeFinishedPages(bool all)
    {
        QByteArray data;
        int page = 0;
        while (m_deflate.take(&data, &page, all))
            m_document.addPage(data, m_pageSizes[size_t(page)]);
    }

    PdfDocument m_document;
    std::vector<QSizeF> m_pageSizes; // pt, by page index
    bool m_begun = false;
    bool m_ended = false;
    bool m_abandoned = false;

    DeflateQueue m_deflate;
    FontSet m_fonts;

    // What the painter holds.
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    std::vector<QPainterPath> m_clip; // in device units; each intersects the ones before
    bool m_clipEnabled = false;
    double m_opacity = 1;

    // The document's graphics states of alpha (fill, stroke, out of 255) and pictures, by the
    // number in their resource names.
    std::vector<std::pair<int, int>> m_alphas;
    std::vector<int> m_images; // object numbers
    std::map<std::tuple<qint64, int, int, int, int>, int> m_imageNames; // picture and part to number

    // The page's content and what is in force in it.
    QByteArray m_content;
    Emitted m_emitted;
    std::vector<Emitted> m_saved; // at each q still open, the outermost first
    std::vector<QPainterPath> m_clipped;
    bool m_clipOpen = false;
};

PdfDevice::PdfDevice(QIODevice* out, const QSizeF& pageMm) : m_engine(std::make_unique<PdfEngine>(out, pageMm)) {}

PdfDevice::~PdfDevice() = default;

void PdfDevice::setCreator(const QString& creator)
{
    m_engine->creator = creator;
}

void PdfDevice::setPageSizeMm(const QSizeF& pageMm)
{
    m_engine->pageMm = pageMm;
}

bool PdfDevice::newPage()
{
    return m_engine->newPage();
}

void PdfDevice::abandon()
{
    m_engine->abandon();
}

bool PdfDevice::ok() const
{
    return m_engine->ok();
}

QPaintEngine* PdfDevice::paintEngine() const
{
    return m_engine.get();
}

void PdfDevice::drawGlyphs(QPainter& painter, const QRawFont& font, const QList<quint32>& glyphs,
                           const QList<QPointF>& positions, bool bold)
{
    // The painter hands its state over lazily, before its own next mark: this one is ours.
    if (QPaintEngine* engine = painter.paintEngine(); engine == m_engine.get())
        engine->syncState();
    m_engine->drawGlyphs(font, glyphs, positions, bold);
}

int PdfDevice::metric(PaintDeviceMetric metric) const
{
    const QSizeF mm = m_engine->pageMm;
    switch (metric) {
    case PdmWidth: return int(std::lround(mm.width() / kMmPerInch * kPxPerInch));
    case PdmHeight: return int(std::lround(mm.height() / kMmPerInch * kPxPerInch));
    case PdmWidthMM: return int(std::lround(mm.width()));
    case PdmHeightMM: return int(std::lround(mm.height()));
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return int(kPxPerInch);
    case PdmDepth: return 32;
    case PdmNumColors: return INT_MAX;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return QPaintDevice::metric(metric);
    }
}

} // namespace kelvaro::pdf
