// The page layout: line breaking inside a field, the fields of a page, and painting the
// same lines on every device.
#include "printing/fontmap.h"
#include "printing/pageoutput.h"
#include "printing/backgroundpicture.h"
#include "printing/formlayout.h"
#include "templates/catalogue.h"

#include "core/referencecatalogue.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtTest>

#include <map>
#include <set>

using namespace kelvaro;

namespace {

// Builds the font the line-breaking tests measure with. It uses a pixel size rather than a point
// size, so its metrics do not depend on a device's resolution. It also asks for unhinted outlines,
// so advances are not snapped to the pixel grid and the layout and the checks agree to fractions
// of a pixel.
QFont songBold(int px = 15)
{
    QFont font(fonts::song());
    font.setPixelSize(px);
    font.setBold(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Measures on a 1×1 ARGB32 image, so the test and the image renderer read the same image-device
// metrics and not those of whatever screen runs the test.
qreal advance(const QFont& font, const QString& text)
{
    QImage device(1, 1, QImage::Format_ARGB32);
    return QFontMetricsF(font, &device).horizontalAdvance(text);
}

// Uses the same one-pixel image device as advance(), so line heights match the widths measured
// there.
qreal lineHeight(const QFont& font)
{
    QImage device(1, 1, QImage::Format_ARGB32);
    return QFontMetricsF(font, &device).height();
}

// Every column of both books, filled with a text of its own.
RowValues fullRow(const QString& prefix, const QStringList& columns, const QString& filler)
{
    // Each value is prefix + column name + filler. With prefix "寄", column "城市" and an empty
    // filler, the value is "寄城市", so a printed field shows which side and which column it was read
    // from.
    RowValues row;
    for (const QString& c : columns)
        row.insert(c, prefix + c + filler);
    return row;
}

// Both books share several column names, such as "姓名" and "地址". Only the prefix given to fullRow
// tells the two sides apart. The sender list has 12 columns and the recipient list has 11.
const QStringList kSenderColumns = {"姓名", "城市", "寄件单位", "邮编", "地址", "手机", "电话", "签名", "备注", "年", "月", "日"};
const QStringList kRecipientColumns = {"姓名", "城市", "收件单位", "邮编", "地址", "手机", "电话", "内件品名", "数量", "运单号", "备注"};

// Non-white pixels of an image, in image coordinates.
template <typename F> void forEachInk(const QImage& image, F f)
{
    // Reads each scanline as 32-bit QRgb values, so the image must use a 32-bit format. A pixel
    // counts as ink when any colour channel is below 250, so faint antialiasing near white still
    // counts as paper. Alpha is ignored.
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qRed(line[x]) < 250 || qGreen(line[x]) < 250 || qBlue(line[x]) < 250)
                f(x, y);
    }
}

} // namespace

// QtTest runs the private slots in declaration order and calls initTestCase before all of them, so
// every test sees the installed font substitutions.
class TestPageLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void breaksLines_data();
    void breaksLines();
    void linesFillTheWidthAndStayInTheBox_data();
    void linesFillTheWidthAndStayInTheBox();
    void dropsLinesThatDoNotWhollyFit_data();
    void dropsLinesThatDoNotWhollyFit();
    void pageTakesEachColumnFromItsSide();
    void shiftMovesFieldsAndBrandLineAlike();
    void userFontSparesLargeCitiesAndBrandLine();
    void printedWeightOfTemplateTwelve();
    void printShowsNoPictureOnlyBrandLine();
    void printInkStaysInsideTheBoxes();
    void screenShowsTheSamePixelsAsPrint();
    void drawnFormsOfTheDesignedTemplates_data();
    void drawnFormsOfTheDesignedTemplates();
    void variantsOfACourierTellThemselvesApart();
    void eachCourierHasItsOwnHeaderAndInk();
    void imageSizeFollowsResolution_data();
    void imageSizeFollowsResolution();
};

void TestPageLayout::initTestCase()
{
    // Must run before any QFont is built, so that family names resolve the same way in every test
    // below.
    fonts::installSubstitutions();
}

