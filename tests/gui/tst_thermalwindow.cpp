// The thermal windows and their menus: 热敏打印's page rule, PopupMenu9 / PopupMenu10, the four
// windows and their toolbar, what the screen shows before and after a print, the date stamp,
// the position adjustment over the 38 items, and which rows each window's labels carry.
#include "printwindowfixture.h"

#include "app/printwindows/thermalpageview.h"
#include "app/printwindows/thermalprintwindow.h"
#include "templates/thermallabel.h"

#include <QGroupBox>
#include <QScrollArea>
#include <QScrollBar>

using namespace kelvaro;

namespace {

// The title prepare() gives every window; everyEntryOpensItsWindow compares each modal window's
// title with it.
const QString kCaption = QStringLiteral("热敏快递单模板");
// The fixed day that open() hands to each window's clock, so the date a preview stamps is known in
// advance and does not depend on when the tests run.
const QDate kFifthOfMarch(2026, 3, 5);

// One menu command: the popup menu holding it, the action's object name, its caption, the
// TemplateWindow it opens and that window's objectName.
struct Entry {
    const char* menu;
    const char* item;
    const char* caption;
    TemplateWindow kind;
    const char* window;
};
// Two commands in each of PopupMenu9 and PopupMenu10, a single and a batch one;
// everyEntryOpensItsWindow also checks that each menu holds exactly two actions, so a new entry
// here needs that count changed too.
const Entry kEntries[] = {
    {"PopupMenu9", "N159", "单张打印【100*180】", TemplateWindow::RecipientSingle, "TRddForm"},
    {"PopupMenu9", "N160", "批量打印【100*180】", TemplateWindow::RecipientBatch, "TPrdForm"},
    {"PopupMenu10", "N161", "单张打印【100*180】", TemplateWindow::ImportSingle, "TErdForm"},
    {"PopupMenu10", "N162", "批量打印【100*180】", TemplateWindow::ImportBatch, "TPerdForm"},
};

// The first sender row given to init(); tests compare its 地址 value with QRRichText2 and expect its
// 签名 (甲签) in QRDBText11 while this row is the chosen sender.
const RowValues kSender = {{"姓名", "寄件人甲"}, {"手机", "13800000001"}, {"地址", "浙江省杭州市西湖区文三路 1 号"}, {"签名", "甲签"}};

// The label's items as drawn: name → box.
QHash<QString, QRectF> boxes(const LabelLayout& label)
{
    // A later item with the same name replaces an earlier one, so the size checked in
    // shiftMovesTheLabelNotTheBlank counts distinct names.
    QHash<QString, QRectF> out;
    for (const LabelItem& item : label.items)
        out.insert(item.name(), item.box);
    return out;
}

} // namespace

// init() starts a fresh fixture and cleanup() stops it, so shifts, selected rows and inserted rows
// never carry from one test into the next.
class TestThermalWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { f.stop(); }
    void pageRule_data();
    void pageRule();
    void everyEntryOpensItsWindow();
    void windowsAreCreatedHiddenWithTheirToolbar();
    void screenShowsColumnNamesUntilAPreviewStampsTheDate();
    void shiftMovesTheLabelNotTheBlank_data();
    void shiftMovesTheLabelNotTheBlank();
    void eachWindowKeepsItsOwnShift();
    void labelsCarryTheirWindowsRows();
    void emptyBookGivesOneLabelWithTheSender();
    void batchRereadsItsBookWhenOpened();

private:
    ThermalPrintWindow* window(TemplateWindow kind) const
    {
        // qobject_cast gives null when the name finds a widget that is not a ThermalPrintWindow,
        // and the caller then dereferences it.
        return qobject_cast<ThermalPrintWindow*>(f.startup->window(thermalWindowName(kind)));
    }
    ThermalPrintWindow* open(TemplateWindow kind)
    {
        // The clock is fixed before prepare() and show(). The window is then made active and
        // waited on until exposed, so that key clicks and presses reach it; a timeout fails the
        // running test.
        ThermalPrintWindow* w = window(kind);
        w->setClock([] { return kFifthOfMarch; });
        w->prepare(kCaption);
        w->show();
        QApplication::setActiveWindow(w);
        if (!QTest::qWaitForWindowExposed(w))
            QTest::qFail("window not exposed", __FILE__, __LINE__);
        return w;
    }
    // click() emits the button's signals at once, so whatever the button does has run by the time
    // press returns.
    void press(QWidget* w, const QString& button) { test::inWindow<QToolButton>(w, button)->click(); }
    void typeInto(QWidget* w, const QString& edit, const QString& text)
    {
        // Cleared first so that the typed text replaces the old value instead of being appended to
        // it.
        auto* e = test::inWindow<QLineEdit>(w, edit);
        e->clear();
        test::typeText(e, text);
    }
    test::ProgramFixture f;
};

