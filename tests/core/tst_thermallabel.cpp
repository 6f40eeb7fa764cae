// The thermal label: its table read strictly, every component at its place on paper (read
// back with pdftotext -bbox), and every barcode read back by zxing-cpp and zbarimg from a
// 203 dpi rasterisation, as a thermal printer would print it.
#include "support/barcodescan.h"
#include "support/poppler.h"

#include "printing/barcode.h"
#include "printing/fontmap.h"
#include "printing/labellayout.h"
#include "printing/labelpipeline.h"
#include "printing/pageoutput.h"
#include "printing/rawfaces.h"
#include "templates/catalogue.h"
#include "templates/thermallabel.h"

#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QTemporaryDir>
#include <QThread>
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

// Recipients as a shop's batch has them (names, cities, addresses with house numbers, mobiles,
// contents and counts that come again), and the edge cases among them: a row with nothing, a
// line break in an address and in a name, Latin letters, a character from outside the
// label's faces, texts in scripts no face here has (drawn in Qt's stand-in face of boxes), a
// 运单号 in Chinese and an address too long for its block.
QList<RowValues> batchRows(int count)
{
    const QStringList surnames = {"王", "李", "张", "刘", "陈", "杨", "欧阳", "司马", "诸葛", "黄"};
    const QStringList given = {"伟", "芳", "秀英", "建国", "子涵", "浩然", "晓明", "雪梅", "一诺", "鹏飞", "玉兰"};
    const QStringList cities = {"北京市", "上海市", "广州市", "深圳市", "杭州市", "乌鲁木齐市", "哈尔滨市"};
    const QStringList roads = {"人民路", "中山路", "解放路", "建设路", "幸福大道", "中关村大街", "天府大道"};
    const QStringList places = {"阳光花园", "锦绣家园", "华润大厦", "国贸中心", "科技园", "时代广场"};
    const QStringList items = {"衣服", "书籍", "手机配件", "茶叶", "药品（非处方）", "笔记本电脑", "文件"};
    const QStringList notes = {"", "请勿倒置", "保价5000元", "易碎品 轻放", "到付"};
    QList<RowValues> rows;
    for (int i = 0; i < count; ++i) {
        const QString city = cities[i % cities.size()];
        RowValues row = {
            {"姓名", surnames[i % surnames.size()] + given[(i * 7) % given.size()]},
            {"城市", city},
            {"手机", QStringLiteral("1%1").arg(3812345678LL + 7919LL * i, 10, 10, QLatin1Char('0'))},
            {"地址", city + roads[(i * 3) % roads.size()] + QString::number(100 + i * 37 % 900) + "号" +
                         places[i % places.size()] + QString::number(i % 30 + 1) + "栋" + QString::number(i % 6 + 1) +
                         "单元" + QString::number(100 + i * 13 % 3000) + "室"},
            {"内件品名", items[i % items.size()]},
            {"数量", QString::number(i % 9 + 1)},
            {"备注", notes[i % notes.size()]},
            {"运单号", QString::number(770144272514LL + 4 * i)},
        };
        switch (i % 13) {
        case 3: row = {}; break;
        case 5: row["地址"] = "广东省深圳市南山区\n科技园南区 Tower B 12F"; row["姓名"] = "Anna\nLi"; break;
        case 7: row["姓名"] += QString::fromUcs4(U"\U0002A6A5"); row["运单号"] = "顺丰771234"; break; // 𪚥, in no label face
        case 9:
            row["城市"] = "नई दिल्ली";
            row["姓名"] += " ঢাকা";
            row["地址"] = "சென்னை " + row["地址"] + " කොළඹ";
            row["内件品名"] = "ភ្នំពេញ";
            break;
        case 11: row["地址"] = row["地址"].repeated(4); break;
        default: break;
        }
        rows.push_back(row);
    }
    return rows;
}