// In each row, widthIn is the text that exactly fills the box. A word break keeps its space at the
// end of the first line ("ABC DEF "). A run with no spaces still breaks mid-run. "\n", "\r\n" and
// "\r" each end one line. A blank line between two breaks becomes an empty line, a final break
// adds no line, and an empty value gives no lines at all.
void TestPageLayout::breaksLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widthIn"); // the box holds this text exactly
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("Chinese breaks anywhere") << "北京市朝阳区建国路八十八号" << "北京市朝阳区"
                                             << QStringList{"北京市朝阳区", "建国路八十八", "号"};
    QTest::newRow("words break at spaces") << "ABC DEF GHI" << "ABC DEF" << QStringList{"ABC DEF ", "GHI"};
    QTest::newRow("a long number still breaks") << "13812345678901234" << "1381234567" << QStringList{"1381234567", "8901234"};
    QTest::newRow("explicit line breaks kept") << "一\n二\r\n三\r四" << "一二三四五" << QStringList{"一", "二", "三", "四"};
    QTest::newRow("blank line kept, final break ignored") << "一\n\n二\n" << "一二三" << QStringList{"一", "", "二"};
    QTest::newRow("empty value, no line") << "" << "一二三" << QStringList{};
}

void TestPageLayout::breaksLines()
{
    QFETCH(QString, text);
    QFETCH(QString, widthIn);
    QFETCH(QStringList, lines);
    const QFont font = songBold();
    // The extra 0.5 px lets widthIn fit despite rounding, while staying far below the width of any
    // further glyph. The 200 px height is more than these few lines need, so no line is dropped
    // for height.
    const QRectF box(100, 200, advance(font, widthIn) + 0.5, 200);
    const std::vector<TextLine> laid = layoutText(text, font, box);
    QStringList got;
    for (const TextLine& l : laid)
        got << l.text;
    QCOMPARE(got, lines);
    // The first line starts at the box's top-left corner; each next line right below it.
    qreal top = box.top();
    for (const TextLine& l : laid) {
        QCOMPARE(l.origin.x(), box.left());
        QCOMPARE(l.box().top(), top);
        top = l.box().bottom();
    }
}

void TestPageLayout::linesFillTheWidthAndStayInTheBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::newRow("address") << "浙江省杭州市西湖区文三路478号华星科技大厦12楼1205室（请工作日送达）" << 271;
    QTest::newRow("mixed words") << "Room 1205, Huaxing Tower, 478 Wensan Road, Xihu District, Hangzhou" << 185;
    QTest::newRow("narrow box") << "图书三本、文具一套、雨伞两把" << 57;
}

void TestPageLayout::linesFillTheWidthAndStayInTheBox()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    const QFont font = songBold();
    // The 1000 px height means no line is dropped for lack of room, which the final joined-text
    // comparison relies on.
    const QRect box(80, 40, width, 1000);
    const std::vector<TextLine> laid = layoutText(text, font, box);
    // Requiring more than one line makes sure the break rule below is actually exercised for each
    // row.
    QVERIFY(laid.size() > 1);
    QString joined;
    for (size_t i = 0; i < laid.size(); ++i) {
        const TextLine& l = laid[i];
        joined += l.text;
        // The text is trimmed because a trailing space may run past the edge; only the visible
        // text must fit. The 0.01 px allows for floating-point error in the advance.
        QVERIFY2(advance(font, l.text.trimmed()) <= width + 0.01, qPrintable(l.text));
        // Converting the QRect to QRectF gives the full width: QRect(80, 40, 271, 1000) becomes a
        // rectangle whose right edge is at 351, not 350.
        QVERIFY(QRectF(box).contains(l.box()));
        // A line ends where the next character would no longer fit, or at a space.
        // (A character that a closing mark must follow down keeps it company: 套、)
        const QString next = i + 1 < laid.size() ? laid[i + 1].text : QString();
        // The tightness check is skipped when the line ended at a space, or when the next line's
        // second character is punctuation. In that case the layout moved a character down to
        // travel with a closing mark, so that character might still have fit on this line.
        if (!next.isEmpty() && !l.text.endsWith(QLatin1Char(' ')) && !(next.size() > 1 && next[1].isPunct()))
            QVERIFY2(advance(font, l.text + next.left(1)) > width, qPrintable(l.text));
    }
    // The lines concatenate back to the value, which is why a break keeps its trailing space
    // inside the line text.
    QCOMPARE(joined, text); // nothing lost, nothing added while the box is tall enough
}