void TestThermalWindow::init()
{
    // Two sender rows, the second with only a name and a signature; four recipient rows with
    // differing columns, which the batch window turns into four labels; one import row.
    f.start({kSender, {{"姓名", "寄件人乙"}, {"签名", "乙签"}}},
            {{{"姓名", "张三"}, {"城市", "北京"}, {"手机", "13900000001"}, {"地址", "北京市朝阳区建国路 88 号"}, {"运单号", "771234567890"}},
             {{"姓名", "李四"}, {"城市", "上海"}, {"运单号", "771234567891"}, {"内件品名", "书籍"}, {"数量", "2"}},
             {{"姓名", "王五"}, {"运单号", "771234567892"}},
             {{"姓名", "赵六"}, {"运单号", "771234567893"}, {"备注", "易碎"}}},
            {{{"姓名", "导入甲"}, {"城市", "成都"}, {"运单号", "SF1000000001"}}});
}

void TestThermalWindow::pageRule_data()
{
    // Each row gives the page shown before 热敏打印 is pressed, the page shown after it, and the menu
    // that should pop up. From page 0 the button moves to page 1 and shows PopupMenu9; pages 1 and
    // 2 stay put, and page 2 shows PopupMenu10 instead.
    QTest::addColumn<int>("pageInFront");
    QTest::addColumn<int>("pageAfter");
    QTest::addColumn<QString>("menu");
    QTest::newRow("from the sender page") << 0 << 1 << "PopupMenu9";
    QTest::newRow("from the recipient page") << 1 << 1 << "PopupMenu9";
    QTest::newRow("from the import page") << 2 << 2 << "PopupMenu10";
}

void TestThermalWindow::pageRule()
{
    QFETCH(int, pageInFront);
    QFETCH(int, pageAfter);
    QFETCH(QString, menu);
    // With the main window at (100, 50), the menu is expected at x = 100 + the button's x and y =
    // 50 + 145.
    f.window->move(100, 50);
    f.window->pageControl()->setCurrentIndex(pageInFront);
    QToolButton* button = f.find<QToolButton>(QStringLiteral("SpeedButton25"));
    QCOMPARE(button->text(), QStringLiteral("热敏打印"));
    button->click();
    QCOMPARE(f.window->pageControl()->currentIndex(), pageAfter);
    for (const char* name : {"PopupMenu9", "PopupMenu10"}) {
        QMenu* m = f.find<QMenu>(QString::fromLatin1(name));
        if (menu == QLatin1String(name)) {
            // QTRY_VERIFY runs the event loop until the menu is visible or the timeout passes.
            QTRY_VERIFY(m->isVisible());
            QCOMPARE(m->pos(), QPoint(100 + button->x(), 50 + 145));
        } else {
            QVERIFY2(!m->isVisible(), name);
        }
    }
    // The open menu is closed so that no popup is left behind. The button alone opens none of the
    // four windows.
    f.find<QMenu>(menu)->hide();
    for (const Entry& e : kEntries)
        QVERIFY(!window(e.kind)->isVisible());
}

