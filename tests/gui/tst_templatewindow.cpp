// The template windows: their toolbar, the position adjustment over all 36 templates, the
// font command, closing, and each window keeping its own state.
#include "printwindowfixture.h"

#include "app/captionframe.h"
#include "app/printwindows/previewwindow.h"
#include "app/printwindows/printtexts.h"
#include "app/printwindows/templatepageview.h"
#include "printing/fontmap.h"

#include <QGroupBox>
#include <QLabel>
#include <QRegion>
#include <QTabBar>
#include <QTabWidget>
#include <QTextLayout>

using namespace kelvaro;

namespace {

// Caption given to every window opened by open(); closingHidesAndKeepsState checks that it stays
// after closing.
const QString kCaption = QStringLiteral("韵达快递单模板");

// Every field and brand line of all 36 templates of the window stands at its catalogue
// place moved by `shift`, on screen and in what prints; the fonts are untouched.
void expectShifted(TemplatePrintWindow* window, QPoint shift)
{
    // Saved so that walking all 36 templates leaves the window on the template it showed.
    const int shownBefore = window->currentTemplate();
    const QString captionBefore = window->windowTitle();
    for (int number = 1; number <= 36; ++number) {
        // Switches the window to each template in turn, keeping the caption.
        window->prepare(captionBefore, number);
        // Catalogue entry for this window kind and template, taken as present.
        const WaybillTemplate& waybill = *findTemplate(window->kind(), number);
        // Checks both the page on screen and the first printed page.
        for (const PageLayout& page : {window->screenPage(), window->pages().page(0)}) {
            // The layout must point at the catalogue entry itself, not at a copy.
            QCOMPARE(page.waybill, &waybill);
            QCOMPARE(page.fields.size(), waybill.fields.size());
            // Fields are matched by index, so the layout keeps the catalogue's field order.
            for (size_t i = 0; i < page.fields.size(); ++i)
                QVERIFY2(page.fields[i].rect == waybill.fields[i].rect.translated(shift),
                         qPrintable(QStringLiteral("%1 template %2 field %3").arg(window->objectName()).arg(number).arg(i + 1)));
            // The brand line moves by the same shift as the fields.
            QCOMPARE(page.brand.rect, waybill.brandLine.translated(shift));
        }
    }
    // Restores the template that was shown before.
    window->prepare(captionBefore, shownBefore);
}

// The window's fields carry the catalogue fonts, or `chosen` everywhere but on the large
// destination cities; the brand line always keeps its own.
void expectFonts(TemplatePrintWindow* window, const std::optional<MessageService::FontChoice>& chosen)
{
    const int shownBefore = window->currentTemplate();
    // Counts templates with at least one large field; exactly 12 must have one.
    int templatesWithLargeCity = 0;
    for (int number = 1; number <= 36; ++number) {
        window->prepare(window->windowTitle(), number);
        const WaybillTemplate& waybill = *findTemplate(window->kind(), number);
        const PageLayout page = window->pages().page(0);
        // The same template laid out with no data and default state gives the catalogue fonts to
        // compare with.
        const PageLayout plain = layoutPage(waybill, {}, {});
        bool largeCity = false;
        for (size_t i = 0; i < page.fields.size(); ++i) {
            const FieldLayout& field = page.fields[i];
            const QString where = QStringLiteral("%1 template %2 field %3").arg(window->objectName()).arg(number).arg(i + 1);
            // The box is the catalogue box moved by the page's own shift, so a font choice never
            // resizes it.
            QVERIFY2(field.rect == waybill.fields[i].rect.translated(page.shift), qPrintable(where)); // never grows
            // Any pixel size other than 15 marks a large field, which keeps its catalogue font
            // even after a choice.
            const bool large = waybill.fields[i].fontPixelSize != 15;
            largeCity = largeCity || large;
            // With no choice, or on a large field, font and colour must equal the plain layout and
            // the text is black.
            if (!chosen || large) {
                QVERIFY2(field.screenFont == plain.fields[i].screenFont, qPrintable(where));
                QVERIFY2(field.printFont == plain.fields[i].printFont, qPrintable(where));
                QVERIFY2(field.color == QColor(Qt::black), qPrintable(where));
                continue;
            }
            for (const QFont& font : {field.screenFont, field.printFont}) {
                QVERIFY2(font.family() == chosen->font.family(), qPrintable(where + QLatin1Char(' ') + font.family()));
                // Points become pixels at 96 per 72, e.g. 12 pt → 16 px.
                QVERIFY2(font.pixelSize() == qRound(chosen->font.pointSizeF() * 96 / 72), qPrintable(where));
                QVERIFY2(font.italic() == chosen->font.italic() && font.underline() == chosen->font.underline() &&
                             font.strikeOut() == chosen->font.strikeOut() && font.bold() == chosen->font.bold(),
                         qPrintable(where));
            }
            QVERIFY2(field.color == chosen->color, qPrintable(where));
        }
        // The brand line never takes the chosen font or colour.
        QCOMPARE(page.brand.font, plain.brand.font);
        QCOMPARE(page.brand.color, plain.brand.color);
        templatesWithLargeCity += largeCity ? 1 : 0;
    }
    QCOMPARE(templatesWithLargeCity, 12);
    // Leaves the window on the template it showed before.
    window->prepare(window->windowTitle(), shownBefore);
}

} // namespace

class TestTemplateWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { f.stop(); }
    void toolbar_data();
    void toolbar();
    void pageShowsTheCurrentRows();
    void positionAmounts_data();
    void positionAmounts();
    void shiftsAddUpAndKeepToTheirAxis();
    void shiftStaysWithItsWindowAndItsTemplates();
    void pictureStaysWhileTextsMove();
    void fontCommand();
    void cancelledFontChangesNothing();
    void tooLargeFontIsReported();
    void closingHidesAndKeepsState();
    void batchRereadsItsBookWhenActiveAgain();
    void failedRereadIsReportedOnceAndPrintsTheSenderOnly();
    void keysNeitherCloseNorSwitchTemplate();
    void titleBarHoldsOnlyACloseBox();

private:
    // Gets the window from the fixture and opens it on kCaption, by default on template 15.
    TemplatePrintWindow* open(TemplateWindow kind, int number = 15)
    {
        TemplatePrintWindow* window = test::templateWindow(f, kind);
        test::openWindow(window, kCaption, number);
        return window;
    }
    // Finds the tool button by object name inside the window and clicks it.
    void press(TemplatePrintWindow* window, const QString& button)
    {
        test::inWindow<QToolButton>(window, button)->click();
    }
    void typeInto(TemplatePrintWindow* window, const QString& editName, const QString& text)
    {
        // Clearing first replaces earlier text instead of appending to it.
        QLineEdit* edit = test::inWindow<QLineEdit>(window, editName);
        edit->clear();
        test::typeText(edit, text);
    }

    test::ProgramFixture f;
};

void TestTemplateWindow::init()
{
    // Clears the recorded dialog starting values so fontCommand's indices 0, 1 and 2 count from
    // this test.
    f.messages.fontDialogInitials.clear();
    // Two senders, two recipients and one import row; several tests rely on the second rows and on
    // there being two recipients.
    f.start({{{"姓名", "寄件人甲"}, {"城市", "杭州"}, {"地址", "西湖区文三路 1 号"}, {"手机", "13800000001"}},
             {{"姓名", "寄件人乙"}, {"城市", "宁波"}}},
            {{{"姓名", "收件人一"}, {"城市", "北京"}, {"地址", "朝阳区建国路 88 号"}, {"手机", "13900000001"}},
             {{"姓名", "收件人二"}, {"城市", "上海"}, {"地址", "浦东新区世纪大道 100 号"}}},
            {{{"姓名", "导入一"}, {"城市", "成都"}}});
}

void TestTemplateWindow::toolbar_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("clientWidth");
    QTest::addColumn<QString>("previewCaption");
    // TEddForm expects a client width one pixel wider than the others; the single windows show
    // 单张预览, the batch ones 批量预览.
    QTest::newRow("TDdForm") << "TDdForm" << 877 << "单张预览";
    QTest::newRow("TEddForm") << "TEddForm" << 878 << "单张预览";
    QTest::newRow("TPdForm") << "TPdForm" << 877 << "批量预览";
    QTest::newRow("TPedForm") << "TPedForm" << 877 << "批量预览";
}