// The expected line count comes from the measured line height, not from the pixel size. So each
// row's name describes the intent, and the font metrics decide the exact count.
void TestPageLayout::dropsLinesThatDoNotWhollyFit_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("22 px field") << 22 << 15;
    QTest::newRow("39 px block") << 39 << 15;
    QTest::newRow("49 px block") << 49 << 15;
    QTest::newRow("one pixel short of two lines") << 2 * 15 - 1 << 15;
    QTest::newRow("exactly two lines") << 2 * 15 << 15;
    QTest::newRow("large city") << 72 << 48;
    QTest::newRow("box lower than a line") << 10 << 15;
}

void TestPageLayout::dropsLinesThatDoNotWhollyFit()
{
    QFETCH(int, height);
    QFETCH(int, pixelSize);
    const QFont font = songBold(pixelSize);
    const qreal line = lineHeight(font);
    const QRect box(10, 10, 60, height);
    // With 40 copies of one character in a 60 px wide box, every row produces far more lines than
    // its box can hold, so the height limit is what cuts the list short.
    const std::vector<TextLine> laid = layoutText(QString(40, QChar(0x4E2D)), font, box); // 中中中…
    // The 1e-9 keeps exact multiples from losing a line to rounding. If the line height is 15, a
    // 30 px box expects 2 lines and a 29 px box expects 1.
    QCOMPARE(static_cast<int>(laid.size()), static_cast<int>(std::floor(height / line + 1e-9)));
    for (const TextLine& l : laid)
        QVERIFY(l.box().bottom() <= box.top() + height + 1e-9);
}

// Checks every built-in template of every window. Field i of the page must mirror field i of the
// template, and its value must come from the row of the field's side. The brand line must start at
// its rectangle's left edge and fit within its width.
void TestPageLayout::pageTakesEachColumnFromItsSide()
{
    const RowValues sender = fullRow(QStringLiteral("寄"), kSenderColumns, {});
    const RowValues recipient = fullRow(QStringLiteral("收"), kRecipientColumns, {});
    for (TemplateWindow w : kTemplateWindows) {
        for (const WaybillTemplate& t : builtInCatalogue().templates(w)) {
            const PageLayout page = layoutPage(t, sender, recipient);
            QCOMPARE(page.fields.size(), t.fields.size());
            for (size_t i = 0; i < t.fields.size(); ++i) {
                const PrintField& f = t.fields[i];
                const FieldLayout& out = page.fields[i];
                QCOMPARE(out.number, f.number);
                QCOMPARE(out.rect, f.rect);
                QCOMPARE(out.value, (f.side == Side::Sender ? QStringLiteral("寄") : QStringLiteral("收")) + f.column);
                QVERIFY(!out.lines.empty());
                // The first laid-out line starts with the side's prefix character, so the value
                // really reached the lines and was not only stored.
                QCOMPARE(out.lines.front().text.left(1), out.value.left(1));
            }
            QCOMPARE(page.brand.line.text, QStringLiteral("Kelvaro(www.kelvaro.example)"));
            QCOMPARE(page.brand.line.origin.x(), qreal(t.brandLine.left()));
            QVERIFY(page.brand.line.box().top() >= t.brandLine.top() - 0.01);
            QVERIFY(page.brand.line.width <= t.brandLine.width());
        }
    }
    // No row: every field empty, the brand line alone.
    const PageLayout empty = layoutPage(*findTemplate(TemplateWindow::RecipientSingle, 1), {}, {});
    for (const FieldLayout& f : empty.fields)
        QVERIFY(f.lines.empty());
    QVERIFY(!empty.brand.line.text.isEmpty());
}

