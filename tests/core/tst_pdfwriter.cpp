// The program's own PDF writer, given any drawing: the same drawing painted on it and on Qt's
// QPdfWriter, both drawn by poppler's pdftoppm, must come out alike.
#include "support/poppler.h"

#include "printing/glyphrundevice.h"
#include "printing/pagetarget.h"

#include <QFile>
#include <QGlyphRun>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRawFont>
#include <QStandardPaths>
#include <QTextLayout>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace kelvaro;

using Drawing = std::function<void(QPainter&)>;
Q_DECLARE_METATYPE(Drawing)

// What a drawing on our writer is held to: the same drawing on Qt's PDF writer, or where that
// writer draws otherwise than the screen does (it compresses pictures as JPEG and scales the
// cells of hatched brushes), on Qt's raster engine, which draws the screen.
enum class Reference { QtPdfWriter, Screen };
Q_DECLARE_METATYPE(Reference)

namespace {

// 4 x 1.5 inches: whole points, which Qt's writer keeps exactly; 384 x 144 px at 96 per inch.
const QSizeF kPaperMm(101.6, 38.1);
constexpr int kDpi = 96;

bool writeOurs(const QString& path, const Drawing& draw)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::unique_ptr<PageTarget> target = pdfWriterTarget(file);
    target->setPaper(kPaperMm);
    QPainter painter;
    if (!painter.begin(&target->device()))
        return false;
    draw(painter);
    return painter.end() && !target->failed();
}

bool writeQts(const QString& path, const Drawing& draw)
{
    QPdfWriter writer(path);
    writer.setResolution(kDpi);
    writer.setPageLayout(QPageLayout(QPageSize(kPaperMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    draw(painter);
    return painter.end();
}

QImage paintScreen(const Drawing& draw)
{
    QImage image(QSizeF(kPaperMm / 25.4 * kDpi).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(painter);
    painter.end();
    return image;
}

// Each dot the mean of the 3 x 3 dots around it. pdftoppm resamples a picture even drawn dot for
// dot, spreading a one-dot line a little to its sides; the screen does not.
QImage smoothed(const QImage& image)
{
    QImage out(image.size(), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            int sum[3] = {0, 0, 0}, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (!image.rect().contains(x + dx, y + dy))
                        continue;
                    const QRgb c = image.pixel(x + dx, y + dy);
                    sum[0] += qRed(c);
                    sum[1] += qGreen(c);
                    sum[2] += qBlue(c);
                    ++n;
                }
            out.setPixel(x, y, qRgb(sum[0] / n, sum[1] / n, sum[2] / n));
        }
    return out;
}

struct Difference {
    int ink = 0;       // dots of the reference that are not white
    int unmatched = 0; // dots of either with no dot of like colour within one dot in the other
    QPoint first{-1, -1};
};

bool alike(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Whether a dot's colour is within the colours of the 3 x 3 dots around (x, y) in the other
// image, channel by channel, give or take the tolerance: two rasterisers may put an edge on
// either side of a dot boundary and blend it each their own way, but a mark of another colour,
// or one missing, is outside.
bool withinNeighbours(const QImage& img, int x, int y, QRgb colour, int tolerance)
{
    int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            if (!img.rect().contains(x + dx, y + dy))
                continue;
            const QRgb c = img.pixel(x + dx, y + dy);
            const int channels[3] = {qRed(c), qGreen(c), qBlue(c)};
            for (int k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], channels[k]);
                high[k] = std::max(high[k], channels[k]);
            }
        }
    const int wanted[3] = {qRed(colour), qGreen(colour), qBlue(colour)};
    for (int k = 0; k < 3; ++k)
        if (wanted[k] < low[k] - tolerance || wanted[k] > high[k] + tolerance)
            return false;
    return true;
}

// Both ways, so that a mark missing from either counts.
Difference compare(const QImage& ours, const QImage& reference, int tolerance, const QRect& within = {})
{
    Difference d;
    const QRect area = (within.isNull() ? reference.rect() : within) & ours.rect() & reference.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb a = ours.pixel(x, y), b = reference.pixel(x, y);
            d.ink += !alike(b, qRgb(255, 255, 255), tolerance);
            if (!withinNeighbours(reference, x, y, a, tolerance) || !withinNeighbours(ours, x, y, b, tolerance)) {
                if (d.unmatched++ == 0)
                    d.first = QPoint(x, y);
            }
        }
    return d;
}

