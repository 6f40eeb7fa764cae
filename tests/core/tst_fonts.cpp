// The faces behind the Windows names: Latin letters that read right at the widths the
// catalogue's boxes were laid out with, and bold that comes out bold on every device.
#include "printing/fontmap.h"
#include "printing/pagelayout.h"

#include "support/poppler.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QtTest>

using namespace kelvaro;

namespace {

QFont faceAt(const QString& family, int px, bool bold)
{
    QFont font(family);
    font.setPixelSize(px);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// The Arphic face on its own, as the boxes were measured before the Latin face came in front.
QFont bareFace(const QString& installedFamily, int px, bool bold)
{
    QFont font = faceAt(installedFamily, px, bold);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

struct LineMeasure {
    qreal advance = 0;
    qreal ascent = 0;
    qreal descent = 0;
    QStringList faces; // the installed faces that drew the text, in order
};

LineMeasure measure(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font, layoutMetricsDevice());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    LineMeasure m{QFontMetricsF(font, layoutMetricsDevice()).horizontalAdvance(text), line.ascent(), line.descent(), {}};
    for (const QGlyphRun& run : layout.glyphRuns())
        m.faces << run.rawFont().familyName();
    return m;
}

// One character drawn alone, black on white, at the same origin for every character.
QImage glyphImage(QChar c, const QFont& font)
{
    const int px = font.pixelSize();
    QImage image(px * 2, px * 2, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(px / 2.0, px * 1.4), QString(c));
    return image;
}

// How unlike two glyph pictures are: the pixels inked in one and not the other, over the
// pixels inked in either (0 the same glyph, 1 nothing in common).
qreal unlikeness(const QImage& a, const QImage& b)
{
    int either = 0, onlyOne = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* la = a.constScanLine(y);
        const uchar* lb = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            const bool inkA = la[x] < 128, inkB = lb[x] < 128;
            either += inkA || inkB;
            onlyOne += inkA != inkB;
        }
    }
    return either ? qreal(onlyOne) / either : 0;
}

int ink(const QImage& grey)
{
    int dark = 0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            dark += 255 - line[x];
    }
    return dark / 255;
}

} // namespace

class TestFonts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void eachWindowsFaceDrawsFromItsSubstitutes_data();
    void eachWindowsFaceDrawsFromItsSubstitutes();
    void latinMeasuresAsTheBoxesWereLaidOut_data();
    void latinMeasuresAsTheBoxesWereLaidOut();
    void lineHeightsAreTheArphicFaces_data();
    void lineHeightsAreTheArphicFaces();
    void latinLettersAreDistinct_data();
    void latinLettersAreDistinct();
    void boldInksHeavierOnScreenAndInPdf_data();
    void boldInksHeavierOnScreenAndInPdf();

private:
    QTemporaryDir m_dir;
};

void TestFonts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    fonts::installSubstitutions();
}

void TestFonts::eachWindowsFaceDrawsFromItsSubstitutes_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("latinFace");
    QTest::addColumn<QString>("cjkFace");
    QTest::newRow("宋体") << fonts::song() << "Kelvaro Song Latin" << "AR PL UMing CN";
    QTest::newRow("华文新魏") << fonts::xinwei() << "Kelvaro Kai Latin" << "AR PL UKai CN";
    QTest::newRow("黑体") << fonts::hei() << "WenQuanYi Zen Hei Mono" << "WenQuanYi Zen Hei Mono";
}

void TestFonts::eachWindowsFaceDrawsFromItsSubstitutes()
{
    QFETCH(QString, face);
    QFETCH(QString, latinFace);
    QFETCH(QString, cjkFace);
    for (bool bold : {false, true}) {
        QCOMPARE(measure(QStringLiteral("Excel"), faceAt(face, 15, bold)).faces.join(QLatin1Char(',')).toLower(), latinFace.toLower());
        QCOMPARE(measure(QStringLiteral("导入"), faceAt(face, 15, bold)).faces.join(QLatin1Char(',')).toLower(), cjkFace.toLower());
    }
}