void TestPageLayout::shiftMovesFieldsAndBrandLineAlike()
{
    // The long filler makes fields wrap onto several lines, so the shift is checked on more than
    // one line per field.
    const RowValues sender = fullRow(QStringLiteral("寄"), kSenderColumns, QStringLiteral("一二三四五六七八九十"));
    const RowValues recipient = fullRow(QStringLiteral("收"), kRecipientColumns, QStringLiteral("一二三四五六七八九十"));
    const WaybillTemplate& t = *findTemplate(TemplateWindow::RecipientBatch, 15);
    const PageLayout plain = layoutPage(t, sender, recipient);
    // The zero shift checks that passing an explicit offset of zero gives the same page as passing
    // no PrintState.
    for (const QPoint shift : {QPoint(0, 0), QPoint(12, -7), QPoint(-30, 25)}) {
        // The second member of PrintState is the offset. Field boxes, the brand rectangle and
        // every line origin must move by exactly that offset, while the line breaks stay the same.
        const PageLayout moved = layoutPage(t, sender, recipient, PrintState{std::nullopt, shift});
        QCOMPARE(moved.brand.rect, t.brandLine.translated(shift));
        QCOMPARE(moved.brand.line.origin, plain.brand.line.origin + shift);
        for (size_t i = 0; i < plain.fields.size(); ++i) {
            QCOMPARE(moved.fields[i].rect, plain.fields[i].rect.translated(shift));
            QCOMPARE(moved.fields[i].lines.size(), plain.fields[i].lines.size());
            for (size_t j = 0; j < plain.fields[i].lines.size(); ++j) {
                QCOMPARE(moved.fields[i].lines[j].text, plain.fields[i].lines[j].text);
                QCOMPARE(moved.fields[i].lines[j].origin, plain.fields[i].lines[j].origin + shift);
            }
        }
    }
}

void TestPageLayout::userFontSparesLargeCitiesAndBrandLine()
{
    // The user's font and colour apply only to fields not flagged as large. Large fields keep the
    // default print font, the song family and black ink. The brand line's font and colour never
    // change.
    QFont chosen(fonts::hei());
    chosen.setPointSize(12); // a font dialog gives points: 16 px at 96 px per inch
    chosen.setUnderline(true);
    const PrintState state{FieldFont{chosen, QColor(Qt::blue)}, {}};
    const RowValues recipient = fullRow(QStringLiteral("收"), kRecipientColumns, {});
    // Each template number is looked up in the RecipientSingle window and dereferenced, so all
    // three must exist there.
    for (int number : {15, 28, 30}) {
        const WaybillTemplate& t = *findTemplate(TemplateWindow::RecipientSingle, number);
        const PageLayout page = layoutPage(t, {}, recipient, state);
        const PageLayout plain = layoutPage(t, {}, recipient);
        for (size_t i = 0; i < page.fields.size(); ++i) {
            const FieldLayout& f = page.fields[i];
            if (f.large) {
                QCOMPARE(f.printFont, plain.fields[i].printFont);
                QCOMPARE(f.screenFont.family(), fonts::song());
                QCOMPARE(f.color, QColor(Qt::black));
            } else {
                QCOMPARE(f.screenFont.family(), fonts::hei());
                QCOMPARE(f.screenFont.pixelSize(), 16);
                QVERIFY(f.printFont.underline());
                // For ordinary fields a chosen font is used unchanged on both devices, whereas the
                // default styling may give print and screen different fonts.
                QCOMPARE(f.printFont, f.screenFont);
                QCOMPARE(f.color, QColor(Qt::blue));
            }
        }
        QCOMPARE(page.brand.font, plain.brand.font);
        QCOMPARE(page.brand.color, plain.brand.color);
    }
}

void TestPageLayout::printedWeightOfTemplateTwelve()
{
    const RowValues sender = fullRow(QStringLiteral("寄"), kSenderColumns, QStringLiteral("一二三四五六七八九十"));
    for (TemplateWindow w : kTemplateWindows) {
        // Only the sender row is filled; the recipient side is empty.
        const PageLayout page = layoutPage(*findTemplate(w, 12), sender, {});
        for (const FieldLayout& f : page.fields) {
            QVERIFY(f.screenFont.bold()); // the memos stay bold
            // Template 12 prints in bold in every window except ImportSingle, where only the
            // printed font loses its bold.
            QCOMPARE(f.printFont.bold(), w != TemplateWindow::ImportSingle);
        }
    }
}

