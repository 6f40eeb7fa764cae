// The thermal label: its table read strictly, every component at its place on paper (read
// back with pdftotext -bbox), and every barcode read back by zxing-cpp and zbarimg from a
// 203 dpi rasterisation, as a thermal printer would print it.
#include "support/barcodescan.h"
#include "support/poppler.h"

#include "printing/barcode.h"
#include "printing/fontmap.h"
#include "printing/labellayout.h"
#include "printing/pageoutput.h"
#include "templates/catalogue.h"
#include "templates/thermallabel.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kelvaro;

namespace {

constexpr qreal kPtPerMm = 72.0 / 25.4;
constexpr qreal kToleranceMm = 0.3;

struct Word {
    QString text;
    QRectF boxMm; // from the page's top-left corner
};

// The words of every page in mm. A text that mixes Chinese and Latin is drawn in two faces
// (the Latin face first, the Chinese one after it), and pdftotext splits it where the face
// changes: pieces that touch on one line are one word again.
QList<QList<Word>> pdfWords(const QString& pdf)
{
    QList<QList<Word>> pages;
    for (const QList<test::poppler::Word>& page : test::poppler::words(pdf)) {
        QList<Word> words;
        for (const test::poppler::Word& w : page) {
            const QRectF box(w.box.topLeft() / kPtPerMm, w.box.size() / kPtPerMm);
            if (!words.isEmpty() && qAbs(words.last().boxMm.top() - box.top()) < 0.05 &&
                qAbs(words.last().boxMm.right() - box.left()) < 0.05) {
                words.last().text += w.text;
                words.last().boxMm = words.last().boxMm.united(box);
                continue;
            }
            words.push_back({w.text, box});
        }
        pages.push_back(words);
    }
    return pages;
}

// The components that print text, where they start on the label (left, top in mm).
struct Place {
    const char* name;
    double left;
    double top;
};
constexpr Place kTextPlaces[] = {
    {"QRLabel9", 14.82, 2.65},    {"QRLabel8", 74.08, 8.47},     {"QRDBText1", 35.98, 18.52},  {"QRDBText3", 35.98, 41.01},
    {"QRDBText4", 16.93, 46.57},  {"QRDBText5", 46.57, 46.57},   {"QRLabel1", 6.35, 49.74},    {"QRRichText1", 16.93, 51.86},
    {"QRDBText6", 16.93, 65.62},  {"QRDBText7", 46.57, 65.62},   {"QRLabel2", 6.35, 68.79},    {"QRRichText2", 16.93, 70.91},
    {"QRDBText8", 6.35, 84.67},   {"QRDBText9", 84.67, 84.67},   {"QRDBText10", 6.35, 89.96},  {"QRDBText11", 6.35, 95.25},
    {"QRLabel4", 42.33, 95.25},   {"QRLabel3", 6.35, 100.54},    {"QRLabel5", 53.45, 100.54},  {"QRDBText13", 52.92, 123.83},
    {"QRDBText14", 16.93, 129.12}, {"QRDBText15", 46.57, 129.12}, {"QRLabel6", 6.35, 132.29},   {"QRRichText3", 16.93, 134.41},
    {"QRDBText16", 16.93, 148.17}, {"QRDBText17", 46.57, 148.17}, {"QRLabel7", 6.35, 151.34},   {"QRRichText4", 16.93, 153.46},
    {"QRDBText18", 6.35, 167.22}, {"QRDBText19", 84.67, 167.22},
};

// A row whose every column the label prints holds a token of its own.
RowValues senderRow()
{
    return {{"姓名", "SNAME"}, {"手机", "SMOBILE"}, {"地址", "SADDRESS"}, {"签名", "SSIGN"}};
}
RowValues recipientRow(const QString& waybill = QStringLiteral("771234567890"))
{
    return {{"姓名", "RNAME"},     {"城市", "RCITY"},   {"手机", "RMOBILE"}, {"地址", "RADDRESS"},
            {"内件品名", "RGOODS"}, {"数量", "RCOUNT"}, {"备注", "RNOTE"},   {"运单号", waybill}};
}

QString expectedText(const LabelComponent& c, const RowValues& sender, const RowValues& recipient, const QString& date)
{
    switch (c.kind) {
    case LabelKind::Brand: return QStringLiteral("Kelvaro(www.kelvaro.example)");
    case LabelKind::Text: return c.caption;
    case LabelKind::Date: return date;
    default: return (c.side == Side::Sender ? sender : recipient).value(c.column);
    }
}

QString table() { return builtInThermalTable(); }

// The built-in table with one line replaced (matched by its first cell) or added.
QString withLine(const QString& name, const QString& line)
{
    QStringList lines = table().split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.startsWith(name + QLatin1Char('\t'))) {
            l = line;
            return lines.join(QLatin1Char('\n'));
        }
    return table() + line + QLatin1Char('\n');
}