void TestThermalWindow::everyEntryOpensItsWindow()
{
    for (const Entry& e : kEntries) {
        QMenu* menu = f.find<QMenu>(QString::fromLatin1(e.menu));
        QAction* action = f.find<QAction>(QString::fromLatin1(e.item));
        QVERIFY(menu->actions().contains(action));
        QCOMPARE(action->text(), QString::fromUtf8(e.caption)); // shown as given: no accelerator added
        // whileModal runs the trigger and hands the modal widget to the callback while it is open.
        // Its return value, the modal window's objectName, must match the entry's window name.
        const QString opened = test::whileModal([action] { action->trigger(); }, [&](QWidget* modal) {
            QCOMPARE(modal->windowTitle(), kCaption);
            QVERIFY(modal->isModal());
            QCOMPARE(modal->frameGeometry().size(), ThermalPrintWindow::kOuterSize);
            const QRect screen = modal->screen()->availableGeometry();
            // Centred to within one pixel on each axis, which allows for integer rounding when the
            // frame and the screen differ in odd versus even size.
            QVERIFY(qAbs(modal->frameGeometry().center().x() - screen.center().x()) <= 1);
            QVERIFY(qAbs(modal->frameGeometry().center().y() - screen.center().y()) <= 1);
        });
        QCOMPARE(opened, QString::fromLatin1(e.window));
        // Once whileModal has returned, the window must be hidden again.
        QVERIFY(!window(e.kind)->isVisible());
    }
    for (const char* menu : {"PopupMenu9", "PopupMenu10"})
        QCOMPARE(f.find<QMenu>(QString::fromLatin1(menu))->actions().size(), 2);
}

void TestThermalWindow::windowsAreCreatedHiddenWithTheirToolbar()
{
    // The windows exist before any command runs, and each is hidden with a batch flag that matches
    // its kind. The four toolbar buttons are each 73 by 73 at y 2, with left edges 73 apart (8,
    // 81, 154, 227). The preview caption depends on isBatch.
    for (const Entry& e : kEntries) {
        ThermalPrintWindow* w = window(e.kind);
        QVERIFY(w);
        QCOMPARE(w->objectName(), QString::fromLatin1(e.window));
        QVERIFY(!w->isVisible());
        QCOMPARE(w->isBatch(), e.kind == TemplateWindow::RecipientBatch || e.kind == TemplateWindow::ImportBatch);
        const struct {
            const char* name;
            QString caption;
            int left;
        } buttons[] = {{"SpeedButton5", QStringLiteral("直接打印"), 8},
                       {"SpeedButton1", w->isBatch() ? QStringLiteral("批量预览") : QStringLiteral("单张预览"), 81},
                       {"SpeedButton2", QStringLiteral("关闭窗口"), 154},
                       {"PrinterSetupButton", QStringLiteral("打印机"), 227}};
        for (const auto& b : buttons) {
            auto* button = test::inWindow<QToolButton>(w, QString::fromLatin1(b.name));
            QCOMPARE(button->text(), b.caption);
            QCOMPARE(button->geometry(), QRect(b.left, 2, 73, 73));
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        }
        QCOMPARE(test::inWindow<QGroupBox>(w, QStringLiteral("GroupBox1"))->title(), QStringLiteral("调整打印位置"));
        for (const char* name : {"SpeedButton3", "SpeedButton4"})
            QCOMPARE(test::inWindow<QToolButton>(w, QString::fromLatin1(name))->text(), QStringLiteral("确定"));
        QVERIFY(test::inWindow<QLineEdit>(w, QStringLiteral("Edit1"))->text().isEmpty());
        // No font command and no template choice.
        QVERIFY(!w->findChild<QToolButton*>(QStringLiteral("SpeedButton6")));
        // A QTabWidget anywhere among the window's children fails this check.
        QVERIFY(!w->findChild<QTabWidget*>());
    }
    // The label at full scale scrolls inside the window.
    ThermalPrintWindow* w = open(TemplateWindow::RecipientSingle);
    auto* scroll = test::inWindow<QScrollArea>(w, QStringLiteral("ScrollBox1"));
    // The page widget is a full band, taller than the viewport, so the vertical scroll bar gets a
    // positive maximum.
    QCOMPARE(scroll->widget()->size(), LabelLayout::bandSize());
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    // The window is left through its buttons or the close box, not by Esc.
    QTest::keyClick(w, Qt::Key_Escape);
    QVERIFY(w->isVisible());
    press(w, QStringLiteral("SpeedButton2"));
    QVERIFY(!w->isVisible());
}