void TestTemplateWindow::toolbar()
{
    QFETCH(QString, window);
    QFETCH(int, clientWidth);
    QFETCH(QString, previewCaption);
    // windowFromName is dereferenced, so the row name must be a known window.
    TemplatePrintWindow* w = open(*windowFromName(window));
    QCOMPARE(w->width(), clientWidth);
    // Equal minimum and maximum in both directions mean a fixed size.
    QCOMPARE(w->minimumWidth(), w->maximumWidth()); // not resizable
    QCOMPARE(w->minimumHeight(), w->maximumHeight());
    QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(w->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(w->font().pointSize(), 8);

    const struct {
        const char* name;
        QString caption;
        int left;
    } buttons[] = {{"SpeedButton1", QStringLiteral("设置字体"), 8},
                   {"SpeedButton2", QStringLiteral("直接打印"), 81},
                   {"SpeedButton3", previewCaption, 154},
                   {"SpeedButton4", QStringLiteral("关闭窗口"), 227}};
    QWidget* panel = test::inWindow(w, QStringLiteral("Panel1"));
    // The toolbar panel starts at the window's top-left corner and is 79 px high.
    QCOMPARE(panel->geometry(), QRect(0, 0, 881, 79));
    for (const auto& b : buttons) {
        auto* button = test::inWindow<QToolButton>(panel, QString::fromLatin1(b.name));
        QCOMPARE(button->text(), b.caption);
        QCOMPARE(button->geometry(), QRect(b.left, 2, 73, 73));
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(button->iconSize(), QSize(48, 48));
        QVERIFY(!button->icon().isNull());
        QCOMPARE(button->font().pixelSize(), 14);
    }
    // The group for adjusting the print position lies inside the panel, to the right of the
    // buttons.
    auto* group = test::inWindow<QGroupBox>(panel, QStringLiteral("GroupBox1"));
    QCOMPARE(group->title(), QStringLiteral("调整打印位置"));
    QCOMPARE(group->geometry(), QRect(432, 16, 435, 57));
    QCOMPARE(test::inWindow<QLabel>(group, QStringLiteral("Label1"))->text(), QStringLiteral("上下移动"));
    QCOMPARE(test::inWindow<QLabel>(group, QStringLiteral("Label2"))->text(), QStringLiteral("左右移动"));
    QCOMPARE(test::inWindow<QLabel>(group, QStringLiteral("Label1"))->pos(), QPoint(22, 28));
    QCOMPARE(test::inWindow<QLabel>(group, QStringLiteral("Label2"))->pos(), QPoint(229, 28));
    QCOMPARE(test::inWindow<QLineEdit>(group, QStringLiteral("Edit1"))->geometry(), QRect(89, 24, 41, 21));
    QCOMPARE(test::inWindow<QLineEdit>(group, QStringLiteral("Edit2"))->geometry(), QRect(296, 24, 41, 21));
    // Both amount edits start empty.
    QVERIFY(test::inWindow<QLineEdit>(group, QStringLiteral("Edit1"))->text().isEmpty());
    QVERIFY(test::inWindow<QLineEdit>(group, QStringLiteral("Edit2"))->text().isEmpty());
    QCOMPARE(test::inWindow<QToolButton>(group, QStringLiteral("SpeedButton5"))->geometry(), QRect(144, 24, 57, 21));
    QCOMPARE(test::inWindow<QToolButton>(group, QStringLiteral("SpeedButton6"))->geometry(), QRect(352, 24, 57, 21));
    // Both confirm buttons read 确定.
    for (const char* confirm : {"SpeedButton5", "SpeedButton6"})
        QCOMPARE(test::inWindow<QToolButton>(group, QString::fromLatin1(confirm))->text(), QStringLiteral("确定"));

    // 36 pages; their tabs lie under the toolbar, so no template can be chosen here.
    auto* pages = test::inWindow<QTabWidget>(w, QStringLiteral("PageControl1"));
    // One page per template; the last is TabSheet36.
    QCOMPARE(pages->count(), 36);
    QCOMPARE(pages->widget(35)->objectName(), QStringLiteral("TabSheet36"));
    // The tab bar's rectangle in window coordinates, clipped to the window, must lie inside the
    // panel.
    const QRect tabs(pages->tabBar()->mapTo(w, QPoint(0, 0)), pages->tabBar()->size());
    QVERIFY(panel->geometry().contains(tabs & w->rect()));
    // Siblings under one parent: the panel being later in the child list puts it above the pages,
    // covering the tabs.
    QCOMPARE(pages->parentWidget(), panel->parentWidget());
    QVERIFY(panel->parentWidget()->children().indexOf(panel) > panel->parentWidget()->children().indexOf(pages));
    // The page starts at the toolbar's lower edge.
    QCOMPARE(pages->currentWidget()->mapTo(w, QPoint(0, 0)).y(), 79);
}

void TestTemplateWindow::pageShowsTheCurrentRows()
{
    // The second sender and the second recipient are current in the main window.
    f.window->books().senders().setCurrentRow(1);
    // With these rows current, the single windows show 寄件人乙 and 收件人二.
    f.window->books().recipients().setCurrentRow(1);
    // Three windows are opened in a row, each keeping its content for the checks below.
    TemplatePrintWindow* single = open(TemplateWindow::RecipientSingle);
    TemplatePrintWindow* import = open(TemplateWindow::ImportSingle);
    TemplatePrintWindow* batch = open(TemplateWindow::RecipientBatch);
    // Joins a field's lines; a missing field yields <no field> so the comparison fails visibly.
    const auto valueOf = [](TemplatePrintWindow* w, Side side, const QString& column) {
        for (const FieldLayout& field : w->screenPage().fields)
            if (field.side == side && field.column == column)
                return field.lineTexts().join(QLatin1Char('\n'));
        return QStringLiteral("<no field>");
    };
    const QString name = QStringLiteral("姓名");
    QCOMPARE(valueOf(single, Side::Sender, name), QStringLiteral("寄件人乙"));
    QCOMPARE(valueOf(single, Side::Recipient, name), QStringLiteral("收件人二"));
    // The import window takes its sender from the sender book and its recipient from the import
    // book.
    QCOMPARE(valueOf(import, Side::Sender, name), QStringLiteral("寄件人乙"));
    QCOMPARE(valueOf(import, Side::Recipient, name), QStringLiteral("导入一"));
    // The batch window reads its own query, from its first row.
    QCOMPARE(valueOf(batch, Side::Sender, name), QStringLiteral("寄件人乙"));
    // The batch window's recipient is 收件人一, its first row, not the current 收件人二.
    QCOMPARE(valueOf(batch, Side::Recipient, name), QStringLiteral("收件人一"));
    // The view shows exactly the page that prints.
    auto* view = test::inWindow<TemplatePageView>(single, QStringLiteral("TemplatePage"));
    // The view is exactly as large as the band of the screen page.
    QCOMPARE(view->size(), single->screenPage().bandSize());
    const PageLayout printed = single->pages().page(0);
    QCOMPARE(view->page().fields.size(), printed.fields.size());
    // Line by line, the view's text equals the first printed page's.
    for (size_t i = 0; i < printed.fields.size(); ++i)
        QCOMPARE(view->page().fields[i].lines, printed.fields[i].lines);
}

void TestTemplateWindow::positionAmounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("presses");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("amount"); // in all, after the presses
    // Leading blanks are accepted, trailing ones and a leading tab are not; $, x, X, 0x and 0X
    // mark hexadecimal, e.g. $1F = 31.
    QTest::newRow("leading blank") << " 5" << 1 << true << 5;
    QTest::newRow("trailing blank") << "5 " << 1 << false << 0;
    QTest::newRow("decimal fraction") << "5.5" << 1 << false << 0;
    QTest::newRow("letters") << "abc" << 1 << false << 0;
    QTest::newRow("sign alone") << "+" << 1 << false << 0;
    QTest::newRow("blanks only") << "   " << 1 << false << 0;
    QTest::newRow("hexadecimal after $") << "$1F" << 1 << true << 31;
    QTest::newRow("hexadecimal after 0x") << "0x10" << 1 << true << 16;
    QTest::newRow("hexadecimal after x") << "x1f" << 1 << true << 31;
    QTest::newRow("hexadecimal after X") << "X10" << 1 << true << 16;
    QTest::newRow("hexadecimal after 0X") << "0XA" << 1 << true << 10;
    QTest::newRow("sign before hexadecimal") << "-$10" << 1 << true << -16;
    // $80000000 = 2147483648, one past the largest 32-bit value.
    QTest::newRow("hexadecimal past the range") << "$80000000" << 1 << false << 0;
    QTest::newRow("prefix without digits") << "0x" << 1 << false << 0;
    QTest::newRow("leading tab is not a blank") << "\t5" << 1 << false << 0;
    QTest::newRow("one below the 32-bit range") << "-2147483649" << 1 << false << 0;
    // Each press adds the amount again: −4 twice gives −8.
    QTest::newRow("negative, pressed twice") << "-4" << 2 << true << -8;
    QTest::newRow("zero") << "0" << 1 << true << 0;
    // An empty edit is accepted as zero and shows no message.
    QTest::newRow("empty: nothing at all") << "" << 1 << true << 0;
    QTest::newRow("one past the 32-bit range") << "2147483648" << 1 << false << 0;
    // Accepted, and far off the page: the sum stays exact, what is laid out is kept a
    // million pixels away so that pixel coordinates cannot overflow.
    QTest::newRow("lowest 32-bit value") << "-2147483648" << 1 << true << -1000000;
    QTest::newRow("highest 32-bit value, pressed twice") << "2147483647" << 2 << true << 1000000;
}

