// The compiled-in template catalogue against the reference catalogue.
#include "core/referencecatalogue.h"
#include "templates/catalogue.h"

#include <QRegularExpression>
#include <QtTest>

#include <set>

using namespace kelvaro;

namespace {

// The reference gives lengths in millimetres; layouts are px at 96 per inch.
constexpr double mmFromPx(double px)
{
    // For example, 96 px gives 25.4 mm and 120 px gives 31.75 mm, as the units rows check.
    return px * units::kMmPerInch / units::kPxPerInch;
}

// The row must begin and end with '|'. "| 1 | x |" splits into "", " 1 ", " x ", "", and mid drops
// the empty pieces outside the outer bars before trimming leaves "1" and "x".
QStringList cellsOf(const QString& row)
{
    QStringList cells = row.split(QLatin1Char('|'));
    cells = cells.mid(1, cells.size() - 2);
    for (QString& c : cells)
        c = c.trimmed();
    return cells;
}

// Each non-empty line is one row; blank lines are skipped, so the row counts checked later equal
// the number of template lines.
std::vector<QStringList> tableRows(const char* table)
{
    std::vector<QStringList> rows;
    for (const QString& line : QString::fromUtf8(table).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows.push_back(cellsOf(line));
    return rows;
}

// "230 x 127" → {230, 127}
QPair<double, double> pairOf(const QString& text, const QString& separator)
{
    const QStringList parts = text.split(separator);
    return {parts.value(0).trimmed().toDouble(), parts.value(1).trimmed().toDouble()};
}

// The enum's order is relied on as a column order: brand line cells sit at this index plus one,
// and WindowDifference::values is indexed by it.
int windowIndex(TemplateWindow window)
{
    return static_cast<int>(window);
}

// A field as the columns table lists it.
struct ReferenceField {
    Side side;
    QString column;
    int largePixels; // 0 for 11.25 pt
};

std::map<int, std::map<int, ReferenceField>> referenceFields()
{
    // Each entry is "column (number)", optionally followed by " size pt". Capture 1 is the column,
    // capture 2 the field number and capture 3 the size in points.
    static const QRegularExpression entry(QStringLiteral("(\\S+) \\((\\d+)\\)(?: (\\d+(?:\\.\\d+)?) pt)?"));
    std::map<int, std::map<int, ReferenceField>> all;
    for (const QStringList& cells : tableRows(test::kColumnsTable)) {
        // Cell 0 holds the template number; cell 1 lists the sender's fields and cell 2 the
        // recipient's.
        const int number = cells[0].toInt();
        for (int sideCell : {1, 2}) {
            auto it = entry.globalMatch(cells[sideCell]);
            while (it.hasNext()) {
                const auto m = it.next();
                // Points become px at 96/72: 36 pt gives 48, 42 pt gives 56 and 21.75 pt gives 29.
                // A field number listed twice overwrites its entry, so the map would come out
                // short and fail the size comparisons.
                const double points = m.captured(3).isEmpty() ? 0 : m.captured(3).toDouble();
                all[number][m.captured(2).toInt()] = {sideCell == 1 ? Side::Sender : Side::Recipient, m.captured(1),
                                                      points > 0 ? qRound(points * 96 / 72) : 0};
            }
        }
    }
    return all;
}

// Only the RecipientSingle window is searched; other tests check that every window has the same
// columns and sides.
std::set<int> templatesWhere(const std::function<bool(const WaybillTemplate&)>& test)
{
    std::set<int> numbers;
    for (const WaybillTemplate& t : builtInCatalogue().templates(TemplateWindow::RecipientSingle))
        if (test(t))
            numbers.insert(t.number);
    return numbers;
}

// Without `large`, large and normal fields both count; true or false counts only that kind.
int countFields(const WaybillTemplate& t, Side side, const QString& column, std::optional<bool> large = std::nullopt)
{
    return static_cast<int>(std::count_if(t.fields.begin(), t.fields.end(), [&](const PrintField& f) {
        return f.side == side && f.column == column && (!large || f.large == *large);
    }));
}

// Both ends are included, so range(1, 7) holds seven numbers.
std::set<int> range(int from, int to)
{
    std::set<int> s;
    for (int i = from; i <= to; ++i)
        s.insert(i);
    return s;
}

// The catalogue's numbers 1 to 36, less those excluded.
std::set<int> allBut(std::set<int> excluded)
{
    std::set<int> s;
    for (int i = 1; i <= 36; ++i)
        if (!excluded.count(i))
            s.insert(i);
    return s;
}

} // namespace

// Every slot reads the built-in catalogue and the reference tables, except the malformed-tables
// test, which builds its own catalogues from edited copies.
class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    void lookupCoversOneToThirtySix();
    void templatesMatchTheReference();
    void theCatalogueOwnColumnsAndSides();
    void pairsNumberedOnceAcrossTheCatalogue();
    void recurringFacts();
    void brandLinesPerWindow();
    void referenceLayoutsExactly();
    void windowsDifferOnlyByTheirOverrides();
    void everythingInsideItsPageWithoutOverlaps();
    void units_data();
    void units();
    void malformedTablesFail_data();
    void malformedTablesFail();
};