void TestFonts::latinMeasuresAsTheBoxesWereLaidOut_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("arphic");
    QTest::addColumn<int>("px");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("width"); // half an em a Latin character, a whole one a Chinese one
    const QString song = fonts::song(), uming = QStringLiteral("AR PL UMing CN");
    QTest::newRow("mobile number") << song << uming << 15 << "13812345678" << 11 * 7.5;
    QTest::newRow("telephone") << song << uming << 15 << "0571-88888888" << 13 * 7.5;
    QTest::newRow("address with Latin") << song << uming << 15 << "SOHO现代城A座1201室" << 9 * 7.5 + 5 * 15.0;
    QTest::newRow("English address") << song << uming << 15 << "Room 1205, Huaxing Tower" << 24 * 7.5;
    QTest::newRow("every printable ASCII") << song << uming << 15
                                           << " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"
                                           << 95 * 7.5;
    QTest::newRow("Chinese quotes stay whole") << song << uming << 15 << "“顺丰”……" << 6 * 15.0;
    QTest::newRow("web address") << song << uming << 15 << "www.kelvaro.example" << 19 * 7.5;
    QTest::newRow("city at 21.75 pt") << song << uming << 29 << "HK 852" << 6 * 14.5;
    QTest::newRow("city at 36 pt") << song << uming << 48 << "Xi'an" << 5 * 24.0;
    QTest::newRow("city at 42 pt") << song << uming << 56 << "ABC-123" << 7 * 28.0;
    // UKai's v is 511/1024 em wide, a hair under half.
    QTest::newRow("brand line") << fonts::xinwei() << QStringLiteral("AR PL UKai CN") << 19 << "Kelvaro(www.kelvaro.example)"
                                << 26 * 9.5 + 2 * 19 * 511.0 / 1024;
}

void TestFonts::latinMeasuresAsTheBoxesWereLaidOut()
{
    QFETCH(QString, face);
    QFETCH(QString, arphic);
    QFETCH(int, px);
    QFETCH(QString, text);
    QFETCH(qreal, width);
    for (bool bold : {false, true}) {
        const qreal substituted = measure(text, faceAt(face, px, bold)).advance;
        // Advances are held in 1/64 px.
        QVERIFY2(qAbs(substituted - width) < 0.05, qPrintable(QStringLiteral("%1 px, bold %2: %3").arg(px).arg(bold).arg(substituted)));
        QCOMPARE(substituted, measure(text, bareFace(arphic, px, bold)).advance);
    }
}

void TestFonts::lineHeightsAreTheArphicFaces_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<QString>("arphic");
    QTest::newRow("宋体") << fonts::song() << "AR PL UMing CN";
    QTest::newRow("华文新魏") << fonts::xinwei() << "AR PL UKai CN";
}

void TestFonts::lineHeightsAreTheArphicFaces()
{
    QFETCH(QString, face);
    QFETCH(QString, arphic);
    // A line of Latin alone, of Chinese alone and of both is as tall as the Arphic face makes
    // it, at every size, those with bitmap strikes (11 to 16 px in UMing) included.
    for (int px = 8; px <= 72; ++px) {
        for (const QString& text : {QStringLiteral("13812345678"), QStringLiteral("北京"), QStringLiteral("A座12室")}) {
            const LineMeasure now = measure(text, faceAt(face, px, true));
            const LineMeasure before = measure(text, bareFace(arphic, px, true));
            const QString where = QStringLiteral("%1 px %2").arg(px).arg(text);
            QVERIFY2(now.ascent == before.ascent, qPrintable(where));
            QVERIFY2(now.descent == before.descent, qPrintable(where));
        }
    }
}

void TestFonts::latinLettersAreDistinct_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("px");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("distinct");
    for (const QString& face : {fonts::song(), fonts::xinwei(), fonts::hei()})
        for (const auto& [px, bold] : {std::pair{15, true}, {15, false}, {19, true}, {48, true}})
            QTest::addRow("%s %d px%s", qPrintable(face), px, bold ? " bold" : "") << face << px << bold << true;
    // What the fields printed before: the Arphic face's own l is its 1.
    QTest::newRow("bare AR PL UMing CN") << "AR PL UMing CN" << 15 << true << false;
    QTest::newRow("bare AR PL UKai CN") << "AR PL UKai CN" << 19 << true << false;
}