void TestTemplateWindow::positionAmounts()
{
    QFETCH(QString, text);
    QFETCH(int, presses);
    QFETCH(bool, accepted);
    QFETCH(int, amount);
    // Up/down in a single window, left/right in a batch window.
    const struct {
        TemplateWindow kind;
        const char* edit;
        const char* button;
        QPoint unit;
    } axes[] = {{TemplateWindow::RecipientSingle, "Edit1", "SpeedButton5", {0, 1}},
                {TemplateWindow::RecipientBatch, "Edit2", "SpeedButton6", {1, 0}}};
    for (const auto& axis : axes) {
        // Cleared per window so message counts belong to this window alone.
        f.messages.clear();
        TemplatePrintWindow* window = open(axis.kind);
        typeInto(window, QString::fromLatin1(axis.edit), text);
        for (int i = 0; i < presses; ++i)
            press(window, QString::fromLatin1(axis.button));
        if (accepted) {
            QVERIFY2(f.messages.shown().isEmpty(), qPrintable(f.messages.texts().join(QLatin1Char('|'))));
        } else {
            // A rejected text gives one error box per press.
            QCOMPARE(f.messages.shown().size(), presses);
            const auto& box = f.messages.shown().first();
            QCOMPARE(box.caption, QStringLiteral("Kelvaro"));
            QCOMPARE(box.icon, MessageService::Icon::Error);
            QCOMPARE(box.buttons, MessageService::Buttons::Ok);
            QCOMPARE(box.text, QStringLiteral("'%1' is not a valid integer value.").arg(text));
        }
        // The edit keeps its text whatever happened.
        QCOMPARE(test::inWindow<QLineEdit>(window, QString::fromLatin1(axis.edit))->text(), text);
        // The amount along the axis, e.g. " 5" in the batch window gives (5, 0).
        const QPoint expected(axis.unit.x() * amount, axis.unit.y() * amount);
        QCOMPARE(window->printState().shift, expected);
        expectShifted(window, expected);
        // Closed so the next window opens in the normal way.
        window->close();
    }
}