QString describe(const Difference& d, const QImage& ours, const QImage& reference)
{
    return QStringLiteral("%1 of %2 dots unlike the reference's; the first at (%3, %4): #%5 against #%6")
        .arg(d.unmatched)
        .arg(d.ink)
        .arg(d.first.x())
        .arg(d.first.y())
        .arg(d.first.x() < 0 ? 0 : ours.pixel(d.first) & 0xffffff, 6, 16, QLatin1Char('0'))
        .arg(d.first.x() < 0 ? 0 : reference.pixel(d.first) & 0xffffff, 6, 16, QLatin1Char('0'));
}

// A picture to draw: a ramp of colours with, where `holes`, see-through and half see-through
// squares.
QImage picture(bool holes)
{
    QImage image(48, 32, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            int alpha = 255;
            if (holes && (x / 8 + y / 8) % 3 == 0)
                alpha = (x / 8) % 2 ? 0 : 128;
            image.setPixel(x, y, qRgba(x * 5, 255 - y * 7, (x * y) % 256, alpha));
        }
    return image;
}

// Text shaped once and handed over as glyphs: on a device that takes glyph runs as they are
// (ours), through it, as the label painter does; elsewhere as Qt draws a glyph run.
void drawShapedText(QPainter& p, const QString& text, QPointF at)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (QGlyphRun run : layout.glyphRuns()) {
        QList<QPointF> places = run.positions();
        for (QPointF& place : places)
            place += at;
        run.setPositions(places);
        if (GlyphRunDevice* device = GlyphRunDevice::of(p))
            device->drawGlyphs(p, run.rawFont(), run.glyphIndexes(), run.positions(), false);
        else
            p.drawGlyphRun(QPointF(), run);
    }
}

QRectF square(int i)
{
    return QRectF(16 + 96 * i, 32, 64, 64);
}

} // namespace

class TestPdfWriter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void stateAfterAClipEnds_data();
    void stateAfterAClipEnds();
    void drawsAsQtDrawsIt_data();
    void drawsAsQtDrawsIt();

private:
    // Paints the drawing on both writers and draws both files; false on failure.
    bool paintBoth(const Drawing& draw, QImage* ours, QImage* qts);
    // The drawing on our writer, drawn by pdftoppm.
    QImage paintOurs(const Drawing& draw);

    QTemporaryDir m_dir;
};

void TestPdfWriter::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty());
}

bool TestPdfWriter::paintBoth(const Drawing& draw, QImage* ours, QImage* qts)
{
    const QString tag = QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-') +
                        QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString oursPdf = m_dir.filePath(tag + QStringLiteral("-ours.pdf")), qtsPdf = m_dir.filePath(tag + QStringLiteral("-qt.pdf"));
    if (!writeOurs(oursPdf, draw) || !writeQts(qtsPdf, draw))
        return false;
    *ours = test::poppler::rasteriseColour(oursPdf, 1, kDpi);
    *qts = test::poppler::rasteriseColour(qtsPdf, 1, kDpi);
    return !ours->isNull() && ours->size() == qts->size();
}

QImage TestPdfWriter::paintOurs(const Drawing& draw)
{
    const QString pdf = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-') +
                                       QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) +
                                       QStringLiteral("-ours.pdf"));
    return writeOurs(pdf, draw) ? test::poppler::rasteriseColour(pdf, 1, kDpi) : QImage();
}