void TestThermalWindow::screenShowsColumnNamesUntilAPreviewStampsTheDate()
{
    // Recipient row 1 (0-based) is chosen before opening, so the single window's data come from
    // that row.
    f.clickRow(QStringLiteral("DBGridEh2"), 1); // 李四
    ThermalPrintWindow* w = open(TemplateWindow::RecipientSingle);
    const auto shown = [w] { return test::inWindow<ThermalPageView>(w, QStringLiteral("LabelPage"))->label(); };
    LabelLayout before = shown();
    // Before any preview, data items show their column names and the date label shows 日期.
    QCOMPARE(before.item(QStringLiteral("QRDBText4"))->value, QStringLiteral("姓名"));
    QCOMPARE(before.item(QStringLiteral("QRDBText3"))->value, QStringLiteral("运单号"));
    QCOMPARE(before.item(QStringLiteral("QRDBText11"))->value, QStringLiteral("签名"));
    QCOMPARE(before.item(QStringLiteral("QRLabel3"))->value, QStringLiteral("日期"));
    // The address memos follow the rows from the start and show the lines that print.
    const LabelLayout printed = std::get<LabelLayout>(w->pages().page(0));
    for (const char* block : {"QRRichText1", "QRRichText2", "QRRichText3", "QRRichText4"}) {
        const LabelItem& memo = *before.item(QString::fromLatin1(block));
        QCOMPARE(memo.lines.size(), printed.item(QString::fromLatin1(block))->lines.size());
        for (size_t i = 0; i < memo.lines.size(); ++i)
            QCOMPARE(memo.lines[i].text, printed.item(QString::fromLatin1(block))->lines[i].text);
    }
    QCOMPARE(before.item(QStringLiteral("QRRichText2"))->value, kSender.value(QStringLiteral("地址")));

    // A preview stamps the date; the screen keeps it and shows the data from then on.
    QString previewName;
    // The preview button opens a modal window named PreviewWindow. After it closes, labelState
    // keeps the stamped date in yyyy-MM-dd form, and the screen shows the chosen row's values.
    test::whileModal([&] { press(w, QStringLiteral("SpeedButton1")); }, [&](QWidget* modal) { previewName = modal->objectName(); });
    QCOMPARE(previewName, QStringLiteral("PreviewWindow"));
    QCOMPARE(w->labelState().date, QStringLiteral("2026-03-05"));
    const LabelLayout after = shown();
    QCOMPARE(after.item(QStringLiteral("QRLabel3"))->value, QStringLiteral("2026-03-05"));
    QCOMPARE(after.item(QStringLiteral("QRDBText4"))->value, QStringLiteral("李四"));
    QCOMPARE(after.item(QStringLiteral("QRDBText3"))->value, QStringLiteral("771234567891"));
    QCOMPARE(after.item(QStringLiteral("QRDBText11"))->value, QStringLiteral("甲签"));
    // The barcode item carries bars once the row's waybill is in it.
    QVERIFY(!after.item(QStringLiteral("QRDBText2"))->bars.empty());
    // The next day's print stamps the next day.
    w->setClock([] { return QDate(2026, 12, 31); });
    test::whileModal([&] { press(w, QStringLiteral("SpeedButton1")); }, [](QWidget*) {});
    QCOMPARE(shown().item(QStringLiteral("QRLabel3"))->value, QStringLiteral("2026-12-31"));
}

void TestThermalWindow::shiftMovesTheLabelNotTheBlank_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("presses");
    QTest::addColumn<QPoint>("moved");
    QTest::addColumn<bool>("refused");
    // Edit1 with SpeedButton3 shifts vertically and Edit2 with SpeedButton4 horizontally. Presses
    // add up: -4 twice gives (0, -8). 'abc' is refused with one error message and no move. An
    // empty edit moves nothing and shows no message.
    QTest::newRow("-4 up, twice") << "Edit1" << "SpeedButton3" << "-4" << 2 << QPoint(0, -8) << false;
    QTest::newRow("5 right") << "Edit2" << "SpeedButton4" << "5" << 1 << QPoint(5, 0) << false;
    QTest::newRow("abc right") << "Edit2" << "SpeedButton4" << "abc" << 1 << QPoint() << true;
    QTest::newRow("empty up") << "Edit1" << "SpeedButton3" << "" << 1 << QPoint() << false;
}