void TestTemplateWindow::shiftsAddUpAndKeepToTheirAxis()
{
    TemplatePrintWindow* window = open(TemplateWindow::ImportSingle);
    typeInto(window, QStringLiteral("Edit1"), QStringLiteral("3"));
    // Two presses of 3 add up to 6.
    press(window, QStringLiteral("SpeedButton5"));
    press(window, QStringLiteral("SpeedButton5"));
    QCOMPARE(window->printState().shift, QPoint(0, 6));
    // Left/right works while the up/down edit holds text that does not convert.
    typeInto(window, QStringLiteral("Edit1"), QStringLiteral("abc"));
    // The up/down edit now holds "abc", which must not stop the left/right button.
    typeInto(window, QStringLiteral("Edit2"), QStringLiteral("-7"));
    press(window, QStringLiteral("SpeedButton6"));
    QCOMPARE(window->printState().shift, QPoint(-7, 6));
    QVERIFY(f.messages.shown().isEmpty());
    expectShifted(window, QPoint(-7, 6));
    // −6 and +7 bring both axes back to zero.
    typeInto(window, QStringLiteral("Edit1"), QStringLiteral("-6"));
    press(window, QStringLiteral("SpeedButton5"));
    typeInto(window, QStringLiteral("Edit2"), QStringLiteral("7"));
    press(window, QStringLiteral("SpeedButton6"));
    QCOMPARE(window->printState().shift, QPoint(0, 0));
    expectShifted(window, QPoint(0, 0));
}

void TestTemplateWindow::shiftStaysWithItsWindowAndItsTemplates()
{
    // Shift of (−5, 12) on the single recipient window, made on template 9.
    TemplatePrintWindow* shifted = open(TemplateWindow::RecipientSingle, 9);
    typeInto(shifted, QStringLiteral("Edit1"), QStringLiteral("12"));
    press(shifted, QStringLiteral("SpeedButton5"));
    typeInto(shifted, QStringLiteral("Edit2"), QStringLiteral("-5"));
    press(shifted, QStringLiteral("SpeedButton6"));
    shifted->close();
    // The other three windows keep no shift at all.
    for (TemplateWindow other : {TemplateWindow::ImportSingle, TemplateWindow::RecipientBatch, TemplateWindow::ImportBatch}) {
        TemplatePrintWindow* window = test::templateWindow(f, other);
        QCOMPARE(window->printState().shift, QPoint());
        expectShifted(window, QPoint());
    }
    // Opened again from the menu on another template: still shifted.
    auto* leaf = f.find<QMenu>(QStringLiteral("PopupMenu1"))->findChild<QAction*>(QStringLiteral("N82")); // template 21
    const QString opened = test::whileModal([leaf] { leaf->trigger(); }, [](QWidget* modal) {
        auto* window = qobject_cast<TemplatePrintWindow*>(modal);
        QCOMPARE(window->currentTemplate(), 21);
        const PageLayout page = window->screenPage();
        // Template 21 opens already moved by the shift made on template 9.
        QCOMPARE(page.brand.rect, findTemplate(TemplateWindow::RecipientSingle, 21)->brandLine.translated(-5, 12));
    });
    QCOMPARE(opened, QStringLiteral("TDdForm"));
    // The shift applies to every template of this window.
    expectShifted(shifted, QPoint(-5, 12));
}

void TestTemplateWindow::pictureStaysWhileTextsMove()
{
    TemplatePrintWindow* window = open(TemplateWindow::RecipientSingle, 15);
    auto* view = test::inWindow<TemplatePageView>(window, QStringLiteral("TemplatePage"));
    const PageLayout before = window->screenPage();
    // The picture before any shift, for a pixel-by-pixel comparison.
    const QImage shownBefore = view->grab().toImage();
    typeInto(window, QStringLiteral("Edit1"), QStringLiteral("10"));
    press(window, QStringLiteral("SpeedButton5"));
    typeInto(window, QStringLiteral("Edit2"), QStringLiteral("10"));
    press(window, QStringLiteral("SpeedButton6"));
    // The same page after a shift of 10 px on each axis.
    const PageLayout after = window->screenPage();
    const QImage shownAfter = view->grab().toImage();
    QCOMPARE(shownAfter.size(), shownBefore.size());

    // Outside everything that moves (where it was and where it is now) the picture is the same.
    QRegion moving;
    // Old and new places of every field and of the brand line, widened by 2 px on each side.
    for (const PageLayout* page : {&before, &after}) {
        for (const FieldLayout& field : page->fields)
            moving += field.rect.adjusted(-2, -2, 2, 2);
        moving += page->brand.line.box().toAlignedRect().adjusted(-2, -2, 2, 2);
    }
    int same = 0;
    int changedInside = 0;
    // Outside the region every pixel must be unchanged; inside, the changed ones are counted.
    for (int y = 0; y < shownBefore.height(); ++y) {
        for (int x = 0; x < shownBefore.width(); ++x) {
            const bool equal = shownBefore.pixel(x, y) == shownAfter.pixel(x, y);
            if (moving.contains(QPoint(x, y))) {
                changedInside += equal ? 0 : 1;
                continue;
            }
            if (!equal)
                QFAIL(qPrintable(QStringLiteral("the picture changed at %1,%2").arg(x).arg(y)));
            ++same;
        }
    }
    // More than half the pixels must be outside and unchanged, so the check covers most of the
    // picture.
    QVERIFY(same > shownBefore.width() * shownBefore.height() / 2);
    QVERIFY(changedInside > 1000); // the memos and the brand line did move
}

