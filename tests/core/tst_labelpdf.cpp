// Labels written as PDF by our own device, judged by tools we did not write: qpdf checks the
// file's structure, pdffonts its embedded faces, pdftotext reads its words and pdftoppm draws
// it; Qt's own PDF writer, painting the same labels, is what the words, places and pixels
// are held to.
#include "support/poppler.h"
#include "support/process.h"

#include "books/outputfile.h"
#include "printing/fontmap.h"
#include "printing/labellayout.h"
#include "printing/labelpipeline.h"
#include "printing/pageoutput.h"
#include "printing/glyphrundevice.h"
#include "printing/pagetarget.h"
#include "printing/shapedtext.h"
#include "templates/catalogue.h"
#include "templates/thermallabel.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRawFont>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace kelvaro;

namespace {

RowValues sender()
{
    return {{"姓名", "王小明"}, {"手机", "13900001111"}, {"地址", "浙江省杭州市西湖区文三路 100% \"正品\" 店"}, {"签名", "王小明 Sign"}};
}

// Recipients with the texts a writer of PDF strings can trip over: quotes, percent signs,
// parentheses and backslashes, Latin and Chinese in one text, a row with nothing at all.
QList<RowValues> rows()
{
    QList<RowValues> out;
    const QStringList names = {"欧阳秀英", "O'Brien \"Jack\"", "张三", "Anna (Li)", "李四\\王五", "诸葛亮"};
    const QStringList addresses = {"广东省深圳市南山区科技园 Building 7, Room 1203 \"East\" 50% off",
                                   "北京市朝阳区建国路88号 (东门) 100%",
                                   "上海市浦东新区世纪大道1号 <B座> 15F",
                                   "C:\\路径\\不是地址 % %% %d",
                                   "杭州市西湖区文三路478号华星时代广场A座",
                                   "新疆乌鲁木齐市天山区解放南路"};
    for (int i = 0; i < 18; ++i) {
        out.push_back({{"姓名", names[i % names.size()]},
                       {"城市", i % 2 ? QStringLiteral("深圳") : QStringLiteral("Beijing")},
                       {"手机", QStringLiteral("138%1").arg(12345678 + i * 7919)},
                       {"地址", addresses[i % addresses.size()]},
                       {"内件品名", i % 3 ? QStringLiteral("衬衫 T-shirt") : QStringLiteral("书 100%")},
                       {"数量", QString::number(i % 9 + 1)},
                       {"备注", i % 4 ? QStringLiteral("易碎 \"fragile\"") : QString()},
                       {"运单号", QString::number(770144272514LL + 4 * i)}});
    }
    out.insert(5, RowValues{});
    return out;
}

PrintSource labels(const QList<RowValues>& recipients)
{
    LabelState state;
    state.date = QStringLiteral("2026-03-05");
    return PrintSource(int(recipients.size()), [recipients, state](int i) -> PrintPage {
        return layoutLabel(thermalLabel(), sender(), recipients[i], state);
    });
}

// The same pages through Qt's PDF writer.
bool writeWithQt(const QString& path, const PrintSource& source)
{
    QPdfWriter writer(path);
    writer.setResolution(1200);
    return printPages(writer, source);
}

// Dark dots of one image with no dark dot within one dot of them in the other, both ways:
// what differs beyond the edges two rasterisers smooth each their own way.
int unmatchedInk(const QImage& a, const QImage& b, int* ink)
{
    const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
    const auto darkNear = [&](const QImage& img, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (qGray(img.pixel(x + dx, y + dy)) < 192)
                    return true;
        return false;
    };
    int unmatched = 0;
    *ink = 0;
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            if (qGray(a.pixel(x, y)) < 128) {
                ++*ink;
                unmatched += !darkNear(b, x, y);
            }
            if (qGray(b.pixel(x, y)) < 128)
                unmatched += !darkNear(a, x, y);
        }
    return unmatched;
}