// Where two layouts of a label differ, or nothing: every item's text, lines, boxes, bars, reach
// and glyphs, the glyphs to the bit and each in the same face.
QString difference(const LabelLayout& a, const LabelLayout& b)
{
    if (a.items.size() != b.items.size())
        return QStringLiteral("%1 items against %2").arg(a.items.size()).arg(b.items.size());
    for (size_t i = 0; i < a.items.size(); ++i) {
        const LabelItem& x = a.items[i];
        const LabelItem& y = b.items[i];
        const QString name = x.name();
        if (x.component != y.component || x.value != y.value || x.box != y.box || x.lines != y.lines || x.ink != y.ink ||
            x.bars != y.bars || x.modules != y.modules || x.symbol != y.symbol || x.quietZone != y.quietZone || !(x.font == y.font))
            return name + QStringLiteral(": text, lines, boxes, font or bars differ");
        if (x.glyphs.size() != y.glyphs.size())
            return name + QStringLiteral(": %1 glyph runs against %2").arg(x.glyphs.size()).arg(y.glyphs.size());
        for (qsizetype r = 0; r < x.glyphs.size(); ++r) {
            const QGlyphRun& p = x.glyphs[r];
            const QGlyphRun& q = y.glyphs[r];
            if (p.glyphIndexes() != q.glyphIndexes() || p.positions() != q.positions())
                return name + QStringLiteral(": glyphs of run %1 differ").arg(r);
            if (!(p.rawFont() == q.rawFont()) || p.flags() != q.flags())
                return name + QStringLiteral(": run %1 in %2 %3 px against %4 %5 px")
                                  .arg(r)
                                  .arg(familyOf(p.rawFont()))
                                  .arg(p.rawFont().pixelSize())
                                  .arg(familyOf(q.rawFont()))
                                  .arg(q.rawFont().pixelSize());
        }
    }
    return {};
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
    void cityStaysClearOfTheBars_data();
    void cityStaysClearOfTheBars();
    void shiftMovesEverythingButTheBlankLabel();
    void screenShowsColumnNamesUntilRendered();
    void batchLaidOutAheadAsOnOneThread();
    void repeatedTextsShapedOnceExactly();
    void inkHoldsEveryOutline();
    void laterTextHidesWhatItCovers();
    void addressCutAtItsBox();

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
    QTest::addColumn<QString>("scanned"); // what the bars hold and the text beneath shows
    QTest::addColumn<bool>("symbol");
    QTest::addColumn<int>("wider"); // symbols wider than their boxes: 0, the stub's, or both
    const QString twelve = QStringLiteral("771234567890");
    QTest::newRow("12 digits") << twelve << twelve << true << 1;
    QTest::newRow("letters and digits") << QStringLiteral("SF1234567890") << QStringLiteral("SF1234567890") << true << 1;
    QTest::newRow("lower case") << QStringLiteral("sf1234567890") << QStringLiteral("sf1234567890") << true << 1;
    QTest::newRow("15 digits") << QStringLiteral("773012345678901") << QStringLiteral("773012345678901") << true << 1;
    QTest::newRow("short") << QStringLiteral("8") << QStringLiteral("8") << true << 0;
    QTest::newRow("25 digits") << QStringLiteral("1234567890123456789012345") << QStringLiteral("1234567890123456789012345")
                               << true << 2;
    QTest::newRow("30 digits") << QStringLiteral("123456789012345678901234567890") << QStringLiteral("123456789012345678901234567890")
                               << true << 2;
    QTest::newRow("40 digits") << QString(QStringLiteral("1234567890")).repeated(4) << QString(QStringLiteral("1234567890")).repeated(4)
                               << true << 2;
    // What spreadsheets and input methods bring along.
    QTest::newRow("a trailing line break") << twelve + QStringLiteral("\n") << twelve << true << 1;
    QTest::newRow("a trailing CRLF") << twelve + QStringLiteral("\r\n") << twelve << true << 1;
    QTest::newRow("a leading tab") << QStringLiteral("\t") + twelve << twelve << true << 1;
    QTest::newRow("spaces around") << QStringLiteral("  ") + twelve + QStringLiteral(" ") << twelve << true << 1;
    QTest::newRow("full-width space") << twelve + QStringLiteral("\u3000") << twelve << true << 1;
    QTest::newRow("full-width digits") << QStringLiteral("７７１２３４５６７８９０") << twelve << true << 1;
    QTest::newRow("full-width letters") << QStringLiteral("ＳＦ１２３４５６７８９０") << QStringLiteral("SF1234567890") << true << 1;
    QTest::newRow("wider than the label") << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH")
                                          << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH") << false << 0;
    QTest::newRow("Chinese") << QStringLiteral("顺丰771234") << QStringLiteral("顺丰771234") << false << 0;
    QTest::newRow("empty") << QString() << QString() << false << 0;
    QTest::newRow("white space alone") << QStringLiteral(" \t\n") << QString() << false << 0;
}