void TestPdfWriter::stateAfterAClipEnds_data()
{
    // A mark before a clip, one inside it with another pen or brush, and after the painter's
    // restore one with that same other pen or brush again: PDF restores at the clip's end what
    // was in force when the clip began, which the last mark must not take for its own.
    QTest::addColumn<Drawing>("draw");
    const auto threeMarks = [](std::function<void(QPainter&)> first, std::function<void(QPainter&)> other) {
        return Drawing([=](QPainter& p) {
            first(p);
            p.drawRect(square(0));
            p.save();
            p.setClipRect(square(1).adjusted(-8, -8, 8, 8));
            other(p);
            p.drawRect(square(1));
            p.restore();
            other(p);
            p.drawRect(square(2));
        });
    };
    QTest::newRow("fill colour") << threeMarks(
        [](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
        },
        [](QPainter& p) { p.setBrush(Qt::black); });
    QTest::newRow("stroke colour") << threeMarks(
        [](QPainter& p) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::white, 6));
        },
        [](QPainter& p) { p.setPen(QPen(Qt::black, 6)); });
    QTest::newRow("line width") << threeMarks(
        [](QPainter& p) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(Qt::black, 14));
        },
        [](QPainter& p) { p.setPen(QPen(Qt::black, 1)); });
}

void TestPdfWriter::stateAfterAClipEnds()
{
    QFETCH(Drawing, draw);
    QImage ours, qts;
    QVERIFY(paintBoth(draw, &ours, &qts));
    // The last mark as Qt's writer draws it, and the whole page too.
    const QRect last = square(2).adjusted(-10, -10, 10, 10).toAlignedRect();
    const Difference inLast = compare(ours, qts, 48, last);
    QVERIFY2(inLast.ink > 100, qPrintable(describe(inLast, ours, qts)));
    QVERIFY2(inLast.unmatched == 0, qPrintable(describe(inLast, ours, qts)));
    const Difference page = compare(ours, qts, 48);
    QVERIFY2(page.unmatched == 0, qPrintable(describe(page, ours, qts)));
}