int lineOf(const QString& text, const QString& name)
{
    // The last line of that name: a repeated component is refused where it comes again.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = int(lines.size()) - 1; i >= 0; --i)
        if (lines[i].startsWith(name + QLatin1Char('\t')))
            return i + 1;
    return 0;
}

} // namespace

class TestThermalLabel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tableHoldsEveryComponent();
    void corruptTableIsRefused_data();
    void corruptTableIsRefused();
    void everyTextAtItsPlace_data();
    void everyTextAtItsPlace();
    void barcodesScan_data();
    void barcodesScan();
    void shiftMovesEverythingButTheBlankLabel();
    void screenShowsColumnNamesUntilRendered();

private:
    QTemporaryDir m_dir;
};

void TestThermalLabel::initTestCase()
{
    QVERIFY(m_dir.isValid());
    fonts::installSubstitutions();
    for (const char* tool : {"pdftotext", "pdftoppm", "zbarimg"})
        QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
}

void TestThermalLabel::tableHoldsEveryComponent()
{
    const ThermalLabel& label = thermalLabel();
    QCOMPARE(int(label.components.size()), 34);
    // With the four screen memos that go with the address blocks, the 38 items that move.
    QStringList names;
    for (const LabelComponent& c : label.components)
        names << c.name;
    QStringList expected = {"QRHRule1", "QRHRule2"};
    for (int i = 1; i <= 4; ++i)
        expected << QStringLiteral("QRRichText%1").arg(i);
    for (int i = 1; i <= 9; ++i)
        expected << QStringLiteral("QRLabel%1").arg(i);
    for (int i = 1; i <= 19; ++i)
        expected << QStringLiteral("QRDBText%1").arg(i);
    names.sort();
    expected.sort();
    QCOMPARE(names, expected);
    QCOMPARE(label.find(QStringLiteral("QRDBText2"))->kind, LabelKind::Barcode);
    QCOMPARE(label.find(QStringLiteral("QRDBText12"))->boxMm, QRectF(50.80, 116.42, 22.49, 7.67));
    QCOMPARE(label.find(QStringLiteral("QRDBText11"))->side, Side::Sender);
    QCOMPARE(label.find(QStringLiteral("QRDBText11"))->column, QStringLiteral("签名"));
    QCOMPARE(label.find(QStringLiteral("QRDBText1"))->fontFamily, QStringLiteral("黑体"));
    QCOMPARE(label.find(QStringLiteral("QRLabel4"))->caption, QStringLiteral("收件签字："));
}