bool soundToQpdf(const QString& pdf, QString* report)
{
    const test::ProcessResult check = test::runProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    *report = check.out + check.err;
    return check.code == 0 && check.out.contains(QStringLiteral("No syntax or stream encoding errors")) &&
           !check.out.contains(QStringLiteral("WARNING")) && check.err.isEmpty();
}

// Dark dots of a page inside a rectangle of layout px.
int inkIn(const QImage& page, const QRectF& px, int dpi)
{
    const double perPx = dpi / 96.0;
    const QRect dots = QRectF(px.topLeft() * perPx, px.size() * perPx).toAlignedRect() & page.rect();
    int n = 0;
    for (int y = dots.top(); y <= dots.bottom(); ++y)
        for (int x = dots.left(); x <= dots.right(); ++x)
            n += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    return n;
}

} // namespace

class TestLabelPdf : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fileIsSoundAndFacesAreSubsets();
    void wordsAndPlacesAsQtWritesThem();
    void looksAsQtDrawsIt();
    void textOfAnyScriptPrints_data();
    void textOfAnyScriptPrints();
    void glyphIdsOutsideTheFaceDrawNoOtherGlyph();
    void boldFieldsAreDrawnBold_data();
    void boldFieldsAreDrawnBold();
    void cancelledJobWritesNothing_data();
    void cancelledJobWritesNothing();

private:
    QTemporaryDir m_dir;
    QString m_ours;
    QString m_qts;
};

void TestLabelPdf::initTestCase()
{
    QVERIFY(m_dir.isValid());
    fonts::installSubstitutions();
    for (const char* tool : {"qpdf", "pdffonts", "pdftotext", "pdftoppm", "pdfinfo"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
    m_ours = m_dir.filePath(QStringLiteral("ours.pdf"));
    m_qts = m_dir.filePath(QStringLiteral("qt.pdf"));
    QString error;
    QVERIFY2(writePdf(m_ours, labels(rows()), &error), qPrintable(error));
    QVERIFY(writeWithQt(m_qts, labels(rows())));
}

void TestLabelPdf::fileIsSoundAndFacesAreSubsets()
{
    const test::ProcessResult check = test::runProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), m_ours});
    QVERIFY2(check.code == 0 && check.out.contains(QStringLiteral("No syntax or stream encoding errors")) &&
                 !check.out.contains(QStringLiteral("WARNING")) && check.err.isEmpty(),
             qPrintable(check.out + check.err));

    // Every label's page, at the label's size to the hundredth of a point (100.01 x 180.45 mm).
    const QList<QSizeF> sizes = test::poppler::pageSizes(m_ours);
    QCOMPARE(sizes.size(), rows().size());
    for (const QSizeF& size : sizes)
        QVERIFY2(qAbs(size.width() - 283.49) < 0.01 && qAbs(size.height() - 511.51) < 0.01,
                 qPrintable(QStringLiteral("%1 x %2 pt").arg(size.width()).arg(size.height())));

    // The label's three faces, each embedded once as a subset with a map back to Unicode.
    const test::ProcessResult fonts = test::runProgram(QStringLiteral("pdffonts"), {m_ours});
    QCOMPARE(fonts.code, 0);
    static const QRegularExpression line(QStringLiteral("^([A-Z]{6})\\+(\\S+)\\s+CID TrueType\\s+Identity-H\\s+yes\\s+yes\\s+yes\\s+\\d+\\s+0$"));
    QStringList faces;
    const QStringList lines = fonts.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    for (const QString& l : lines) {
        const QRegularExpressionMatch m = line.match(l.trimmed());
        QVERIFY2(m.hasMatch(), qPrintable(l));
        faces << m.captured(2).toLower();
    }
    QCOMPARE(faces.size(), 3);
    for (const char* face : {"wenquanyizenheimono", "umingcn", "kelvarosonglatin"})
        QVERIFY2(std::any_of(faces.begin(), faces.end(), [&](const QString& f) { return f.contains(QLatin1String(face)); }),
                 qPrintable(faces.join(QLatin1Char(' '))));
    // A subset: the whole Chinese faces are megabytes each.
    QVERIFY2(QFileInfo(m_ours).size() < 400 * 1024, qPrintable(QString::number(QFileInfo(m_ours).size())));
}