void TestPdfWriter::drawsAsQtDrawsIt_data()
{
    // What a painter can ask for: what the writer does itself and what it leaves to the
    // painter to emulate, each in a drawing of its own.
    QTest::addColumn<Drawing>("draw");
    QTest::addColumn<Reference>("reference");
    const auto gradientIn = [](QGradient gradient) {
        gradient.setColorAt(0, QColor(220, 30, 30));
        gradient.setColorAt(0.5, QColor(250, 220, 40));
        gradient.setColorAt(1, QColor(20, 40, 200));
        return gradient;
    };
    const QRectF box(24, 24, 336, 96);

    QTest::newRow("solid fill") << Drawing([=](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 30, 40));
        p.drawRect(box);
    }) << Reference::QtPdfWriter;
    QTest::newRow("many rectangles, scaled") << Drawing([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.scale(3, 4);
        QList<QRectF> bars;
        for (int i = 0; i < 30; ++i)
            bars << QRectF(8 + 4 * i, 6, 1 + i % 3, 20);
        p.drawRects(bars);
    }) << Reference::QtPdfWriter;
    QTest::newRow("rotated ellipse, outlined") << Drawing([](QPainter& p) {
        p.setPen(QPen(Qt::darkGreen, 5));
        p.setBrush(QColor(120, 160, 250));
        p.translate(192, 72);
        p.rotate(25);
        p.drawEllipse(QPointF(), 150, 40);
    }) << Reference::QtPdfWriter;
    QTest::newRow("round caps and joins") << Drawing([](QPainter& p) {
        p.setPen(QPen(Qt::blue, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({{30, 110}, {120, 30}, {200, 110}, {350, 40}}));
    }) << Reference::QtPdfWriter;
    QTest::newRow("flat caps and mitred joins") << Drawing([](QPainter& p) {
        p.setPen(QPen(Qt::black, 12, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.drawPolyline(QPolygonF({{30, 110}, {120, 40}, {200, 110}, {350, 60}}));
    }) << Reference::QtPdfWriter;
    QTest::newRow("cosmetic pen under a scale") << Drawing([](QPainter& p) {
        QPen pen(Qt::black, 0);
        p.setPen(pen);
        p.scale(4, 3);
        p.drawRect(QRectF(8, 8, 80, 30));
        p.drawLine(QPointF(8, 8), QPointF(88, 38));
    }) << Reference::QtPdfWriter;
    for (const auto& [name, style] : {std::pair("dashes", Qt::DashLine), std::pair("dots", Qt::DotLine),
                                      std::pair("dash dot dot", Qt::DashDotDotLine)}) {
        QTest::newRow(name) << Drawing([style = style](QPainter& p) {
            p.setPen(QPen(Qt::black, 6, style));
            p.drawLine(QPointF(20, 40), QPointF(360, 40));
            p.setPen(QPen(Qt::darkRed, 3, style, Qt::RoundCap));
            p.drawEllipse(QRectF(40, 60, 300, 70));
        }) << Reference::QtPdfWriter;
    }
    QTest::newRow("own dash pattern with an offset") << Drawing([](QPainter& p) {
        QPen pen(Qt::black, 5, Qt::CustomDashLine, Qt::FlatCap);
        pen.setDashPattern({4, 2, 1, 2});
        pen.setDashOffset(3);
        p.setPen(pen);
        p.drawRect(QRectF(30, 30, 320, 80));
    }) << Reference::QtPdfWriter;
    QTest::newRow("cosmetic dashes under a scale") << Drawing([](QPainter& p) {
        QPen pen(Qt::black, 3, Qt::DashLine);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.scale(4, 3);
        p.drawRect(QRectF(8, 8, 80, 30));
    }) << Reference::QtPdfWriter;
    QTest::newRow("translucent fills") << Drawing([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 128));
        p.drawRect(QRectF(24, 24, 200, 96));
        p.setBrush(QColor(0, 80, 255, 90));
        p.drawEllipse(QRectF(150, 10, 200, 120));
    }) << Reference::QtPdfWriter;
    QTest::newRow("translucent pen") << Drawing([](QPainter& p) {
        p.setPen(QPen(QColor(200, 0, 0, 100), 16));
        p.drawLine(QPointF(20, 30), QPointF(360, 110));
        p.drawLine(QPointF(20, 110), QPointF(360, 30));
    }) << Reference::QtPdfWriter;
    QTest::newRow("painter opacity") << Drawing([=](QPainter& p) {
        p.setOpacity(0.4);
        p.setPen(QPen(Qt::black, 8));
        p.setBrush(Qt::darkBlue);
        p.drawRect(box);
    }) << Reference::QtPdfWriter;
    QTest::newRow("linear gradient") << Drawing([=](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(gradientIn(QLinearGradient(box.topLeft(), box.bottomRight())));
        p.drawRect(box);
    }) << Reference::QtPdfWriter;
    QTest::newRow("radial gradient") << Drawing([=](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(gradientIn(QRadialGradient(box.center(), 120)));
        p.drawEllipse(box);
    }) << Reference::QtPdfWriter;
    QTest::newRow("conical gradient") << Drawing([=](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(gradientIn(QConicalGradient(box.center(), 30)));
        p.drawRect(box);
    }) << Reference::QtPdfWriter;
    QTest::newRow("gradient of the shape's own box") << Drawing([=](QPainter& p) {
        QGradient gradient = gradientIn(QLinearGradient(0, 0, 1, 0));
        gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRect(QRectF(60, 30, 150, 80));
    }) << Reference::QtPdfWriter;
    QTest::newRow("gradient pen") << Drawing([=](QPainter& p) {
        p.setPen(QPen(QBrush(gradientIn(QLinearGradient(box.topLeft(), box.topRight()))), 14));
        p.drawLine(QPointF(20, 70), QPointF(360, 70));
    }) << Reference::QtPdfWriter;
    QTest::newRow("hatched brush") << Drawing([=](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QBrush(Qt::darkMagenta, Qt::DiagCrossPattern));
        p.drawRect(box);
    }) << Reference::Screen;
    QTest::newRow("texture brush") << Drawing([=](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QBrush(picture(false)));
        p.drawRect(box);
    }) << Reference::Screen;
    QTest::newRow("picture") << Drawing([](QPainter& p) {
        p.drawImage(QRectF(20, 20, 192, 96), picture(false));
    }) << Reference::Screen;
    QTest::newRow("see-through picture over a mark") << Drawing([](QPainter& p) {
        p.fillRect(QRectF(60, 40, 200, 40), Qt::black);
        p.drawImage(QRectF(20, 20, 192, 96), picture(true));
    }) << Reference::Screen;
    QTest::newRow("part of a picture, rotated") << Drawing([](QPainter& p) {
        p.translate(190, 20);
        p.rotate(30);
        p.drawPixmap(QRectF(0, 0, 128, 64), QPixmap::fromImage(picture(true)), QRectF(8, 8, 32, 16));
    }) << Reference::Screen;
    QTest::newRow("text") << Drawing([](QPainter& p) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(40);
        p.setFont(font);
        p.setPen(QColor(0, 90, 0));
        p.drawText(QPointF(20, 60), QStringLiteral("Kelvaro 1l0O"));
        p.setPen(QColor(0, 0, 0, 110));
        p.drawText(QPointF(20, 120), QStringLiteral("translucent"));
    }) << Reference::QtPdfWriter;
    QTest::newRow("text under opacity") << Drawing([](QPainter& p) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(40);
        p.setFont(font);
        p.setOpacity(0.5);
        p.setPen(Qt::black);
        p.drawText(QPointF(20, 60), QStringLiteral("Kelvaro 1l0O"));
    }) << Reference::QtPdfWriter;
    QTest::newRow("picture under opacity") << Drawing([](QPainter& p) {
        p.setOpacity(0.5);
        p.drawImage(QRectF(20, 20, 192, 96), picture(true));
    }) << Reference::Screen;
    QTest::newRow("text in a gradient") << Drawing([=](QPainter& p) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(60);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QPen(QBrush(gradientIn(QLinearGradient(box.topLeft(), box.topRight()))), 1));
        p.drawText(QPointF(20, 100), QStringLiteral("Kelvaro"));
    }) << Reference::QtPdfWriter;
    QTest::newRow("shaped glyphs, translucent") << Drawing([](QPainter& p) {
        p.setPen(QColor(0, 0, 160, 120));
        drawShapedText(p, QStringLiteral("Kelvaro 1l0O"), QPointF(20, 60));
    }) << Reference::QtPdfWriter;
    QTest::newRow("shaped glyphs under opacity") << Drawing([](QPainter& p) {
        p.setOpacity(0.5);
        p.setPen(Qt::black);
        drawShapedText(p, QStringLiteral("Kelvaro 1l0O"), QPointF(20, 60));
    }) << Reference::QtPdfWriter;
    QTest::newRow("clip path and even-odd fill") << Drawing([=](QPainter& p) {
        QPainterPath clip;
        clip.addEllipse(box);
        p.setClipPath(clip);
        QPainterPath rings;
        rings.setFillRule(Qt::OddEvenFill);
        for (int r = 10; r < 200; r += 20)
            rings.addEllipse(box.center(), r, r);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(rings);
    }) << Reference::QtPdfWriter;
    QTest::newRow("perspective") << Drawing([=](QPainter& p) {
        QTransform t;
        t.setMatrix(1, 0, 0.0015, 0.2, 1, 0, 0, 0, 1);
        p.setTransform(t);
        p.setPen(QPen(Qt::black, 4));
        p.setBrush(Qt::darkCyan);
        p.drawRect(QRectF(30, 20, 250, 80));
    }) << Reference::QtPdfWriter;
}

void TestPdfWriter::drawsAsQtDrawsIt()
{
    QFETCH(Drawing, draw);
    QFETCH(Reference, reference);
    QImage ours, theirs;
    if (reference == Reference::QtPdfWriter) {
        QVERIFY(paintBoth(draw, &ours, &theirs));
    } else {
        ours = paintOurs(draw);
        theirs = paintScreen(draw);
        QCOMPARE(ours.size(), theirs.size());
        ours = smoothed(ours);
        theirs = smoothed(theirs);
    }
    const Difference d = compare(ours, theirs, 48);
    QVERIFY2(d.ink > 200, qPrintable(describe(d, ours, theirs)));
    QVERIFY2(d.unmatched * 100 <= d.ink, qPrintable(describe(d, ours, theirs)));
}

QTEST_MAIN(TestPdfWriter)
#include "tst_pdfwriter.moc"