void TestCatalogue::lookupCoversOneToThirtySix()
{
    for (TemplateWindow w : kTemplateWindows) {
        // A window's name must lead back to the same window. Numbers 0 and 37 lie outside 1 to 36
        // and find nothing.
        QCOMPARE(windowFromName(windowName(w)), std::optional<TemplateWindow>(w));
        QCOMPARE(findTemplate(w, 0), nullptr);
        QCOMPARE(findTemplate(w, 37), nullptr);
        QCOMPARE(builtInCatalogue().templates(w).size(), size_t(36));
        for (int n = 1; n <= 36; ++n) {
            const WaybillTemplate* t = findTemplate(w, n);
            QVERIFY(t);
            QCOMPARE(t->number, n);
            QCOMPARE(t->window, w);
        }
    }
    QCOMPARE(windowName(TemplateWindow::RecipientSingle), QStringLiteral("TDdForm"));
    QCOMPARE(windowName(TemplateWindow::ImportSingle), QStringLiteral("TEddForm"));
    QCOMPARE(windowName(TemplateWindow::RecipientBatch), QStringLiteral("TPdForm"));
    QCOMPARE(windowName(TemplateWindow::ImportBatch), QStringLiteral("TPedForm"));
}

// Reference cells: 0 is the number, 1 the quoted courier and variant, 2 the paper in mm, 3 the
// window height, 4 the picture size and 5 the field count. A single quoted caption leaves the
// variant empty.
void TestCatalogue::templatesMatchTheReference()
{
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    const auto rows = tableRows(test::kTemplatesTable);
    QCOMPARE(rows.size(), size_t(36));
    int total = 0;
    for (const QStringList& cells : rows) {
        const int number = cells[0].toInt();
        QStringList captions;
        for (auto it = quoted.globalMatch(cells[1]); it.hasNext();)
            captions << it.next().captured(1);
        const auto [paperW, paperL] = pairOf(cells[2], QStringLiteral(" x "));
        const auto [pictureW, pictureH] = pairOf(cells[4], QStringLiteral(" x "));
        // The summed field counts must equal Catalogue::kPairCount, the count the pair numbering
        // reaches.
        total += cells[5].toInt();
        for (TemplateWindow w : kTemplateWindows) {
            const WaybillTemplate& t = *findTemplate(w, number);
            const QString where = QStringLiteral("%1 template %2").arg(windowName(w)).arg(number);
            QVERIFY2(t.courier == captions.value(0) && t.variant == captions.value(1), qPrintable(where));
            QCOMPARE(t.paperWidthMm, paperW);
            // The batch windows print template 9 on 150.55 mm; TPedForm has a finer picture of it.
            const bool longerNine = number == 9 && isBatchWindow(w);
            QCOMPARE(t.paperLengthMm, longerNine ? 150.55 : paperL);
            QCOMPARE(t.windowHeight, cells[3].toInt());
            const QSize picture = number == 9 && w == TemplateWindow::ImportBatch ? QSize(2733, 1796)
                                                                                  : QSize(int(pictureW), int(pictureH));
            QCOMPARE(t.pictureSize, picture);
            QCOMPARE(static_cast<int>(t.fields.size()), cells[5].toInt());
            // Band: 869 px wide (816 on 215.9 mm paper), as long as the paper in whole px.
            static const std::map<double, int> lengthPx = {{127, 480}, {140.23, 530}, {141, 533}, {150.28, 568}, {150.55, 569}};
            // The band's width depends only on the paper width: 869 px, except on 215.9 mm paper.
            QCOMPARE(t.bandSize(), QSize(paperW == 215.9 ? 816 : 869, lengthPx.at(t.paperLengthMm)));
            // The window height follows the paper length alone.
            static const std::map<double, int> heightFor = {{127, 592}, {140.23, 642}, {141, 647}, {150.28, 682}, {150.55, 682}};
            // The longer template 9 in the batch windows, on 150.55 mm, keeps the 682 of 150.28 mm
            // paper, so its table height still matches.
            QCOMPARE(t.windowHeight, heightFor.at(t.paperLengthMm));
        }
    }
    QCOMPARE(total, Catalogue::kPairCount);
}

