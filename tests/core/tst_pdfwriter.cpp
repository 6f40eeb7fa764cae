// The program's own PDF writer, given any drawing: the same drawing painted on it and on Qt's
// QPdfWriter, both drawn by poppler's pdftoppm, must come out alike.
#include "support/poppler.h"

#include "printing/pagetarget.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace kelvaro;

using Drawing = std::function<void(QPainter&)>;
Q_DECLARE_METATYPE(Drawing)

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

// Both ways, so that a mark missing from either counts; the dot's neighbours are looked at
// because an edge may fall on either side of a dot boundary.
Difference compare(const QImage& ours, const QImage& reference, int tolerance, const QRect& within = {})
{
    Difference d;
    const QRect area = (within.isNull() ? reference.rect() : within) & ours.rect() & reference.rect();
    const auto matchNear = [&](const QImage& img, int x, int y, QRgb colour) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (img.rect().contains(x + dx, y + dy) && alike(img.pixel(x + dx, y + dy), colour, tolerance))
                    return true;
        return false;
    };
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb a = ours.pixel(x, y), b = reference.pixel(x, y);
            d.ink += !alike(b, qRgb(255, 255, 255), tolerance);
            if (!matchNear(reference, x, y, a) || !matchNear(ours, x, y, b)) {
                if (d.unmatched++ == 0)
                    d.first = QPoint(x, y);
            }
        }
    return d;
}

QString describe(const Difference& d, const QImage& ours, const QImage& reference)
{
    return QStringLiteral("%1 of %2 dots unlike Qt's; the first at (%3, %4): #%5 against #%6")
        .arg(d.unmatched)
        .arg(d.ink)
        .arg(d.first.x())
        .arg(d.first.y())
        .arg(d.first.x() < 0 ? 0 : ours.pixel(d.first) & 0xffffff, 6, 16, QLatin1Char('0'))
        .arg(d.first.x() < 0 ? 0 : reference.pixel(d.first) & 0xffffff, 6, 16, QLatin1Char('0'));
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

private:
    // Paints the drawing on both writers and draws both files; false on failure.
    bool paintBoth(const Drawing& draw, QImage* ours, QImage* qts);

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

QTEST_MAIN(TestPdfWriter)
#include "tst_pdfwriter.moc"