void TestLabelPdf::wordsAndPlacesAsQtWritesThem()
{
    const QList<QList<test::poppler::Word>> ours = test::poppler::words(m_ours), qts = test::poppler::words(m_qts);
    QCOMPARE(ours.size(), rows().size());
    QCOMPARE(qts.size(), ours.size());
    constexpr qreal kTolerancePt = 0.3 * 72 / 25.4;
    int words = 0;
    for (qsizetype p = 0; p < ours.size(); ++p) {
        QStringList mine, theirs;
        for (const test::poppler::Word& w : ours[p])
            mine << w.text;
        for (const test::poppler::Word& w : qts[p])
            theirs << w.text;
        QCOMPARE(mine, theirs);
        for (qsizetype i = 0; i < ours[p].size(); ++i, ++words) {
            const QRectF a = ours[p][i].box, b = qts[p][i].box;
            QVERIFY2(qAbs(a.left() - b.left()) < kTolerancePt && qAbs(a.top() - b.top()) < kTolerancePt &&
                         qAbs(a.right() - b.right()) < kTolerancePt && qAbs(a.bottom() - b.bottom()) < kTolerancePt,
                     qPrintable(QStringLiteral("page %1 \"%2\": (%3, %4, %5, %6) against (%7, %8, %9, %10) pt")
                                    .arg(p + 1)
                                    .arg(ours[p][i].text)
                                    .arg(a.left())
                                    .arg(a.top())
                                    .arg(a.right())
                                    .arg(a.bottom())
                                    .arg(b.left())
                                    .arg(b.top())
                                    .arg(b.right())
                                    .arg(b.bottom())));
        }
    }
    QVERIFY(words > 500);
    // The awkward texts read back as typed.
    QStringList first;
    for (const test::poppler::Word& w : ours[0])
        first << w.text;
    // pdftotext -bbox writes its words as HTML.
    const QString page = first.join(QLatin1Char(' '))
                             .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                             .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                             .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                             .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    for (const char* text : {"\"East\"", "50%", "100%", "\" 正品 \"", "2026-03-05", "770144272514", "Building 7, Room 1203"})
        QVERIFY2(page.contains(QString::fromUtf8(text)), qPrintable(text + QStringLiteral(" not in: ") + page));
}

void TestLabelPdf::looksAsQtDrawsIt()
{
    constexpr int kDpi = 150;
    for (int page : {1, 2, 6, 9}) {
        const QImage ours = test::poppler::rasterise(m_ours, page, kDpi), qts = test::poppler::rasterise(m_qts, page, kDpi);
        QVERIFY(!ours.isNull() && !qts.isNull());
        QVERIFY(qAbs(ours.width() - qts.width()) <= 1 && qAbs(ours.height() - qts.height()) <= 2);
        int ink = 0;
        const int unmatched = unmatchedInk(ours, qts, &ink);
        QVERIFY2(ink > 5000 && unmatched * 200 < ink,
                 qPrintable(QStringLiteral("page %1: %2 of %3 dark dots without a match").arg(page).arg(unmatched).arg(ink)));
    }
}