void TestThermalLabel::barcodesScan()
{
    QFETCH(QString, waybill);
    QFETCH(QString, scanned);
    QFETCH(bool, symbol);
    QFETCH(int, wider);
    const ThermalLabel& label = thermalLabel();
    const LabelLayout laid = layoutLabel(label, senderRow(), recipientRow(waybill));
    const QString pdf = m_dir.filePath(QStringLiteral("barcode-%1.pdf").arg(QTest::currentDataTag()));
    QVERIFY(writePdf(pdf, PrintSource(1, [&](int) { return laid; })));
    const test::BarcodeScan scan = test::scanPdfPage(pdf, 1, 203, {80.0}); // each barcode on its own
    QVERIFY(!scan.grey.isNull());

    const QStringList expected = symbol ? QStringList{scanned, scanned} : QStringList{};
    QCOMPARE(scan.zxing, expected);
    QCOMPARE(scan.zbar, expected);

    // The number prints as text twice whatever becomes of the symbols (a number too long for the
    // label runs off its edge).
    const QList<QList<Word>> words = pdfWords(pdf);
    const int texts = int(std::count_if(words[0].begin(), words[0].end(), [&](const Word& w) {
        return !scanned.isEmpty() && (w.text == scanned || (scanned.size() >= 20 && w.text.startsWith(scanned.left(10))));
    }));
    QCOMPARE(texts, scanned.isEmpty() ? 0 : 2);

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

void TestThermalLabel::cityStaysClearOfTheBars_data()
{
    QTest::addColumn<QString>("city");
    QTest::newRow("two characters") << QStringLiteral("北京");
    QTest::newRow("four characters") << QStringLiteral("乌鲁木齐");
    QTest::newRow("with a descender") << QStringLiteral("Jiayuguan");
}

void TestThermalLabel::cityStaysClearOfTheBars()
{
    // The big city text sits right on the main barcode, whose quiet zone is painted white over
    // whatever reaches into it. So its marks must end inside its box: without a barcode nothing
    // of the city prints below the box, and with one the city prints whole, as without.
    QFETCH(QString, city);
    const ThermalLabel& label = thermalLabel();
    QList<QImage> pages;
    for (const QString& waybill : {QStringLiteral("771234567890"), QString()}) {
        RowValues row = recipientRow(waybill);
        row.insert(QStringLiteral("城市"), city);
        const LabelLayout laid = layoutLabel(label, senderRow(), row);
        const QString pdf = m_dir.filePath(QStringLiteral("city-%1-%2.pdf").arg(QTest::currentDataTag()).arg(pages.size()));
        QVERIFY(writePdf(pdf, PrintSource(1, [&](int) { return laid; })));
        pages << test::scanPdfPage(pdf, 1, 203).grey;
        QVERIFY(!pages.last().isNull());
    }
    const LabelComponent* cityBox = label.find(QStringLiteral("QRDBText1"));
    QVERIFY(cityBox);
    constexpr double kDotsPerMm = 203 / 25.4;
    const QRectF boxMm = cityBox->boxMm;
    const QRect box = QRectF(boxMm.topLeft() * kDotsPerMm, boxMm.size() * kDotsPerMm).toAlignedRect();
    const auto dark = [](const QImage& page, int x, int y) { return page.pixelColor(x, y).lightness() < 128; };
    int below = 0;
    for (int y = box.bottom() + 2; y <= box.bottom() + int(kDotsPerMm); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            below += dark(pages[1], x, y);
    QCOMPARE(below, 0);
    int differing = 0;
    int ink = 0;
    for (int y = box.top(); y <= box.bottom() - 1; ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            differing += dark(pages[0], x, y) != dark(pages[1], x, y);
            ink += dark(pages[1], x, y);
        }
    QVERIFY(ink > 100);
    QCOMPARE(differing, 0);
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

void TestThermalLabel::batchLaidOutAheadAsOnOneThread()
{
    const ThermalLabel& label = thermalLabel();
    const QList<RowValues> rows = batchRows(40);
    LabelState state;
    state.date = LabelState::dateStamp(QDate(2026, 3, 5));
    state.shift = QPoint(3, -2);
    int rowsRead = 0;
    LabelPipeline pipeline(label, senderRow(), state, int(rows.size()), [&](int index) {
        ++rowsRead;
        return rows[index];
    });
    LabelLayouter here(label, senderRow(), state);
    // In order as a print job asks, then out of turn, as nothing does yet.
    QList<int> order;
    for (int i = 0; i < rows.size(); ++i)
        order << i;
    order << 7 << 3 << 4 << 39 << 0;
    for (int i : order) {
        const QString diff = difference(pipeline.page(i), here.layout(rows[i]));
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("page %1: %2").arg(i).arg(diff)));
    }
    // The printing thread lays out pages ahead itself while it would wait, but never the page
    // it waits for: some come from the second thread however the two are scheduled.
    if (QThread::idealThreadCount() >= 2)
        QVERIFY2(pipeline.pagesFromSecondThread() >= 1, qPrintable(QString::number(pipeline.pagesFromSecondThread())));
    // Each row read once for the pages asked for in order, and once more for each out of turn
    // together with the pages read ahead after it.
    QVERIFY2(rowsRead <= int(rows.size()) + 5 * 5, qPrintable(QString::number(rowsRead)));
}

void TestThermalLabel::repeatedTextsShapedOnceExactly()
{
    // More texts than the job's cache holds, so that it also starts afresh on the way.
    const ThermalLabel& label = thermalLabel();
    const QList<RowValues> rows = batchRows(700);
    LabelLayouter job(label, senderRow(), LabelState());
    for (int i = 0; i < rows.size(); ++i) {
        const QString diff = difference(job.layout(rows[i]), layoutLabel(label, senderRow(), rows[i]));
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("row %1: %2").arg(i).arg(diff)));
    }
}