void TestCatalogue::theCatalogueOwnColumnsAndSides()
{
    const auto reference = referenceFields();
    // The columns table must cover all 36 templates, each listed once by number.
    QCOMPARE(reference.size(), size_t(36));
    for (TemplateWindow w : kTemplateWindows) {
        for (const auto& [number, fields] : reference) {
            const WaybillTemplate& t = *findTemplate(w, number);
            QCOMPARE(t.fields.size(), fields.size());
            int expectedNumber = 1;
            for (const auto& [fieldNumber, field] : fields) {
                QCOMPARE(fieldNumber, expectedNumber++); // the listing numbers every field once
                const PrintField& f = *t.field(fieldNumber);
                const QString where = QStringLiteral("%1 template %2 field %3").arg(windowName(w)).arg(number).arg(fieldNumber);
                QVERIFY2(f.number == fieldNumber, qPrintable(where));
                QVERIFY2(f.side == field.side, qPrintable(where));
                QVERIFY2(f.column == field.column, qPrintable(where + QStringLiteral(": ") + f.column));
                QVERIFY2(f.large == (field.largePixels > 0), qPrintable(where));
                // A field with no size in the table is 11.25 pt, which is 15 px at 96/72.
                QCOMPARE(f.fontPixelSize, field.largePixels > 0 ? field.largePixels : 15);
            }
        }
    }
}

// Within a window, pairs run 1, 2, 3 … in template order and then field order, and the count
// starts again for each window.
void TestCatalogue::pairsNumberedOnceAcrossTheCatalogue()
{
    for (TemplateWindow w : kTemplateWindows) {
        int pair = 0;
        for (const WaybillTemplate& t : builtInCatalogue().templates(w))
            for (const PrintField& f : t.fields)
                QCOMPARE(f.pair, ++pair);
        QCOMPARE(pair, 648);
    }
}