void TestThermalWindow::shiftMovesTheLabelNotTheBlank()
{
    QFETCH(QString, edit);
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(int, presses);
    QFETCH(QPoint, moved);
    QFETCH(bool, refused);
    ThermalPrintWindow* w = open(TemplateWindow::ImportBatch);
    // The item boxes of the first printed page before any shift, used as the reference for every
    // later position.
    const QHash<QString, QRectF> home = boxes(std::get<LabelLayout>(w->pages().page(0)));
    auto* view = test::inWindow<ThermalPageView>(w, QStringLiteral("LabelPage"));
    typeInto(w, edit, text);
    for (int i = 0; i < presses; ++i)
        press(w, button);
    if (refused) {
        // Exactly one message: the refusal does not repeat or pile up.
        QCOMPARE(f.messages.shown().size(), 1);
        QCOMPARE(f.messages.shown().first().text, QStringLiteral("'abc' is not a valid integer value."));
        QCOMPARE(f.messages.shown().first().icon, MessageService::Icon::Error);
    } else {
        QVERIFY(f.messages.shown().isEmpty());
    }
    QCOMPARE(w->labelState().shift, moved);
    // All 34 printed components, and so the four memos with their blocks: 38 items.
    const QHash<QString, QRectF> printed = boxes(std::get<LabelLayout>(w->pages().page(0)));
    const QHash<QString, QRectF> onScreen = boxes(view->label());
    // 34 distinct item names are on the printed page.
    QCOMPARE(printed.size(), 34);
    for (auto it = home.cbegin(); it != home.cend(); ++it) {
        // Every printed box moves by the same offset. A refused or empty value leaves them where
        // they were.
        QCOMPARE(printed.value(it.key()), it.value().translated(moved));
        // On screen the data texts show their column names, so only their corners are compared.
        QCOMPARE(onScreen.value(it.key()).topLeft(), it.value().translated(moved).topLeft());
    }
    // The edit keeps what was typed after the press, including the refused text.
    QCOMPARE(test::inWindow<QLineEdit>(w, edit)->text(), text);
}

void TestThermalWindow::eachWindowKeepsItsOwnShift()
{
    ThermalPrintWindow* single = open(TemplateWindow::RecipientSingle);
    // 3 typed into Edit1 and applied with SpeedButton3 gives a shift of (0, 3).
    typeInto(single, QStringLiteral("Edit1"), QStringLiteral("3"));
    press(single, QStringLiteral("SpeedButton3"));
    press(single, QStringLiteral("SpeedButton2"));
    // Kept over closing and opening again; no other window moved.
    single = open(TemplateWindow::RecipientSingle);
    // The shift stays on the same window object after it is closed and opened again.
    QCOMPARE(single->labelState().shift, QPoint(0, 3));
    for (TemplateWindow other : {TemplateWindow::RecipientBatch, TemplateWindow::ImportSingle, TemplateWindow::ImportBatch})
        QCOMPARE(window(other)->labelState().shift, QPoint());
    // The template window of the same kind keeps its own print state, which this shift leaves at
    // zero.
    QCOMPARE(test::templateWindow(f, TemplateWindow::RecipientSingle)->printState().shift, QPoint());
}