void TestFonts::latinLettersAreDistinct()
{
    QFETCH(QString, family);
    QFETCH(int, px);
    QFETCH(bool, bold);
    QFETCH(bool, distinct);
    const QFont font = family.startsWith(QLatin1String("AR PL")) ? bareFace(family, px, bold) : faceAt(family, px, bold);
    const QString letters = QStringLiteral("l1IO0");
    qreal least = 1;
    QString closest;
    for (int i = 0; i < letters.size(); ++i)
        for (int j = i + 1; j < letters.size(); ++j) {
            const qreal u = unlikeness(glyphImage(letters[i], font), glyphImage(letters[j], font));
            if (u < least) {
                least = u;
                closest = letters.mid(i, 1) + QStringLiteral(" and ") + letters.mid(j, 1);
            }
        }
    // Distinct: of the pixels either of two of them inks, over 15 % are inked by one only
    // (the Arphic faces' l and 1 share 89 % or more at these sizes).
    const QString what = QStringLiteral("closest: %1 (%2)").arg(closest).arg(least);
    QVERIFY2((least > 0.15) == distinct, qPrintable(what));
    if (!distinct)
        QCOMPARE(closest, QStringLiteral("l and 1"));
}

void TestFonts::boldInksHeavierOnScreenAndInPdf_data()
{
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("px");
    QTest::addColumn<QString>("text");
    // Latin and Chinese apart: each comes from a face of its own.
    for (const QString& face : {fonts::song(), fonts::xinwei(), fonts::hei()})
        for (int px : {15, 19, 56, 80})
            for (const QString& text : {QStringLiteral("Kelvaro 13812345678"), QStringLiteral("收件人地址浙江省杭州市")})
                QTest::addRow("%s %d px %s", qPrintable(face), px, qPrintable(text)) << face << px << text;
}

void TestFonts::boldInksHeavierOnScreenAndInPdf()
{
    QFETCH(QString, face);
    QFETCH(int, px);
    QFETCH(QString, text);
    const QFont regular = faceAt(face, px, false);
    const QFont bold = faceAt(face, px, true);
    const int width = int(QFontMetricsF(regular, layoutMetricsDevice()).horizontalAdvance(text)) + px;
    const int height = px * 2;

    // On screen: the same text painted on an image.
    const auto screen = [&](const QFont& font) {
        QImage image(width, height, QImage::Format_Grayscale8);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(px / 2.0, px * 1.3), text);
        painter.end();
        return ink(image);
    };
    const qreal screenRatio = qreal(screen(bold)) / screen(regular);

    // In PDF: both lines on one page, read back by poppler.
    const QString pdf = m_dir.filePath(QStringLiteral("bold-%1-%2.pdf").arg(face).arg(px));
    {
        QPdfWriter writer(pdf);
        writer.setResolution(96);
        writer.setPageSize(QPageSize(QSizeF(width * 0.75, height * 2 * 0.75), QPageSize::Point));
        writer.setPageMargins(QMarginsF());
        QPainter painter(&writer);
        painter.setFont(regular);
        painter.drawText(QPointF(px / 2.0, px * 1.3), text);
        painter.setFont(bold);
        painter.drawText(QPointF(px / 2.0, height + px * 1.3), text);
    }
    const QImage page = test::poppler::rasterise(pdf, 1, 192);
    QVERIFY(!page.isNull());
    const int split = height * 2; // 192 dpi: two page pixels a layout px
    const qreal pdfRatio = qreal(ink(page.copy(0, split, page.width(), page.height() - split))) / ink(page.copy(0, 0, page.width(), split));

    const QString what = QStringLiteral("bold over regular ink: screen %1, PDF %2").arg(screenRatio).arg(pdfRatio);
    // Emboldened outlines on screen; in PDF a stroked fill, thinner at large sizes.
    QVERIFY2(screenRatio > 1.4 && pdfRatio > 1.15, qPrintable(what));
}

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