void TestThermalLabel::corruptTableIsRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("fault");
    const auto row = [](const char* tag, const QString& name, const QString& line, const char* fault) {
        const QString text = withLine(name, line);
        QTest::newRow(tag) << text << lineOf(text, line.section(QLatin1Char('\t'), 0, 0)) << QString::fromUtf8(fault);
    };
    row("a cell missing", "QRLabel8", "QRLabel8\ttext\t已验视\t74.08\t8.47\t16.93\t5.29\t黑体\t14", "9 cells, expected 10");
    row("unknown kind", "QRLabel8", "QRLabel8\tpicture\t已验视\t74.08\t8.47\t16.93\t5.29\t黑体\t14\t1", "kind \"picture\"");
    row("no side", "QRDBText4", "QRDBText4\tdata\t姓名\t16.93\t46.57\t8.20\t4.50\t宋体\t11\t0", "S:column or R:column");
    row("column the sender has not", "QRDBText6", "QRDBText6\tdata\tS:运单号\t16.93\t65.62\t7.14\t4.50\t宋体\t10\t0",
        "\"运单号\" is no column");
    row("text without caption", "QRLabel1", "QRLabel1\ttext\t-\t6.35\t49.74\t8.20\t4.50\t宋体\t11\t0", "needs its caption");
    row("rule with a source", "QRHRule1", "QRHRule1\trule\tR:城市\t6.35\t16.93\t87.05\t2.38\t-\t-\t-", "takes no source");
    row("not a number", "QRDBText9", "QRDBText9\tdata\tR:数量\t84,67\t84.67\t7.14\t4.50\t宋体\t10\t0", "cell 4 \"84,67\"");
    row("off the label", "QRDBText9", "QRDBText9\tdata\tR:数量\t94.67\t84.67\t7.14\t4.50\t宋体\t10\t0", "leaves the");
    row("unknown font", "QRDBText9", "QRDBText9\tdata\tR:数量\t84.67\t84.67\t7.14\t4.50\tArial\t10\t0", "font \"Arial\"");
    row("bold neither 0 nor 1", "QRDBText9", "QRDBText9\tdata\tR:数量\t84.67\t84.67\t7.14\t4.50\t宋体\t10\tyes", "cell 10");
    row("font on a barcode", "QRDBText2", "QRDBText2\tbarcode\tR:运单号\t25.40\t26.46\t43.13\t14.82\tCode 128\t42\t-",
        "has no font");
    row("bad name", "QRDBText9", "Label9\tdata\tR:数量\t84.67\t84.67\t7.14\t4.50\t宋体\t10\t0", "no component name");
    row("twice", "QRDBText20", "QRDBText19\tdata\tR:数量\t84.67\t84.67\t7.14\t4.50\t宋体\t10\t0", "there twice");
    QTest::newRow("a component missing") << withLine(QStringLiteral("QRHRule2"), QStringLiteral("# gone")) << 0
                                         << QStringLiteral("1 rules, expected 2");
    QTest::newRow("empty") << QString() << 0 << QStringLiteral("0 brand lines");
}

void TestThermalLabel::corruptTableIsRefused()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(QString, fault);
    try {
        readThermalLabel(text);
        QFAIL("accepted");
    } catch (const CatalogueError& e) {
        const QString where = line ? QStringLiteral("table thermal, line %1: ").arg(line) : QStringLiteral("table thermal: ");
        QVERIFY2(e.message().contains(where) && e.message().contains(fault), qPrintable(e.message()));
    }
}

void TestThermalLabel::everyTextAtItsPlace_data()
{
    QTest::addColumn<QPoint>("shift");
    QTest::newRow("in place") << QPoint();
    QTest::newRow("shifted 7 px left, 11 px down") << QPoint(-7, 11);
}

void TestThermalLabel::everyTextAtItsPlace()
{
    QFETCH(QPoint, shift);
    const ThermalLabel& label = thermalLabel();
    const RowValues sender = senderRow(), recipient = recipientRow();
    LabelState state;
    state.shift = shift;
    state.date = LabelState::dateStamp(QDate(2026, 3, 5));
    QCOMPARE(state.date, QStringLiteral("2026-03-05"));
    const QString pdf = m_dir.filePath(QStringLiteral("places-%1-%2.pdf").arg(shift.x()).arg(shift.y()));
    QVERIFY(writePdf(pdf, PrintSource(1, [&](int) { return layoutLabel(label, sender, recipient, state); })));

    // Qt rounds the paper to whole points: 100.01 x 180.45 mm is 283.5 x 511.5 pt.
    const QList<QSizeF> sizes = test::poppler::pageSizes(pdf);
    QCOMPARE(sizes.size(), 1);
    QVERIFY2(qAbs(sizes[0].width() - 283.5) <= 1 && qAbs(sizes[0].height() - 511.5) <= 1,
             qPrintable(QStringLiteral("%1 x %2 pt").arg(sizes[0].width()).arg(sizes[0].height())));

    const QList<QList<Word>> pages = pdfWords(pdf);
    QCOMPARE(pages.size(), 1);
    QList<Word> words = pages[0];
    const QPointF offsetMm(units::mmFromPx(shift.x()), units::mmFromPx(shift.y()));
    for (const Place& place : kTextPlaces) {
        const LabelComponent& c = *label.find(QString::fromLatin1(place.name));
        const QString text = expectedText(c, sender, recipient, state.date);
        const QPointF at = QPointF(place.left, place.top) + offsetMm;
        // The word's left edge at the component's left; its top no lower than the component's top
        // plus the gap between a line's top and the tallest glyph.
        const auto found = std::find_if(words.begin(), words.end(), [&](const Word& w) {
            return w.text == text && qAbs(w.boxMm.left() - at.x()) <= kToleranceMm && qAbs(w.boxMm.top() - at.y()) <= kToleranceMm;
        });
        QString near;
        for (const Word& w : words)
            if (w.text == text)
                near += QStringLiteral(" (%1, %2)").arg(w.boxMm.left(), 0, 'f', 2).arg(w.boxMm.top(), 0, 'f', 2);
        QVERIFY2(found != words.end(), qPrintable(QStringLiteral("%1 \"%2\" not at (%3, %4) mm; found at%5")
                                                      .arg(c.name, text)
                                                      .arg(at.x())
                                                      .arg(at.y())
                                                      .arg(near)));
        words.erase(found);
    }
    QStringList extra;
    for (const Word& w : words)
        extra << w.text;
    QVERIFY2(extra.isEmpty(), qPrintable(QStringLiteral("more on the label: ") + extra.join(QLatin1Char(' '))));
}