void TestPageLayout::printShowsNoPictureOnlyBrandLine()
{
    for (TemplateWindow w : kTemplateWindows) {
        for (const WaybillTemplate& t : builtInCatalogue().templates(w)) {
            // Empty rows, so on the printed page only the brand line can leave ink.
            const PageLayout page = layoutPage(t, {}, {});
            const QImage print = renderPageImage(page);
            QRect ink;
            // Adding a 1×1 rectangle for each ink pixel grows the bounding box of all ink.
            forEachInk(print, [&](int x, int y) { ink |= QRect(x, y, 1, 1); });
            const QString where = QStringLiteral("%1 template %2").arg(windowName(w)).arg(t.number);
            QVERIFY2(!ink.isEmpty(), qPrintable(where));
            // The brand rectangle is widened by one pixel above and two below, to allow for glyph
            // overhang and antialiasing.
            QVERIFY2(t.brandLine.adjusted(0, -1, 0, 2).contains(ink), qPrintable(where));
            // The screen draws the picture all over the page.
            PaintOptions screen;
            screen.mode = PageMode::Screen;
            QRect screenInk;
            forEachInk(renderPageImage(page, screen), [&](int x, int y) { screenInk |= QRect(x, y, 1, 1); });
            // Screen mode draws the background picture, so its ink must reach within 20 px of the
            // image size in both directions.
            QVERIFY2(screenInk.width() > print.width() - 20 && screenInk.height() > print.height() - 20, qPrintable(where));
        }
    }
}

void TestPageLayout::printInkStaysInsideTheBoxes()
{
    // Values far too long for any box, with a line break in the middle.
    const QString filler = QStringLiteral("北京市朝阳区建国路八十八号SOHO现代城A座2308室\n1234567890123456789012345678901234567890");
    // Every column gets the long filler with its embedded line break, so each field both wraps and
    // gets cut off by its box.
    const RowValues sender = fullRow(QStringLiteral("寄"), kSenderColumns, filler);
    const RowValues recipient = fullRow(QStringLiteral("收"), kRecipientColumns, filler);
    for (TemplateWindow w : kTemplateWindows) {
        for (const WaybillTemplate& t : builtInCatalogue().templates(w)) {
            // The shift of (5, -3) checks the boxes after they have been moved, as the page's own
            // rectangles are used below.
            const PageLayout page = layoutPage(t, sender, recipient, PrintState{std::nullopt, QPoint(5, -3)});
            const QImage print = renderPageImage(page);
            // Allowed ink is the brand rectangle with the same one-pixel and two-pixel slack, plus
            // every field rectangle.
            QRegion allowed(page.brand.rect.adjusted(0, -1, 0, 2));
            for (const FieldLayout& f : page.fields)
                allowed += f.rect;
            int outside = 0;
            forEachInk(print, [&](int x, int y) { outside += allowed.contains(QPoint(x, y)) ? 0 : 1; });
            QVERIFY2(outside == 0, qPrintable(QStringLiteral("%1 template %2: %3 px outside the boxes")
                                                  .arg(windowName(w))
                                                  .arg(t.number)
                                                  .arg(outside)));
            // Every field printed something, and only on its laid-out lines (a bold glyph may
            // overhang its advance, so a line is the field's width).
            for (const FieldLayout& f : page.fields) {
                QRegion lines;
                for (const TextLine& l : f.lines) {
                    const QRect box = l.box().toAlignedRect();
                    // Each laid-out line allows a band as wide as the field, from one pixel above
                    // to one pixel below its aligned box, clipped to the field.
                    lines += QRect(f.rect.left(), box.top() - 1, f.rect.width(), box.height() + 2).intersected(f.rect);
                }
                for (const FieldLayout& other : page.fields) // the reference 1 px overlaps of 12 and 18
                    if (other.number != f.number)
                        lines += other.rect.intersected(f.rect);
                int inField = 0, offLines = 0;
                // copy() gives coordinates relative to the field, so the field's top-left corner
                // is added back before testing against the region, which uses page coordinates.
                forEachInk(print.copy(f.rect), [&](int x, int y) {
                    ++inField;
                    offLines += lines.contains(QPoint(f.rect.left() + x, f.rect.top() + y)) ? 0 : 1;
                });
                // Every field must print something, even though its value is cut to fit.
                QVERIFY(inField > 0);
                QCOMPARE(offLines, 0);
            }
        }
    }
}