void TestLabelPdf::textOfAnyScriptPrints_data()
{
    QTest::addColumn<QString>("text");
    // Scripts no face here has: Qt draws them in a stand-in face of boxes, with no font file,
    // tables or name.
    QTest::newRow("Devanagari") << QStringLiteral("नई दिल्ली");
    QTest::newRow("Bengali") << QStringLiteral("ঢাকা");
    QTest::newRow("Tamil") << QStringLiteral("சென்னை");
    QTest::newRow("Sinhala") << QStringLiteral("කොළඹ");
    QTest::newRow("Khmer") << QStringLiteral("ភ្នំពេញ");
    QTest::newRow("Gurmukhi") << QStringLiteral("ਅੰਮ੍ਰਿਤਸਰ");
    QTest::newRow("Malayalam") << QStringLiteral("കൊച്ചി");
    QTest::newRow("Telugu") << QStringLiteral("హైదరాబాద్");
    QTest::newRow("Syriac") << QStringLiteral("ܐܪܡܝܐ");
    QTest::newRow("Thaana") << QStringLiteral("މާލެ");
    QTest::newRow("mixed in one text") << QStringLiteral("Rajesh नई दिल्ली 北京 ঢাকা");
    // Scripts a face here lacks, drawn as that face's missing glyph.
    QTest::newRow("Thai") << QStringLiteral("กรุงเทพ");
    QTest::newRow("Tibetan") << QStringLiteral("ལྷ་ས");
    QTest::newRow("Myanmar") << QStringLiteral("ရန်ကုန်");
    // Characters that come from faces the label does not name, or from none.
    QTest::newRow("emoji") << QStringLiteral("📦😀👍🏽");
    QTest::newRow("private use") << QString::fromUcs4(U"\uE000\uF8FF\U000F0000\U0010FFFD");
    QTest::newRow("unassigned") << QString::fromUcs4(U"\u0378\u0379\uFDD0\U0002FFFD\U0003FFFD");
}

void TestLabelPdf::textOfAnyScriptPrints()
{
    // The text in every recipient column printed as text but the mobile, the count and the
    // 运单号; a second label the same without it. A batch, as a batch window prints it.
    QFETCH(QString, text);
    RowValues recipient = {{"手机", "13812345678"}, {"数量", "3"}, {"运单号", "771234567890"}};
    RowValues blank = recipient;
    for (const char* column : {"姓名", "城市", "地址", "内件品名", "备注"})
        recipient[QString::fromUtf8(column)] = text;
    const RowValues from = ::sender(); // not QObject::sender()
    LabelState state;
    state.date = QStringLiteral("2026-03-05");
    auto pipeline = std::make_shared<LabelPipeline>(thermalLabel(), from, state, 2,
                                                    [=](int i) { return i == 0 ? recipient : blank; });
    const QString pdf = m_dir.filePath(QStringLiteral("script-%1.pdf").arg(QTest::currentDataTag()));
    QString error;
    QVERIFY2(writePdf(pdf, PrintSource(2, [pipeline](int i) -> PrintPage { return pipeline->page(i); }), &error),
             qPrintable(error));
    QString report;
    QVERIFY2(soundToQpdf(pdf, &report), qPrintable(report));

    // Every word of the label without the text reads back from the label with it.
    const QList<QList<test::poppler::Word>> pages = test::poppler::words(pdf);
    QCOMPARE(pages.size(), 2);
    QStringList with;
    for (const test::poppler::Word& w : pages[0])
        with << w.text;
    int words = 0;
    for (const test::poppler::Word& w : pages[1]) {
        QVERIFY2(with.removeOne(w.text), qPrintable(w.text + QStringLiteral(" lost; read: ") + with.join(QLatin1Char(' '))));
        ++words;
    }
    QVERIFY2(words > 20, qPrintable(QString::number(words)));
    for (const char* token : {"13812345678", "771234567890", "2026-03-05", "13900001111"})
        QVERIFY2(pages[0].end() != std::find_if(pages[0].begin(), pages[0].end(),
                                                [&](const test::poppler::Word& w) { return w.text == QLatin1String(token); }),
                 token);

    // The text is drawn as the face Qt shaped it with draws it: ink in each of its boxes that
    // the label without it has not, wherever a glyph there has an outline (a face's missing
    // glyph may be blank).
    constexpr int kDpi = 100;
    const QImage drawn = test::poppler::rasterise(pdf, 1, kDpi), empty = test::poppler::rasterise(pdf, 2, kDpi);
    QVERIFY(!drawn.isNull() && !empty.isNull());
    int boxes = 0;
    for (const LabelItem& item : layoutLabel(thermalLabel(), from, recipient, state).items) {
        const bool outlined = item.value == text && std::any_of(item.glyphs.begin(), item.glyphs.end(), [](const QGlyphRun& run) {
            const QList<quint32> ids = run.glyphIndexes();
            return std::any_of(ids.begin(), ids.end(), [&](quint32 id) { return !run.rawFont().pathForGlyph(id).isEmpty(); });
        });
        if (!outlined)
            continue;
        ++boxes;
        const int ink = inkIn(drawn, item.box, kDpi), before = inkIn(empty, item.box, kDpi);
        QVERIFY2(ink > before + 10, qPrintable(QStringLiteral("%1: %2 dark dots against %3").arg(item.name()).arg(ink).arg(before)));
    }
    QVERIFY(boxes >= 1);
}