void TestThermalLabel::barcodesScan_data()
{
    QTest::addColumn<QString>("waybill");
    QTest::addColumn<bool>("symbol");
    QTest::addColumn<int>("wider"); // symbols wider than their boxes: 0, the stub's, or both
    QTest::newRow("12 digits") << QStringLiteral("771234567890") << true << 1;
    QTest::newRow("letters and digits") << QStringLiteral("SF1234567890") << true << 1;
    QTest::newRow("short") << QStringLiteral("8") << true << 0;
    QTest::newRow("30 digits") << QStringLiteral("123456789012345678901234567890") << true << 2;
    QTest::newRow("wider than the label") << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH") << false << 0;
    QTest::newRow("Chinese") << QStringLiteral("顺丰771234") << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
}

void TestThermalLabel::barcodesScan()
{
    QFETCH(QString, waybill);
    QFETCH(bool, symbol);
    QFETCH(int, wider);
    const ThermalLabel& label = thermalLabel();
    const LabelLayout laid = layoutLabel(label, senderRow(), recipientRow(waybill));
    const QString pdf = m_dir.filePath(QStringLiteral("barcode-%1.pdf").arg(QTest::currentDataTag()));
    QVERIFY(writePdf(pdf, PrintSource(1, [&](int) { return laid; })));
    const test::BarcodeScan scan = test::scanPdfPage(pdf, 1, 203, {80.0}); // each barcode on its own
    QVERIFY(!scan.grey.isNull());

    const QStringList expected = symbol ? QStringList{waybill, waybill} : QStringList{};
    QCOMPARE(scan.zxing, expected);
    QCOMPARE(scan.zbar, expected);

    // The number prints as text twice whatever becomes of the symbols (a number too long for the
    // label runs off its edge).
    const QList<QList<Word>> words = pdfWords(pdf);
    const int texts = int(std::count_if(words[0].begin(), words[0].end(), [&](const Word& w) {
        return !waybill.isEmpty() && (w.text == waybill || (waybill.size() >= 20 && w.text.startsWith(waybill.left(10))));
    }));
    QCOMPARE(texts, waybill.isEmpty() ? 0 : 2);

    constexpr double kDotsPerMm = 203 / 25.4;
    for (const char* name : {"QRDBText2", "QRDBText12"}) {
        const LabelItem& item = *laid.item(QString::fromLatin1(name));
        QCOMPARE(item.bars.empty(), !symbol);
        if (!symbol)
            continue;
        const QRectF box = item.box;
        // Whole dots of at least two: every bar starts and ends on the module grid, the
        // symbol's left edge on the printer's dots; centred on the box to half a dot; the box's height.
        QVERIFY(item.dotsPerModule >= barcode::kMinDotsPerModule);
        const double moduleMm = item.dotsPerModule * barcode::kDotMm;
        const auto onGrid = [](double mm, double step) { return qAbs(mm / step - std::round(mm / step)) < 1e-6; };
        QVERIFY(onGrid(units::mmFromPx(item.symbol.left()), barcode::kDotMm));
        for (const QRectF& bar : item.bars) {
            QVERIFY(onGrid(units::mmFromPx(bar.left() - item.symbol.left()), moduleMm));
            QVERIFY(onGrid(units::mmFromPx(bar.width()), moduleMm));
            QCOMPARE(bar.top(), box.top());
            QCOMPARE(bar.height(), box.height());
        }
        QVERIFY(qAbs(units::mmFromPx(item.symbol.center().x() - box.center().x())) <= barcode::kDotMm / 2 + 1e-9);
        QCOMPARE(item.symbol.top(), box.top());
        QCOMPARE(item.symbol.height(), box.height());
        QCOMPARE(item.symbol.width() > box.width(), QString::fromLatin1(name) == QLatin1String("QRDBText12") ? wider >= 1 : wider == 2);
        // The largest whole module that fits the box, or two dots when none does.
        const int fits = int(std::floor(units::mmFromPx(box.width()) / (units::mmFromPx(item.symbol.width()) / item.dotsPerModule)));
        QCOMPARE(item.dotsPerModule, std::max(2, fits));
        // No ink in the quiet zones: 10 modules each side, over the symbol's height.
        const double quietMm = 10 * item.dotsPerModule * barcode::kDotMm;
        QCOMPARE(units::mmFromPx(item.quietZone.width() - item.symbol.width()), 2 * quietMm);
        const auto toDots = [&](const QRectF& px) {
            const QRectF mm(units::mmFromPx(px.x()), units::mmFromPx(px.y()), units::mmFromPx(px.width()), units::mmFromPx(px.height()));
            return QRectF(mm.topLeft() * kDotsPerMm, mm.size() * kDotsPerMm).toAlignedRect().adjusted(1, 1, -1, -1);
        };
        const QRect left = toDots(QRectF(item.quietZone.left(), box.top(), item.symbol.left() - item.quietZone.left(), box.height()));
        const QRect right = toDots(QRectF(item.symbol.right(), box.top(), item.quietZone.right() - item.symbol.right(), box.height()));
        for (const QRect& zone : {left, right})
            for (int y = zone.top(); y <= zone.bottom(); ++y)
                for (int x = zone.left(); x <= zone.right(); ++x)
                    QVERIFY2(scan.grey.pixelColor(x, y).lightness() > 200,
                             qPrintable(QStringLiteral("%1: ink in the quiet zone at %2,%3").arg(QLatin1String(name)).arg(x).arg(y)));
    }
}