void TestPageLayout::screenShowsTheSamePixelsAsPrint()
{
    // The values include spaces and digits, so the comparison covers word breaks and Latin glyphs
    // as well as Chinese characters.
    const RowValues sender = fullRow(QStringLiteral("寄"), kSenderColumns, QStringLiteral("：浙江省杭州市西湖区文三路 478 号"));
    const RowValues recipient = fullRow(QStringLiteral("收"), kRecipientColumns, QStringLiteral("：北京市朝阳区建国路 88 号"));
    PaintOptions screen;
    screen.mode = PageMode::Screen;
    for (TemplateWindow w : {TemplateWindow::RecipientSingle, TemplateWindow::ImportSingle}) {
        for (const WaybillTemplate& t : builtInCatalogue().templates(w)) {
            const PageLayout page = layoutPage(t, sender, recipient);
            const QImage print = renderPageImage(page);
            const QImage shown = renderPageImage(page, screen);
            // Template 12 in ImportSingle prints without bold while the screen stays bold, so
            // there every field must differ. Everywhere else every field must match pixel for
            // pixel.
            const bool sameWeight = !(t.number == 12 && w == TemplateWindow::ImportSingle);
            for (const FieldLayout& f : page.fields) {
                // Inside the memo's sunken edge the screen has exactly the printed pixels.
                const QRect inner = f.rect.adjusted(1, 1, -1, -1);
                // The one-pixel inset leaves out the sunken edge that only the screen draws.
                const bool same = print.copy(inner) == shown.copy(inner);
                QVERIFY2(same == sameWeight, qPrintable(QStringLiteral("%1 template %2 field %3")
                                                            .arg(windowName(w))
                                                            .arg(t.number)
                                                            .arg(f.number)));
            }
        }
    }
}