void TestThermalWindow::labelsCarryTheirWindowsRows()
{
    // Row 2 is chosen. The single recipient window prints only that row, while the batch window
    // prints all four rows in book order.
    f.clickRow(QStringLiteral("DBGridEh2"), 2); // 王五: the batch windows take no notice
    const QStringList waybills = {"771234567890", "771234567891", "771234567892", "771234567893"};
    const struct {
        TemplateWindow kind;
        QStringList expected;
    } cases[] = {{TemplateWindow::RecipientSingle, {"771234567892"}},
                 {TemplateWindow::RecipientBatch, waybills},
                 {TemplateWindow::ImportSingle, {"SF1000000001"}},
                 {TemplateWindow::ImportBatch, {"SF1000000001"}}};
    for (const auto& c : cases) {
        ThermalPrintWindow* w = open(c.kind);
        // Only a preview stamps the date that QRLabel3 is checked against below.
        test::whileModal([&] { press(w, QStringLiteral("SpeedButton1")); }, [](QWidget*) {}); // stamps the date
        const PrintSource pages = w->pages();
        QCOMPARE(pages.pageCount, int(c.expected.size()));
        for (int i = 0; i < pages.pageCount; ++i) {
            const LabelLayout label = std::get<LabelLayout>(pages.page(i));
            const QString where = QStringLiteral("%1 label %2").arg(w->objectName()).arg(i + 1);
            // QRDBText3 and QRDBText13 both carry the row's waybill number.
            QVERIFY2(label.item(QStringLiteral("QRDBText3"))->value == c.expected[i], qPrintable(where));
            QVERIFY2(label.item(QStringLiteral("QRDBText13"))->value == c.expected[i], qPrintable(where));
            // The same sender, its signature from the sender book, and the same date on every label.
            QVERIFY2(label.item(QStringLiteral("QRDBText11"))->value == QStringLiteral("甲签"), qPrintable(where));
            QVERIFY2(label.item(QStringLiteral("QRDBText6"))->value == QStringLiteral("寄件人甲"), qPrintable(where));
            QVERIFY2(label.item(QStringLiteral("QRRichText2"))->value == kSender.value(QStringLiteral("地址")), qPrintable(where));
            QVERIFY2(label.item(QStringLiteral("QRLabel3"))->value == QStringLiteral("2026-03-05"), qPrintable(where));
        }
        // Closed before the next kind is opened, so only one modal thermal window is up at a time.
        press(w, QStringLiteral("SpeedButton2"));
    }
    // Another sender chosen in the main window signs the next labels.
    f.window->pageControl()->setCurrentIndex(0);
    // Sender row 1 is chosen on page 0. The next window opened, even an import one, signs with
    // that row's 签名.
    f.clickRow(QStringLiteral("DBGridEh1"), 1);
    ThermalPrintWindow* w = open(TemplateWindow::ImportBatch);
    QCOMPARE(std::get<LabelLayout>(w->pages().page(0)).item(QStringLiteral("QRDBText11"))->value, QStringLiteral("乙签"));
}

void TestThermalWindow::emptyBookGivesOneLabelWithTheSender()
{
    // The fixture is restarted with a single sender row and no recipient or import rows.
    f.stop();
    f.start({kSender}, {}, {});
    for (TemplateWindow kind : kTemplateWindows) {
        ThermalPrintWindow* w = open(kind);
        const PrintSource pages = w->pages();
        // An empty book still yields exactly one label per window.
        QCOMPARE(pages.pageCount, 1);
        const LabelLayout label = std::get<LabelLayout>(pages.page(0));
        for (const LabelItem& item : label.items) {
            if (item.kind() != LabelKind::Data && item.kind() != LabelKind::Address && item.kind() != LabelKind::Barcode)
                continue;
            const bool sender = item.component->side == Side::Sender;
            // Among data, address and barcode items, exactly the sender-side ones have a value. No
            // item has bars, since no preview ran and no waybill exists.
            QVERIFY2(item.value.isEmpty() != sender, qPrintable(w->objectName() + QLatin1Char(' ') + item.name()));
            QVERIFY(item.bars.empty());
        }
        press(w, QStringLiteral("SpeedButton2"));
    }
}

void TestThermalWindow::batchRereadsItsBookWhenOpened()
{
    ThermalPrintWindow* w = open(TemplateWindow::RecipientBatch);
    QCOMPARE(w->pages().pageCount, 4);
    press(w, QStringLiteral("SpeedButton2"));
    // A row added to table inr after the window was closed must show up when the window is opened
    // again.
    f.db->insert(QStringLiteral("inr"), {{{"姓名", "钱七"}, {"运单号", "771234567894"}}});
    w = open(TemplateWindow::RecipientBatch);
    QCOMPARE(w->pages().pageCount, 5);
    // The new row comes last, as page index 4 of 5.
    QCOMPARE(std::get<LabelLayout>(w->pages().page(4)).item(QStringLiteral("QRDBText3"))->value, QStringLiteral("771234567894"));
}

QTEST_MAIN(TestThermalWindow)
#include "tst_thermalwindow.moc"