void TestThermalLabel::inkHoldsEveryOutline()
{
    // Whether a white fill or a clip can meet a text is decided by its reach: every outline
    // of every glyph, bold or not, lies inside it.
    const ThermalLabel& label = thermalLabel();
    int glyphs = 0;
    for (const RowValues& row : batchRows(26)) {
        for (const LabelItem& item : layoutLabel(label, senderRow(), row).items) {
            for (const QGlyphRun& run : item.glyphs) {
                const QList<quint32> indexes = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype g = 0; g < indexes.size(); ++g, ++glyphs) {
                    const QRectF outline = run.rawFont().pathForGlyph(indexes[g]).boundingRect().translated(positions[g]);
                    QVERIFY2(outline.isEmpty() || item.ink.contains(outline),
                             qPrintable(QStringLiteral("%1 \"%2\": glyph %3 reaches out of (%4, %5, %6, %7)")
                                            .arg(item.name(), item.value)
                                            .arg(indexes[g])
                                            .arg(item.ink.left())
                                            .arg(item.ink.top())
                                            .arg(item.ink.right())
                                            .arg(item.ink.bottom())));
                }
            }
        }
    }
    QVERIFY(glyphs > 5000);
}

void TestThermalLabel::laterTextHidesWhatItCovers()
{
    // The recipient's mobile moved over the name printed before it: the mobile's white ground
    // hides the name's glyphs under it, however the painter gathers the glyphs it draws.
    const ThermalLabel moved = readThermalLabel(withLine(QStringLiteral("QRDBText5"),
                                                         QStringLiteral("QRDBText5\tdata\tR:手机\t20.00\t46.57\t8.20\t4.50\t宋体\t11\t0")));
    RowValues recipient = recipientRow();
    recipient["姓名"] = QStringLiteral("欧阳秀英");
    recipient["手机"] = QStringLiteral("13812345678");
    const LabelLayout both = layoutLabel(moved, senderRow(), recipient);
    const LabelItem& name = *both.item(QStringLiteral("QRDBText4"));
    const LabelItem& mobile = *both.item(QStringLiteral("QRDBText5"));
    QVERIFY(name.ink.intersects(mobile.box));
    recipient["姓名"].clear();
    const LabelLayout mobileAlone = layoutLabel(moved, senderRow(), recipient);

    const QString a = m_dir.filePath(QStringLiteral("cover-both.pdf")), b = m_dir.filePath(QStringLiteral("cover-mobile.pdf"));
    QVERIFY(writePdf(a, PrintSource(1, [&](int) { return both; })));
    QVERIFY(writePdf(b, PrintSource(1, [&](int) { return mobileAlone; })));
    constexpr int kDpi = 300;
    const QImage withName = test::poppler::rasterise(a, 1, kDpi), without = test::poppler::rasterise(b, 1, kDpi);
    QVERIFY(!withName.isNull() && !without.isNull());
    const auto dots = [&](const QRectF& px) {
        const double perPx = kDpi / units::kPxPerInch;
        return QRectF(px.topLeft() * perPx, px.size() * perPx).toAlignedRect().adjusted(1, 1, -1, -1);
    };
    // Inside the mobile's box the page is the same with the name as without it; the name does
    // print where the mobile leaves it.
    const QRect box = dots(mobile.box);
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            QVERIFY2(withName.pixelColor(x, y) == without.pixelColor(x, y), qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
    const QRect left = dots(QRectF(name.box.left(), name.box.top(), mobile.box.left() - name.box.left(), name.box.height()));
    int ink = 0;
    for (int y = left.top(); y <= left.bottom(); ++y)
        for (int x = left.left(); x <= left.right(); ++x)
            ink += withName.pixelColor(x, y).lightness() < 128;
    QVERIFY(ink > 100);
}

void TestThermalLabel::addressCutAtItsBox()
{
    // An integral sign reaches a little above the line it stands on: standing first in an
    // address, it reaches out of the block's top edge, and on paper it stops there, also where
    // the blocks of a label go out together under one clip.
    RowValues recipient = recipientRow();
    recipient["地址"] = QStringLiteral("∫深圳市南山区科技园");
    const LabelLayout laid = layoutLabel(thermalLabel(), senderRow(), recipient);
    const LabelItem& block = *laid.item(QStringLiteral("QRRichText1"));
    const QGlyphRun& first = block.glyphs.first();
    const QRectF sign = first.rawFont().pathForGlyph(first.glyphIndexes().first()).boundingRect().translated(first.positions().first());
    QVERIFY2(sign.left() < block.box.left() + 5 && sign.top() < block.box.top() - 0.15,
             qPrintable(QStringLiteral("the sign's outline at (%1, %2), the block's top %3").arg(sign.left()).arg(sign.top()).arg(block.box.top())));

    const QString pdf = m_dir.filePath(QStringLiteral("cut.pdf"));
    QVERIFY(writePdf(pdf, PrintSource(1, [&](int) { return laid; })));
    // At 1200 dpi a layout px is 12.5 dots: the rows of dots wholly above the block's top, over
    // the sign's width, stay white.
    constexpr double kDotsPerPx = 1200 / units::kPxPerInch;
    const int top = int(std::floor(block.box.top() * kDotsPerPx)) - 1;
    const int from = int(std::floor((sign.top() - 1) * kDotsPerPx));
    const QRect strip(int(std::floor(sign.left() * kDotsPerPx)), from, int(std::ceil(sign.width() * kDotsPerPx)), top - from);
    QVERIFY(strip.height() >= 2);
    const QImage above = test::poppler::rasterise(pdf, 1, 1200, strip);
    QCOMPARE(above.size(), strip.size());
    int ink = 0;
    for (int y = 0; y < above.height(); ++y)
        for (int x = 0; x < above.width(); ++x)
            ink += above.pixelColor(x, y).lightness() < 240;
    QCOMPARE(ink, 0);
}

QTEST_MAIN(TestThermalLabel)
#include "tst_thermallabel.moc"