// The templates laid out here rather than given with their layout: every template but the
// six of the reference catalogue.
std::set<int> designedTemplates()
{
    // Starts from template numbers 1 to 36 and removes the number at the start of each reference
    // line. A first token that is not a number converts to 0, which removes nothing from this
    // range.
    std::set<int> designed;
    for (int n = 1; n <= 36; ++n)
        designed.insert(n);
    for (const QString& line : QString::fromUtf8(test::kReferenceLayouts).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        designed.erase(line.section(QLatin1Char(' '), 0, 0).toInt());
    return designed;
}

void TestPageLayout::drawnFormsOfTheDesignedTemplates_data()
{
    QTest::addColumn<int>("number");
    const std::set<int> designed = designedTemplates();
    // A QCOMPARE inside a data function aborts the data, so no rows run if the count changes.
    QCOMPARE(designed.size(), size_t(30));
    for (int n : designed)
        QTest::addRow("template %d", n) << n;
}

void TestPageLayout::drawnFormsOfTheDesignedTemplates()
{
    QFETCH(int, number);
    for (TemplateWindow w : kTemplateWindows) {
        // The same template number is looked up in every window and dereferenced, so each number
        // must exist in all of them.
        const WaybillTemplate& t = *findTemplate(w, number);
        const QString where = QStringLiteral("%1 template %2").arg(windowName(w)).arg(number);
        const FormLayout form = layoutForm(t);
        const QRectF page(QPointF(0, 0), QSizeF(t.bandSize()));
        QVERIFY(page.contains(form.frame));
        // The inner area must lie at least 4 px inside the frame on every side.
        QVERIFY(form.frame.adjusted(4, 4, -4, -4).contains(form.inside)); // off the frame's edge

        // Every box has its caption, all at one size, before or above the box.
        QCOMPARE(form.labels.size(), t.fields.size());
        // Starts with the title and service boxes; captions and areas are added as they are
        // checked, for the pairwise overlap test below.
        std::vector<QRectF> marks = {form.title, form.service};
        for (const LabelPlacement& l : form.labels) {
            const PrintField& f = *t.field(l.fieldNumber);
            const QString label = where + QStringLiteral(" caption %1 of field %2").arg(l.text).arg(f.number);
            QCOMPARE(l.pixelSize, form.labelPixelSize);
            QVERIFY2(form.inside.contains(l.rect), qPrintable(label));
            QVERIFY2(l.text == fieldLabel(f) || l.text == shortFieldLabel(f), qPrintable(label));
            const QRectF box(f.rect);
            const bool before = l.rect.right() <= box.left() && l.rect.right() >= box.left() - 4 && l.rect.top() >= box.top() - 2 &&
                                l.rect.top() < box.top() + 22;
            const bool above = l.rect.bottom() <= box.top() && l.rect.bottom() >= box.top() - 4 && l.rect.right() > box.left() &&
                               l.rect.left() < box.right();
            QVERIFY2(before || above, qPrintable(label));
            for (const PrintField& other : t.fields)
                QVERIFY2(!l.rect.intersects(QRectF(other.rect)), qPrintable(label + QStringLiteral(" covers field %1").arg(other.number)));
            QVERIFY2(!l.rect.intersects(QRectF(t.brandLine)), qPrintable(label));
            marks.push_back(l.rect);
        }

        // The parts of the form without values: waybill number, charges, terms and signature.
        std::set<FormArea::Kind> kinds;
        for (const FormArea& a : form.areas) {
            kinds.insert(a.kind);
            QVERIFY2(form.inside.contains(a.rect), qPrintable(where + QLatin1Char(' ') + a.title));
            for (const PrintField& f : t.fields)
                QVERIFY2(!a.rect.intersects(QRectF(f.rect)), qPrintable(where + QLatin1Char(' ') + a.title));
            QVERIFY2(!a.rect.intersects(QRectF(t.brandLine)), qPrintable(where + QLatin1Char(' ') + a.title));
            marks.push_back(a.rect);
        }
        // Exactly three distinct kinds must appear; several areas of the same kind are allowed.
        QCOMPARE(kinds.size(), size_t(3));

        // No two captions, areas or header texts overlap.
        for (size_t i = 0; i < marks.size(); ++i)
            for (size_t j = i + 1; j < marks.size(); ++j)
                QVERIFY2(!marks[i].intersects(marks[j]), qPrintable(where + QStringLiteral(" marks %1 and %2").arg(i).arg(j)));

        // A destination city of four characters fits its box at its size, on one line.
        for (const PrintField& f : t.fields) {
            // Only recipient city fields are checked. The four characters are laid out at the
            // field's own pixel size and must come out as exactly one unbroken line inside the
            // field.
            if (f.side != Side::Recipient || f.column != QStringLiteral("城市"))
                continue;
            const std::vector<TextLine> lines = layoutText(QStringLiteral("乌鲁木齐"), songBold(f.fontPixelSize), QRectF(f.rect));
            QVERIFY2(lines.size() == 1 && lines[0].text == QStringLiteral("乌鲁木齐"),
                     qPrintable(where + QStringLiteral(" field %1").arg(f.number)));
        }
        // The drawn picture's pixel size must equal the template's stated picture size.
        QCOMPARE(drawBackgroundPicture(t).size(), t.pictureSize);
    }
}

void TestPageLayout::variantsOfACourierTellThemselvesApart()
{
    // Groups the RecipientSingle templates by courier, so that only variants of the same courier
    // are compared with each other.
    std::map<QString, std::vector<const WaybillTemplate*>> byCourier;
    for (const WaybillTemplate& t : builtInCatalogue().templates(TemplateWindow::RecipientSingle))
        byCourier[t.courier].push_back(&t);
    int pairs = 0;
    for (const auto& [courier, variants] : byCourier) {
        for (size_t i = 0; i < variants.size(); ++i) {
            for (size_t j = i + 1; j < variants.size(); ++j) {
                const QString where = QStringLiteral("templates %1 and %2").arg(variants[i]->number).arg(variants[j]->number);
                QVERIFY2(serviceName(*variants[i]) != serviceName(*variants[j]), qPrintable(where));
                // Both pictures are scaled to 870×480, so templates with different picture sizes
                // can be compared pixel by pixel.
                const QImage a = drawBackgroundPicture(*variants[i]).scaled(870, 480);
                const QImage b = drawBackgroundPicture(*variants[j]).scaled(870, 480);
                int differing = 0;
                for (int y = 0; y < a.height(); ++y)
                    for (int x = 0; x < a.width(); ++x)
                        differing += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 64 ? 1 : 0;
                // More than their boxes: a part of the picture of its own (1 % of it).
                QVERIFY2(differing > a.width() * a.height() / 100, qPrintable(where + QStringLiteral(": %1 px").arg(differing)));
                ++pairs;
            }
        }
    }
    // There are 23 couriers in all, and at least one of them has several variants, so the
    // comparison loop ran at least once.
    QCOMPARE(byCourier.size(), size_t(23));
    QVERIFY(pairs > 0);
}

void TestPageLayout::eachCourierHasItsOwnHeaderAndInk()
{
    // Each courier's first template records its title and ink. Later templates of the same courier
    // must match them. Titles must differ between couriers, but inks may be shared.
    std::map<QString, std::pair<QString, QRgb>> seen; // courier -> header and ink
    std::set<QString> titles;
    for (const WaybillTemplate& t : builtInCatalogue().templates(TemplateWindow::RecipientSingle)) {
        const QString where = QStringLiteral("template %1").arg(t.number);
        QString name = t.courier;
        // The courier name with either template suffix removed must begin the title.
        name.remove(QStringLiteral("快递单模板")).remove(QStringLiteral("物流模板"));
        QVERIFY2(courierTitle(t).startsWith(name), qPrintable(where + QLatin1Char(' ') + courierTitle(t)));
        const auto known = seen.find(t.courier);
        if (known != seen.end()) {
            QCOMPARE(courierTitle(t), known->second.first);
            QCOMPARE(courierColor(t).rgb(), known->second.second);
        } else {
            seen[t.courier] = {courierTitle(t), courierColor(t).rgb()};
            QVERIFY2(titles.insert(courierTitle(t)).second, qPrintable(where));
        }
        // The service box of the drawn form is filled with the courier's ink.
        const FormLayout form = layoutForm(t);
        const QImage picture = drawBackgroundPicture(t);
        // The form is laid out in band units and the picture in pixels, so each axis is scaled
        // separately. The probe sits 3 units inside the service box's left edge, at its vertical
        // centre.
        const qreal sx = qreal(picture.width()) / t.bandSize().width(), sy = qreal(picture.height()) / t.bandSize().height();
        const QPoint probe(qRound((form.service.left() + 3) * sx), qRound(form.service.center().y() * sy));
        // Comparing the name() strings compares red, green and blue only, ignoring alpha.
        QCOMPARE(QColor(picture.pixel(probe)).name(), courierColor(t).name());
    }
    QCOMPARE(seen.size(), size_t(23));
}

void TestPageLayout::imageSizeFollowsResolution_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("size");
    // Taking the row names as millimetres, the expected size is mm / 25.4 × dpi, rounded to the
    // nearest pixel. For example, 230 / 25.4 × 300 = 2716.5, which becomes 2717, and 140.23 / 25.4
    // × 96 = 530.0.
    QTest::newRow("230 x 127 at 96") << 1 << 96 << QSize(869, 480);
    QTest::newRow("230 x 127 at 300") << 1 << 300 << QSize(2717, 1500);
    QTest::newRow("215.9 x 140.23 at 96") << 18 << 96 << QSize(816, 530);
    QTest::newRow("229.92 x 141 at 150") << 12 << 150 << QSize(1358, 833);
}