void TestLabelPdf::glyphIdsOutsideTheFaceDrawNoOtherGlyph()
{
    // Glyph ids come to the device with their face; one the face has not must not come out as
    // a glyph it has (ids are written in 16 bits) or as one the embedded face lacks.
    QFont song(fonts::song());
    song.setPixelSize(40);
    const QList<QGlyphRun> runs = shapeLine(QStringLiteral("中"), song, true).glyphs;
    QCOMPARE(runs.size(), 1);
    const QRawFont face = runs[0].rawFont();
    const quint32 glyph = runs[0].glyphIndexes().value(0);
    const quint32 count = quint32(quint8(face.fontTable("maxp")[4])) << 8 | quint8(face.fontTable("maxp")[5]);
    QVERIFY(glyph > 0 && glyph < count);
    const QList<quint32> ids = {glyph, glyph + 0x10000, count, count + 7};
    const QString pdf = m_dir.filePath(QStringLiteral("glyph-ids.pdf"));
    {
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const std::unique_ptr<PageTarget> target = pdfWriterTarget(file);
        target->setPaper(QSizeF(100, 30));
        QPainter painter(&target->device());
        painter.setPen(Qt::black);
        GlyphRunDevice* device = GlyphRunDevice::of(painter);
        QVERIFY(device);
        for (qsizetype i = 0; i < ids.size(); ++i)
            device->drawGlyphs(painter, face, {ids[i]}, {QPointF(10 + 80 * i, 60)}, false);
        QVERIFY(painter.end());
        QVERIFY(!target->failed());
    }
    QString report;
    QVERIFY2(soundToQpdf(pdf, &report), qPrintable(report));
    // The glyph the face has, and nothing where the others were drawn.
    constexpr int kDpi = 96;
    const QImage page = test::poppler::rasterise(pdf, 1, kDpi);
    QVERIFY(!page.isNull());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const int ink = inkIn(page, QRectF(80 * i, 0, 80, 100), kDpi);
        QVERIFY2((ink > 50) == (i == 0), qPrintable(QStringLiteral("glyph %1: %2 dark dots").arg(ids[i]).arg(ink)));
    }
}