void TestTemplateWindow::fontCommand()
{
    TemplatePrintWindow* window = open(TemplateWindow::RecipientBatch, 9);
    // 12 pt italic, underlined and struck out, not bold, in red; expectFonts then expects 16 px.
    QFont font(QStringLiteral("WenQuanYi Zen Hei"), 12);
    font.setItalic(true);
    font.setUnderline(true);
    font.setStrikeOut(true);
    font.setBold(false);
    const MessageService::FontChoice chosen{font, QColor(Qt::red)};
    // Sets the answer the font dialog gives next.
    f.messages.nextFont(chosen);
    press(window, QStringLiteral("SpeedButton1"));
    // The dialog started from the window's first font.
    QCOMPARE(f.messages.fontDialogInitials.size(), 1);
    QCOMPARE(f.messages.fontDialogInitials[0].font.family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(f.messages.fontDialogInitials[0].font.pointSize(), 8);
    expectFonts(window, chosen);

    // Next time it starts from the chosen font; the other windows never saw it.
    press(window, QStringLiteral("SpeedButton1")); // cancelled
    // A second call was recorded.
    QCOMPARE(f.messages.fontDialogInitials.size(), 2);
    // The second dialog starts from the chosen font and colour.
    QCOMPARE(f.messages.fontDialogInitials[1].font, font);
    QCOMPARE(f.messages.fontDialogInitials[1].color, QColor(Qt::red));
    expectFonts(window, chosen);
    // The choice is held by this window only; the other three keep the catalogue fonts.
    for (TemplateWindow other : {TemplateWindow::RecipientSingle, TemplateWindow::ImportSingle, TemplateWindow::ImportBatch})
        expectFonts(test::templateWindow(f, other), std::nullopt);
    TemplatePrintWindow* single = open(TemplateWindow::RecipientSingle);
    press(single, QStringLiteral("SpeedButton1"));
    // Another window's dialog still starts from the window font.
    QCOMPARE(f.messages.fontDialogInitials[2].font.family(), QStringLiteral("MS Sans Serif"));
}

void TestTemplateWindow::cancelledFontChangesNothing()
{
    TemplatePrintWindow* window = open(TemplateWindow::ImportSingle, 13);
    // No choice means the dialog was cancelled.
    f.messages.nextFont(std::nullopt);
    press(window, QStringLiteral("SpeedButton1"));
    QCOMPARE(f.messages.fontDialogInitials.size(), 1);
    // Cancelling sets no font override.
    QVERIFY(!window->printState().fontOverride);
    expectFonts(window, std::nullopt);
}

void TestTemplateWindow::tooLargeFontIsReported()
{
    TemplatePrintWindow* window = open(TemplateWindow::RecipientSingle, 15);
    // A tall face at 14 pt: its line is taller than a one-line box (22 px), lower than a
    // two-line one (39 px).
    const QFont tall(QStringLiteral("DejaVu Sans"), 14);
    // The font a field would actually get with this choice, measured on the same device used for
    // layout.
    const QFont laidOut = fieldScreenFont(PrintField{}, PrintState{FieldFont{tall, QColor(Qt::black)}, {}});
    QTextLayout probe(QStringLiteral("国A"), laidOut, layoutMetricsDevice());
    probe.beginLayout();
    QTextLine line = probe.createLine();
    // A wide line keeps both characters on one line, so its height is a single line's.
    line.setLineWidth(1000);
    const qreal lineHeight = line.height();
    probe.endLayout();
    // The premise of the test: one line is taller than 22 px and lower than 39 px.
    QVERIFY2(lineHeight > 22 && lineHeight < 39, qPrintable(QString::number(lineHeight)));
    const WaybillTemplate& waybill = *findTemplate(TemplateWindow::RecipientSingle, 15);
    // Boxes that are not large and are lower than one line; more than 10 must exist on template
    // 15.
    const auto blank = std::count_if(waybill.fields.begin(), waybill.fields.end(),
                                     [&](const PrintField& f) { return !f.large && f.rect.height() < lineHeight; });
    QVERIFY(blank > 10);

    f.messages.clear();
    f.messages.nextFont(MessageService::FontChoice{tall, QColor(Qt::black)});
    press(window, QStringLiteral("SpeedButton1"));
    QCOMPARE(f.messages.shown().size(), 1);
    QCOMPARE(f.messages.shown()[0].caption, QStringLiteral("提示"));
    // One 提示 box whose text comes from fontTooLarge with that count of boxes.
    QCOMPARE(f.messages.shown()[0].text, printtexts::fontTooLarge(int(blank)));
    // The layout rule stays: those boxes show nothing.
    const PageLayout page = window->screenPage();
    // Fields with a value but no lines are exactly the non-large filled boxes lower than a line.
    QCOMPARE(std::count_if(page.fields.begin(), page.fields.end(), [](const FieldLayout& l) { return !l.value.isEmpty() && l.lines.empty(); }),
             std::count_if(page.fields.begin(), page.fields.end(), [&](const FieldLayout& l) {
                 return !l.value.isEmpty() && !l.large && l.rect.height() < lineHeight;
             }));

    // A font that fits, or a cancelled dialog, says nothing.
    f.messages.clear();
    // 9 pt song fits and shows nothing; the cancel after it shows nothing either.
    f.messages.nextFont(MessageService::FontChoice{QFont(fonts::song(), 9), QColor(Qt::black)});
    press(window, QStringLiteral("SpeedButton1"));
    f.messages.nextFont(std::nullopt);
    press(window, QStringLiteral("SpeedButton1"));
    QVERIFY(f.messages.shown().isEmpty());
}

void TestTemplateWindow::closingHidesAndKeepsState()
{
    TemplatePrintWindow* window = open(TemplateWindow::RecipientSingle, 15);
    typeInto(window, QStringLiteral("Edit1"), QStringLiteral("4"));
    press(window, QStringLiteral("SpeedButton5"));
    // Shift, caption, template and edit text all survive closing.
    press(window, QStringLiteral("SpeedButton4")); // 关闭窗口
    QVERIFY(!window->isVisible());
    QCOMPARE(window->printState().shift, QPoint(0, 4));
    QCOMPARE(window->windowTitle(), kCaption);
    QCOMPARE(window->currentTemplate(), 15);
    QCOMPARE(test::inWindow<QLineEdit>(window, QStringLiteral("Edit1"))->text(), QStringLiteral("4"));
    // The registry still returns the same object.
    QVERIFY(f.startup->window(QStringLiteral("TDdForm")) == window); // hidden, not destroyed
    // Reopened, then closed again through close().
    test::openWindow(window, kCaption, 15);
    window->close(); // the title bar's close box
    QVERIFY(!window->isVisible());
    // The shift survives closing by either way.
    QCOMPARE(window->printState().shift, QPoint(0, 4));
}

void TestTemplateWindow::batchRereadsItsBookWhenActiveAgain()
{
    TemplatePrintWindow* window = open(TemplateWindow::RecipientBatch);
    // Waits for activation before counting pages.
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Two recipient rows give two pages.
    QCOMPARE(window->pages().pageCount, 2);
    // A row arrives in the file behind the window's back; it counts from the next activation.
    f.db->insert(QStringLiteral("inr"), {{{"姓名", "收件人三"}}});
    // The row does not count until the window is activated again.
    QCOMPARE(window->pages().pageCount, 2);
    // Neither a message box nor the font dialog makes the window read its book again.
    typeInto(window, QStringLiteral("Edit1"), QStringLiteral("abc"));
    // A rejected amount shows a message box; the cancelled font dialog follows.
    press(window, QStringLiteral("SpeedButton5"));
    f.messages.nextFont(std::nullopt);
    press(window, QStringLiteral("SpeedButton1"));
    // Becoming active after them still leaves the book unread.
    QApplication::setActiveWindow(window);
    QCOMPARE(window->pages().pageCount, 2);
    // While the preview is up the window stands on the last row it read; closing it reads again.
    int rowDuringPreview = -1;
    // Records the query's current row while the preview is up.
    const QString opened = test::whileModal([window] { window->preview(); },
                                            [window, &rowDuringPreview](QWidget*) { rowDuringPreview = window->batchQuery()->currentRow(); });
    QCOMPARE(opened, QStringLiteral("PreviewWindow"));
    // Row 1 is the second and last row read.
    QCOMPARE(rowDuringPreview, 1);
    // Closing the preview rereads the book: three pages, query back on row 0.
    QCOMPARE(window->pages().pageCount, 3);
    QCOMPARE(window->batchQuery()->currentRow(), 0);
    // The third page carries the new recipient.
    const PageLayout third = window->pages().page(2);
    QVERIFY(std::any_of(third.fields.cbegin(), third.fields.cend(), [](const FieldLayout& field) {
        return field.side == Side::Recipient && field.value == QStringLiteral("收件人三");
    }));
}

void TestTemplateWindow::failedRereadIsReportedOnceAndPrintsTheSenderOnly()
{
    TemplatePrintWindow* window = open(TemplateWindow::RecipientBatch);
    QCOMPARE(window->pages().pageCount, 2);
    // Drops the recipient table so the next reread fails.
    f.db->exec(QStringLiteral("DROP TABLE inr"));
    test::whileModal([window] { window->preview(); }, [](QWidget*) {});
    QApplication::setActiveWindow(window);
    // Gives the activation handling time to run before counting messages.
    QTest::qWait(50);
    // Exactly one message, and it names the table.
    QCOMPARE(f.messages.shown().size(), 1);
    QVERIFY(f.messages.shown()[0].text.contains(QStringLiteral("inr")));
    QVERIFY(window->isVisible());
    // The window stays open with its query closed.
    QVERIFY(!window->batchQuery()->isOpen());
    // One page left: sender values filled, recipient values empty.
    QCOMPARE(window->pages().pageCount, 1);
    const PageLayout only = window->pages().page(0);
    bool senderShown = false;
    for (const FieldLayout& field : only.fields) {
        QVERIFY2(field.side != Side::Recipient || field.value.isEmpty(), qPrintable(field.value));
        senderShown = senderShown || field.value == QStringLiteral("寄件人甲");
    }
    QVERIFY(senderShown);
}

void TestTemplateWindow::keysNeitherCloseNorSwitchTemplate()
{
    TemplatePrintWindow* window = open(TemplateWindow::ImportBatch, 9);
    // Escape to the window and to the edit must not close it.
    QTest::keyClick(window, Qt::Key_Escape);
    QLineEdit* edit = test::inWindow<QLineEdit>(window, QStringLiteral("Edit2"));
    QTest::keyClick(edit, Qt::Key_Escape);
    // Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageUp and Ctrl+PageDown switch pages in a QTabWidget; here
    // they must not change the template.
    for (auto key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_PageUp, Qt::Key_PageDown})
        QTest::keyClick(edit, key, Qt::ControlModifier);
    QVERIFY(window->isVisible());
    QCOMPARE(window->currentTemplate(), 9);
}