void TestThermalLabel::shiftMovesEverythingButTheBlankLabel()
{
    const ThermalLabel& label = thermalLabel();
    const LabelLayout home = layoutLabel(label, senderRow(), recipientRow());
    LabelState moved;
    moved.shift = QPoint(-8, 5);
    const LabelLayout there = layoutLabel(label, senderRow(), recipientRow(), moved);
    QCOMPARE(there.items.size(), home.items.size());
    for (size_t i = 0; i < home.items.size(); ++i) {
        const LabelItem& a = home.items[i];
        const LabelItem& b = there.items[i];
        QCOMPARE(b.box, a.box.translated(-8, 5));
        for (size_t l = 0; l < a.lines.size(); ++l)
            QCOMPARE(b.lines[l].origin, a.lines[l].origin + QPointF(-8, 5));
        // Bars keep to the printer's dots: the whole symbol moves by the shift within half a dot.
        if (!a.bars.empty())
            QVERIFY(qAbs(units::mmFromPx(b.symbol.left() - a.symbol.left() + 8)) <= barcode::kDotMm / 2 + 1e-9);
    }
    // On screen the blank label stays where it is while the texts move over it.
    PaintOptions screen;
    screen.mode = PageMode::Screen;
    LabelState empty;
    empty.date.clear();
    const ThermalLabel blank{{}};
    const QImage still = renderPageImage(layoutLabel(blank, {}, {}, empty), screen);
    moved.date.clear();
    QCOMPARE(renderPageImage(layoutLabel(blank, {}, {}, moved), screen), still);
    QVERIFY(renderPageImage(there, screen) != renderPageImage(home, screen));
}

void TestThermalLabel::screenShowsColumnNamesUntilRendered()
{
    const ThermalLabel& label = thermalLabel();
    LabelState screen;
    screen.columnNames = true;
    const LabelLayout shown = layoutLabel(label, senderRow(), recipientRow(), screen);
    for (const LabelItem& item : shown.items) {
        switch (item.kind()) {
        case LabelKind::Data:
        case LabelKind::Barcode:
            QCOMPARE(item.value, item.component->column);
            QVERIFY(item.bars.empty());
            break;
        case LabelKind::Address: // the memos follow the rows
            QCOMPARE(item.value, (item.component->side == Side::Sender ? senderRow() : recipientRow()).value(QStringLiteral("地址")));
            break;
        case LabelKind::Date:
            QCOMPARE(item.value, QStringLiteral("日期"));
            break;
        default:
            break;
        }
    }
}

QTEST_MAIN(TestThermalLabel)
#include "tst_thermallabel.moc"