void TestCatalogue::recurringFacts()
{
    const QString year = QStringLiteral("年"), month = QStringLiteral("月"), day = QStringLiteral("日");
    const std::set<int> all = range(1, 36);
    // Templates 1 to 7 plus the twelve listed give the 19 with a sender year.
    std::set<int> withYear = range(1, 7);
    for (int n : {11, 12, 13, 14, 15, 17, 24, 27, 28, 33, 34, 36})
        withYear.insert(n);
    QCOMPARE(withYear.size(), size_t(19));
    QCOMPARE(templatesWhere([&](auto& t) { return countFields(t, Side::Sender, year) == 1; }), withYear);
    for (const char* column : {"签名", "月", "日", "手机", "寄件单位", "地址"})
        QCOMPARE(templatesWhere([&](auto& t) { return countFields(t, Side::Sender, QString::fromUtf8(column)) == 1; }), all);
    for (const char* column : {"姓名", "手机", "收件单位", "地址"})
        QCOMPARE(templatesWhere([&](auto& t) { return countFields(t, Side::Recipient, QString::fromUtf8(column)) == 1; }), all);
    // Every template prints the sender's name except template 24.
    QCOMPARE(templatesWhere([&](auto& t) { return countFields(t, Side::Sender, QStringLiteral("姓名")) == 1; }), allBut({24}));

    const std::set<int> postcodes = {1, 4, 10, 11, 13, 15, 22, 27, 30, 34};
    const QString postcode = QStringLiteral("邮编");
    // These two sets are equal, so a template prints the postcode on both sides or on neither.
    QCOMPARE(templatesWhere([&](auto& t) { return countFields(t, Side::Sender, postcode) == 1 && countFields(t, Side::Recipient, postcode) == 1; }),
             postcodes);
    QCOMPARE(templatesWhere([&](auto& t) { return countFields(t, Side::Sender, postcode) + countFields(t, Side::Recipient, postcode) > 0; }),
             postcodes);

    const QString city = QStringLiteral("城市");
    const std::set<int> cityTwice = {2, 3, 4, 6, 10, 15, 27, 28, 30, 33, 36};
    // These templates print the recipient's city twice, once normal and once large.
    QCOMPARE(templatesWhere([&](auto& t) {
                 return countFields(t, Side::Recipient, city, false) == 1 && countFields(t, Side::Recipient, city, true) == 1;
             }),
             cityTwice);
    // Templates 7 and 21 print no recipient city; template 5 prints it only once, in its large
    // form.
    QCOMPARE(templatesWhere([&](auto& t) { return countFields(t, Side::Recipient, city) == 0; }), (std::set<int>{7, 21}));
    QCOMPARE(templatesWhere([&](auto& t) { return countFields(t, Side::Recipient, city) == 1 && countFields(t, Side::Recipient, city, true) == 1; }),
             (std::set<int>{5}));
    QCOMPARE(templatesWhere([&](auto& t) { return countFields(t, Side::Sender, city) == 1; }), allBut({1, 5, 7, 12, 21}));

    QCOMPARE(templatesWhere([&](auto& t) { return countFields(t, Side::Recipient, QStringLiteral("内件品名")) == 1; }), allBut({12}));
    QCOMPARE(templatesWhere([&](auto& t) { return countFields(t, Side::Recipient, QStringLiteral("数量")) == 1; }).size(), size_t(26));
    QCOMPARE(templatesWhere([&](auto& t) { return countFields(t, Side::Recipient, QStringLiteral("备注")) == 1; }).size(), size_t(24));
    QCOMPARE(templatesWhere([&](auto& t) { return countFields(t, Side::Sender, QStringLiteral("电话")) == 1; }).size(), size_t(25));
    QCOMPARE(templatesWhere([&](auto& t) { return countFields(t, Side::Recipient, QStringLiteral("电话")) == 1; }).size(), size_t(28));

    // The large destination cities: 36 pt, 42 pt and 21.75 pt.
    const std::map<int, std::set<int>> largeBySize = {{48, {2, 3, 4, 5, 6, 10, 30, 33, 36}}, {56, {15, 27}}, {29, {28}}};
    // The keys are px sizes: 48, 56 and 29 are the 36, 42 and 21.75 pt of the comment above.
    for (const auto& [px, numbers] : largeBySize)
        QCOMPARE(templatesWhere([&](auto& t) {
                     return std::any_of(t.fields.begin(), t.fields.end(), [&](const PrintField& f) { return f.large && f.fontPixelSize == px; });
                 }),
                 numbers);

    // Never printed: the waybill number and the sender's remark.
    for (TemplateWindow w : kTemplateWindows)
        for (const WaybillTemplate& t : builtInCatalogue().templates(w))
            for (const PrintField& f : t.fields) {
                QVERIFY(f.column != QStringLiteral("运单号"));
                QVERIFY(!(f.side == Side::Sender && f.column == QStringLiteral("备注")));
                // Bold printing holds for every field except those of template 12 in ImportSingle.
                QVERIFY2(f.printBold == !(t.number == 12 && w == TemplateWindow::ImportSingle), qPrintable(QString::number(t.number)));
            }
}

void TestCatalogue::brandLinesPerWindow()
{
    const auto rows = tableRows(test::kBrandLinesTable);
    QCOMPARE(rows.size(), size_t(36));
    for (const QStringList& cells : rows) {
        for (TemplateWindow w : kTemplateWindows) {
            // After the number, each window has one "left,top" cell in enum order; every brand
            // line is 308 by 20 px.
            const auto [left, top] = pairOf(cells[windowIndex(w) + 1], QStringLiteral(","));
            QCOMPARE(findTemplate(w, cells[0].toInt())->brandLine, QRect(int(left), int(top), 308, 20));
        }
    }
}