void TestTemplateWindow::titleBarHoldsOnlyACloseBox()
{
    // Where the system draws the title bar: asked for a close box and nothing else, for the
    // four template windows and the preview.
    QList<QWidget*> windows;
    // All four template windows are opened.
    for (TemplateWindow kind : kTemplateWindows)
        windows << open(kind);
    // One page laid out from template 1 of the single recipient window, with no data.
    const PageSource page{1, [](int) { return layoutPage(*findTemplate(TemplateWindow::RecipientSingle, 1), {}, {}); }};
    // A preview over that one page, owned by the first template window.
    PreviewWindow preview(f.messages, kCaption, QSizeF(230, 127), JobPages{1, [page] { return PrintSource(page); }},
                          windows.first());
    windows << &preview;
    for (QWidget* w : windows) {
        const Qt::WindowFlags flags = w->windowFlags();
        // Each window asks for a customised title bar with a title and a close box.
        QVERIFY2((flags & Qt::CustomizeWindowHint) && (flags & Qt::WindowTitleHint) && (flags & Qt::WindowCloseButtonHint),
                 qPrintable(w->objectName()));
        // No minimise, maximise or help box.
        QVERIFY2(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)),
                 qPrintable(w->objectName()));
    }

    // Where a window manager adds boxes of its own (X11), the window draws its bar: the
    // caption, which follows the title, and one button, the close box.
    QDialog drawn(nullptr, captionframe::closeBoxOnly(Qt::Dialog));
    drawn.setObjectName(QStringLiteral("Drawn"));
    drawn.setWindowTitle(QStringLiteral("韵达快递单模板"));
    auto* client = new QWidget(&drawn);
    client->setFixedSize(200, 100);
    const QSize added = captionframe::install(&drawn, client, captionframe::Kind::Drawn);
    // The window draws its own bar, so it is frameless.
    QVERIFY(drawn.windowFlags() & Qt::FramelessWindowHint);
    drawn.show();
    QVERIFY(QTest::qWaitForWindowExposed(&drawn));
    // Window size equals client size plus the bar.
    QCOMPARE(drawn.size(), client->size() + added);
    auto* bar = drawn.findChild<CaptionBar*>();
    QVERIFY(bar);
    // The bar holds one button, the close box.
    QCOMPARE(bar->findChildren<QAbstractButton*>().size(), 1);
    QCOMPARE(bar->findChild<QLabel*>(QStringLiteral("CaptionText"))->text(), QStringLiteral("韵达快递单模板"));
    // The caption label follows a title change.
    drawn.setWindowTitle(QStringLiteral("申通快递单模板"));
    QCOMPARE(bar->findChild<QLabel*>(QStringLiteral("CaptionText"))->text(), QStringLiteral("申通快递单模板"));
    // The bar lies above the client.
    QVERIFY(bar->geometry().bottom() < client->geometry().top());

    // Minimised all the same by the window manager, it comes back at once.
    drawn.setWindowState(Qt::WindowMinimized);
    // Restored on its own after the minimise request.
    QTRY_VERIFY(!drawn.isMinimized());
    QVERIFY(drawn.isVisible());

    // The drawn close box hides the window.
    bar->findChild<QToolButton*>(QStringLiteral("CaptionCloseButton"))->click();
    QVERIFY(!drawn.isVisible());
}

QTEST_MAIN(TestTemplateWindow)
#include "tst_templatewindow.moc"