void TestLabelPdf::boldFieldsAreDrawnBold_data()
{
    // Fields the label prints bold, in each bold face and size: a caption, a column's value
    // and the brand line, in 黑体 and 宋体.
    QTest::addColumn<QString>("component");
    for (const char* name : {"QRLabel8", "QRDBText1", "QRLabel4", "QRLabel9"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestLabelPdf::boldFieldsAreDrawnBold()
{
    // One field alone on a label as laid out, and the same glyphs at the same places in the
    // regular weight of the same faces: none of the faces has a bold cut, so bold is only the
    // ink the writer adds.
    QFETCH(QString, component);
    RowValues recipient = rows()[0];
    LabelState state;
    state.date = QStringLiteral("2026-03-05");
    const LabelLayout laid = layoutLabel(thermalLabel(), ::sender(), recipient, state);
    const LabelItem* found = laid.item(component);
    QVERIFY(found && !found->glyphs.isEmpty());
    QVERIFY(found->font.bold());
    LabelItem bold = *found, regular = *found;
    regular.glyphs.clear();
    for (QGlyphRun run : bold.glyphs) {
        QVERIFY(run.rawFont().weight() >= QFont::Bold);
        QFont face(run.rawFont().familyName());
        face.setPixelSize(int(run.rawFont().pixelSize()));
        face.setBold(false);
        const QRawFont plain = QRawFont::fromFont(face);
        QCOMPARE(plain.familyName(), run.rawFont().familyName());
        QCOMPARE(plain.fontTable("head"), run.rawFont().fontTable("head")); // the same face
        QVERIFY(plain.weight() < QFont::Bold);
        run.setRawFont(plain);
        regular.glyphs << run;
    }
    const LabelLayout boldAlone{laid.shift, {bold}}, regularAlone{laid.shift, {regular}};
    const QString pdf = m_dir.filePath(QStringLiteral("bold-%1.pdf").arg(component));
    QString error;
    QVERIFY2(writePdf(pdf, PrintSource(2, [&](int i) -> PrintPage { return i == 0 ? boldAlone : regularAlone; }), &error),
             qPrintable(error));
    constexpr int kDpi = 200;
    const QImage boldPage = test::poppler::rasterise(pdf, 1, kDpi), regularPage = test::poppler::rasterise(pdf, 2, kDpi);
    QVERIFY(!boldPage.isNull() && !regularPage.isNull());
    const QRectF area = bold.ink.isEmpty() ? bold.box : bold.ink;
    const int boldInk = inkIn(boldPage, area, kDpi), regularInk = inkIn(regularPage, area, kDpi);
    // Emboldened, these fields take a third more ink or more; a fifth is asked.
    QVERIFY2(regularInk > 100 && boldInk * 5 > regularInk * 6,
             qPrintable(QStringLiteral("%1 dark dots bold against %2 regular").arg(boldInk).arg(regularInk)));
}

void TestLabelPdf::cancelledJobWritesNothing_data()
{
    QTest::addColumn<int>("cancelAt"); // pages done when 取消 is pressed
    const int pages = int(rows().size());
    QTest::newRow("after the first page") << 1;
    QTest::newRow("half way") << pages / 2;
    QTest::newRow("after the last page") << pages;
}

void TestLabelPdf::cancelledJobWritesNothing()
{
    QFETCH(int, cancelAt);
    // Onto a device that keeps what it is given: not a byte more once the job is cancelled, so
    // no fonts and no trailer.
    QBuffer out;
    QVERIFY(out.open(QIODevice::WriteOnly));
    qint64 atCancel = -1;
    PrintHooks hooks;
    hooks.pageDone = [&](int done) {
        if (done < cancelAt)
            return true;
        atCancel = out.size();
        return false;
    };
    QCOMPARE(writeLabelPdf(out, labels(rows()), hooks), PrintOutcome::Stopped);
    QVERIFY(atCancel >= 0);
    QCOMPARE(out.size(), atCancel);
    for (const char* written : {"/FontFile2", "trailer", "%%EOF"})
        QVERIFY2(!out.data().contains(written), written);

    // Into a named file, as a job's output is written: neither it nor a temporary file remains.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString named = dir.filePath(QStringLiteral("labels.pdf"));
    {
        OutputFile file(named);
        QVERIFY(file.open());
        hooks.pageDone = [&](int done) { return done < cancelAt; };
        QCOMPARE(writeLabelPdf(file, labels(rows()), hooks), PrintOutcome::Stopped);
    }
    QVERIFY(!QFileInfo::exists(named));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
}

QTEST_MAIN(TestLabelPdf)
#include "tst_labelpdf.moc"