void TestCatalogue::referenceLayoutsExactly()
{
    std::map<int, int> rowsPerTemplate;
    for (const QString& line : QString::fromUtf8(test::kReferenceLayouts).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Each line starts with the template number and a space; the rest is a bar-bounded row.
        const int number = line.section(QLatin1Char(' '), 0, 0).toInt();
        const QStringList cells = cellsOf(line.section(QLatin1Char(' '), 1));
        // Field | Side | Column | Left | Top | Width | Height (mm) | Screen px | Size (pt)
        const PrintField& f = *findTemplate(TemplateWindow::RecipientSingle, number)->field(cells[0].toInt());
        const QString where = QStringLiteral("template %1 field %2").arg(number).arg(cells[0]);
        ++rowsPerTemplate[number];
        QVERIFY2(f.side == (cells[1] == QLatin1String("sender") ? Side::Sender : Side::Recipient), qPrintable(where));
        QCOMPARE(f.column, cells[2]);
        const QStringList px = cells[7].split(QStringLiteral(", "));
        QCOMPARE(f.rect, QRect(px[0].toInt(), px[1].toInt(), px[2].toInt(), px[3].toInt()));
        // The table's point size, at 96/72 and rounded, is the field's px size.
        QCOMPARE(f.fontPixelSize, qRound(cells[8].toDouble() * 96 / 72));
        // The millimetres are the same rectangle, to the two decimals printed.
        const int rectPx[] = {f.rect.left(), f.rect.top(), f.rect.width(), f.rect.height()};
        // Two decimals allow an error of up to 0.005 mm; the extra 1e-9 absorbs floating-point
        // error at exactly half a hundredth.
        for (int i = 0; i < 4; ++i)
            QVERIFY2(qAbs(mmFromPx(rectPx[i]) - cells[3 + i].toDouble()) <= 0.005 + 1e-9,
                     qPrintable(where + QStringLiteral(" mm column %1").arg(i)));
    }
    // Only six templates have reference layouts, checked in RecipientSingle, and each must have
    // exactly this many rows, no more and no fewer.
    const std::map<int, int> expected = {{1, 20}, {9, 17}, {12, 15}, {15, 22}, {18, 17}, {26, 17}};
    QCOMPARE(rowsPerTemplate, expected);
}

void TestCatalogue::windowsDifferOnlyByTheirOverrides()
{
    // Every reference difference, window by window…
    std::set<std::pair<int, int>> different;
    // Each difference is recorded, so the second pass can require every other field's rectangle to
    // equal RecipientSingle's.
    for (const test::WindowDifference& d : test::kWindowDifferences) {
        different.insert({d.templateNumber, d.field});
        for (TemplateWindow w : kTemplateWindows) {
            const QRect r = findTemplate(w, d.templateNumber)->field(d.field)->rect;
            const QString attribute = QString::fromLatin1(d.attribute);
            // Any attribute other than left, top or width is read as the height.
            const int actual = attribute == QLatin1String("left")    ? r.left()
                               : attribute == QLatin1String("top")   ? r.top()
                               : attribute == QLatin1String("width") ? r.width()
                                                                     : r.height();
            QVERIFY2(actual == d.values[windowIndex(w)],
                     qPrintable(QStringLiteral("%1 template %2 field %3 %4: %5")
                                    .arg(windowName(w))
                                    .arg(d.templateNumber)
                                    .arg(d.field)
                                    .arg(attribute)
                                    .arg(actual)));
        }
    }
    // …and no other rectangle differs from TDdForm's.
    for (TemplateWindow w : kTemplateWindows)
        for (const WaybillTemplate& t : builtInCatalogue().templates(w))
            for (const PrintField& f : t.fields)
                if (!different.count({t.number, f.number}))
                    QVERIFY2(f.rect == findTemplate(TemplateWindow::RecipientSingle, t.number)->field(f.number)->rect,
                             qPrintable(QStringLiteral("%1 template %2 field %3").arg(windowName(w)).arg(t.number).arg(f.number)));
}