void TestPageLayout::imageSizeFollowsResolution()
{
    QFETCH(int, number);
    QFETCH(int, dpi);
    QFETCH(QSize, size);
    const PageLayout page = layoutPage(*findTemplate(TemplateWindow::RecipientSingle, number), {}, {});
    const QImage image = renderPageImage(page, {}, dpi);
    QCOMPARE(image.size(), size);
    // Dots per metre is dpi divided by 0.0254 m, rounded: 96 dpi gives 3779.5, which becomes 3780.
    QCOMPARE(image.dotsPerMeterX(), qRound(dpi / 0.0254));
    // The brand line's ink starts at its position whatever the resolution.
    int left = image.width();
    forEachInk(image, [&](int x, int) { left = std::min(left, x); });
    // The layout's units are scaled as if they were 96 dpi pixels. The accepted range is one pixel
    // to the left and up to three layout units to the right, for the glyph's side bearing. At 300
    // dpi, a brand left edge at 20 gives 62.5, so the ink may start anywhere from 61.5 to 71.875.
    const qreal expected = page.brand.rect.left() * dpi / 96.0;
    QVERIFY2(left >= expected - 1 && left <= expected + 3 * dpi / 96.0, qPrintable(QString::number(left)));
}

// QTEST_MAIN creates the application object and runs every slot. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestPageLayout)
#include "tst_pagelayout.moc"