void TestCatalogue::everythingInsideItsPageWithoutOverlaps()
{
    // The reference layouts of 12 and 18 touch by one pixel; nothing else overlaps.
    const std::set<std::tuple<int, int, int>> touching = {{12, 4, 5}, {12, 4, 6}, {18, 10, 11}};
    for (TemplateWindow w : kTemplateWindows) {
        for (const WaybillTemplate& t : builtInCatalogue().templates(w)) {
            // The page is the band placed at the origin; the brand line and every field must lie
            // inside it.
            const QRect page(QPoint(0, 0), t.bandSize());
            QVERIFY(page.contains(t.brandLine));
            // These three templates are on 215.9 mm paper, hence the 816 px band.
            if (t.number == 18 || t.number == 21 || t.number == 22)
                QCOMPARE(page.width(), 816);
            for (const PrintField& a : t.fields) {
                const QString where = QStringLiteral("%1 template %2 field %3").arg(windowName(w)).arg(t.number).arg(a.number);
                QVERIFY2(page.contains(a.rect), qPrintable(where));
                QVERIFY2(!a.rect.intersects(t.brandLine), qPrintable(where + QStringLiteral(" and the brand line")));
                for (const PrintField& b : t.fields) {
                    // Each pair of fields is checked once, with b numbered after a.
                    if (b.number <= a.number)
                        continue;
                    const bool overlap = a.rect.intersects(b.rect);
                    const bool expected = touching.count({t.number, a.number, b.number}) > 0;
                    QVERIFY2(overlap == expected, qPrintable(where + QStringLiteral(" and field %1").arg(b.number)));
                    // Where touching is allowed, the shared strip is exactly one pixel high.
                    if (overlap)
                        QCOMPARE(a.rect.intersected(b.rect).height(), 1);
                }
            }
        }
    }
}

void TestCatalogue::units_data()
{
    QTest::addColumn<int>("px");
    QTest::addColumn<double>("mm");
    QTest::addColumn<qint64>("numerator");
    QTest::addColumn<qint64>("denominator");
    // The fractions are px * 254 / 96 in lowest terms: 97 * 254 / 96 = 24638 / 96 = 12319 / 48,
    // and 120 * 254 / 96 = 635 / 2.
    QTest::newRow("97 px") << 97 << 25.664583333 << qint64(12319) << qint64(48);
    QTest::newRow("120 px") << 120 << 31.75 << qint64(635) << qint64(2);
    QTest::newRow("22 px") << 22 << 5.820833333 << qint64(1397) << qint64(24);
    QTest::newRow("96 px is an inch") << 96 << 25.4 << qint64(254) << qint64(1);
    QTest::newRow("869 px band") << 869 << 229.922916667 << qint64(110363) << qint64(48);
}

void TestCatalogue::units()
{
    QFETCH(int, px);
    QFETCH(double, mm);
    QFETCH(qint64, numerator);
    QFETCH(qint64, denominator);
    QVERIFY(qAbs(mmFromPx(px) - mm) < 1e-6);
    // The exact length in tenths of a millimetre, px * 254 / 96, is what the reference gives.
    QVERIFY(qAbs(double(numerator) / double(denominator) - mm * 10) < 1e-6);
    // pxFromMm must undo mmFromPx, and wholePxFromMm must give back the same whole px for these
    // lengths.
    QVERIFY(qAbs(units::pxFromMm(mm) - px) < 1e-6);
    QCOMPARE(units::wholePxFromMm(mm), px);
}

void TestCatalogue::malformedTablesFail_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");
    // Each row replaces `from` with `to` in one table; an empty `to` deletes it. Removing this
    // line leaves template 20 one field short.
    QTest::newRow("a field missing") << "fields" << "20\t1\t20\tR\t备注\t648\t368\t121\t41\t15\n" << ""
                                     << "table fields, line";
    QTest::newRow("unknown side") << "fields" << "1\t1\t1\tS\t" << "1\t1\t1\tX\t" << "neither S nor R";
    QTest::newRow("waybill number") << "fields" << "20\t1\t20\tR\t备注" << "20\t1\t20\tR\t运单号" << "no column the recipient side prints";
    QTest::newRow("sender remark") << "fields" << "1\t1\t1\tS\t姓名" << "1\t1\t1\tS\t备注" << "no column the sender side prints";
    QTest::newRow("pairs out of order") << "fields" << "2\t1\t2\tS" << "3\t1\t2\tS" << "pair 3 out of order";
    QTest::newRow("large sender field") << "fields" << "1\t1\t1\tS\t姓名\t120\t100\t97\t22\t15"
                                        << "1\t1\t1\tS\t姓名\t120\t100\t97\t22\t48" << "only the recipient's 城市";
    // Left at 800 px puts field 1 past the right edge of template 1's 869 px band.
    QTest::newRow("field off the page") << "fields" << "1\t1\t1\tS\t姓名\t120\t100" << "1\t1\t1\tS\t姓名\t800\t100"
                                        << "template 1: field 1 leaves the 869 x 480 px page";
    // Raising template 1's count to 21 makes it disagree with the fields table.
    QTest::newRow("field count") << "templates" << "230\t127\t592\t870\t481\t20" << "230\t127\t592\t870\t481\t21"
                                 << "table fields";
    QTest::newRow("template missing") << "templates" << "36\t申通快递单模板" << "#" << "35 templates, expected 36";
    QTest::newRow("brand line position") << "brandlines" << "1\t72,64" << "1\t72;64" << "table brandlines, line";
    QTest::newRow("unknown window") << "overrides" << "TEddForm\t8\t5\twidth" << "TXForm\t8\t5\twidth"
                                    << "no template window \"TXForm\"";
    QTest::newRow("unknown attribute") << "overrides" << "TEddForm\t8\t5\twidth" << "TEddForm\t8\t5\tcolour"
                                       << "\"colour\" is no field attribute";
    QTest::newRow("override off the page") << "overrides" << "TPedForm\t20\t8\twidth\t124" << "TPedForm\t20\t8\twidth\t900"
                                           << "TPedForm template 20: field 8 leaves";
    // The menus table and the templates must agree on every template and courier.
    QTest::newRow("menu item missing") << "menus" << "15\tN7\tN28\tN17\tN39\t\n" << ""
                                       << "no menu item for template 15";
    QTest::newRow("item name twice") << "menus" << "14\tN98\t" << "14\tN99\t" << "item name \"N99\" used twice";
    QTest::newRow("submenu missing") << "menus" << "中通快递单模板\tN13\tN35\tN24\tN46\t\n" << ""
                                     << "no submenu for \"中通快递单模板\"";
    QTest::newRow("submenu of a single template") << "menus" << "1\tEMS1" << "EMS快递单模板\tX1\tX2\tX3\tX4\t\n1\tEMS1"
                                                  << "submenu \"EMS快递单模板\" is no courier with several";
    // Number 37 lies outside the catalogue's 1 to 36.
    QTest::newRow("template not in the catalogue") << "menus" << "1\tEMS1" << "37\tX1\tX2\tX3\tX4\t\n1\tEMS1"
                                                   << "cell 1 \"37\" is not a whole number from 1 to 36";
    QTest::newRow("variant twice") << "templates" << "28\t中通快递单模板\t模板二" << "28\t中通快递单模板\t模板一"
                                   << "\"中通快递单模板\" has two templates 模板一";
    // Every courier's drawn form has its title and ink, and nothing is there for no courier.
    QTest::newRow("courier without a form row") << "couriers" << "顺丰快递单模板\t顺丰速运 SF EXPRESS\t#323232\n" << ""
                                                << "no row for \"顺丰快递单模板\" (template";
    QTest::newRow("form row of no courier") << "couriers" << "顺丰快递单模板\t" << "顺风快递单模板\t"
                                            << "no template of courier \"顺风快递单模板\"";
    QTest::newRow("courier twice") << "couriers" << "顺丰快递单模板\t顺丰速运 SF EXPRESS\t#323232\n"
                                   << "顺丰快递单模板\t顺丰速运 SF EXPRESS\t#323232\n顺丰快递单模板\tX\t#000000\n"
                                   << "courier \"顺丰快递单模板\" twice";
    QTest::newRow("ink not a colour") << "couriers" << "SF EXPRESS\t#323232" << "SF EXPRESS\tgrey" << "is not a colour #rrggbb";
    QTest::newRow("variant of a single template") << "templates" << "3\t天天快递单模板\t" << "3\t天天快递单模板\t模板一"
                                                  << "template 3 is the only one";
}

void TestCatalogue::malformedTablesFail()
{
    QFETCH(QString, table);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    // The tables are held by value, so the edit below changes only this copy.
    Catalogue::Tables tables = builtInCatalogueTables();
    // Any table name not matched earlier selects the overrides table.
    QString& text = table == QLatin1String("fields")       ? tables.fields
                    : table == QLatin1String("templates")  ? tables.templates
                    : table == QLatin1String("brandlines") ? tables.brandLines
                    : table == QLatin1String("menus")      ? tables.menus
                    : table == QLatin1String("couriers")   ? tables.couriers
                                                           : tables.overrides;
    // `from` must occur exactly once, so the replacement changes one known place.
    QCOMPARE(text.count(from), 1);
    text.replace(from, to);
    try {
        Catalogue catalogue(tables);
        // This is reached only if the constructor accepts the edited tables, which fails the row.
        QFAIL("a malformed table was accepted");
    } catch (const CatalogueError& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
