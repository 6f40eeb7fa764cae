// The 单张打印 and 批量打印 menus: which menu opens for the page in front and where, the 23
// courier entries with their submenus, and every one of the 144 leaves opening its window
// on its template with its caption and height, centred and modal.
#include "printwindowfixture.h"

#include <QScreen>
#include <QTabWidget>

using namespace kelvaro;

namespace {

// The reference menu table, written out here once more rather than read from the
// program: courier entry, sub-entry, template, window caption, item names in PopupMenu1 /
// PopupMenu2 / PopupMenu5 / PopupMenu6.
struct Leaf {
    // Caption of the top-level entry; rows that share it must stay next to each other, because
    // menuTree emits one entry per run of equal couriers.
    const char* courier;
    const char* sub; // nullptr for a courier with a single template
    // Template number from 1 to 36; menuTree requires each value to appear exactly once, and
    // checkOpened expects tab page TabSheetN and the height from outerHeight for it.
    int number;
    // Expected window title; it usually equals the courier caption, but 德邦 / 模板一 expects 德邦物流模板
    // instead.
    const char* caption;
    // Object name of this leaf's action in each menu, in the same order as kMenuNames, so names[m]
    // belongs to menu(m).
    const char* names[4];
};
// Row order is menu order, and tests address rows by index (5, 15, 21, 22 and 23 below), so
// inserting or moving a row changes what those tests pick.
const Leaf kLeaves[] = {
    {"EMS快递单模板", nullptr, 1, "EMS快递单模板", {"EMS1", "EMS3", "EMS2", "EMS4"}},
    {"申通快递单模板", "模板一", 14, "申通快递单模板", {"N98", "N107", "N103", "N111"}},
    {"申通快递单模板", "模板二", 2, "申通快递单模板", {"N99", "N108", "N104", "N112"}},
    {"申通快递单模板", "模板三", 36, "申通快递单模板", {"N190", "N191", "N192", "N193"}},
    {"天天快递单模板", nullptr, 3, "天天快递单模板", {"N8", "N29", "N18", "N40"}},
    {"韵达快递单模板", "模板一", 15, "韵达快递单模板", {"N7", "N28", "N17", "N39"}},
    {"韵达快递单模板", "模板二", 4, "韵达快递单模板", {"N100", "N109", "N105", "N113"}},
    {"韵达快递单模板", "模板三", 27, "韵达快递单模板", {"N123", "N125", "N124", "N126"}},
    {"韵达快递单模板", "模板四", 34, "韵达快递单模板", {"N180", "N181", "N182", "N183"}},
    {"国通快递单模板", nullptr, 5, "国通快递单模板", {"N10", "N31", "N20", "N42"}},
    {"汇通快递单模板", nullptr, 6, "汇通快递单模板", {"N11", "N32", "N21", "N43"}},
    {"CCES快递单模板", nullptr, 7, "CCES快递单模板", {"CCES1", "CCES3", "CCES2", "CCES4"}},
    {"速尔快递单模板", "模板一", 8, "速尔快递单模板", {"N115", "N117", "N119", "N121"}},
    {"速尔快递单模板", "模板二", 26, "速尔快递单模板", {"N116", "N118", "N120", "N122"}},
    {"顺丰快递单模板", "模板一", 16, "顺丰快递单模板", {"N9", "N30", "N19", "N41"}},
    {"顺丰快递单模板", "模板二", 9, "顺丰快递单模板", {"N101", "N110", "N106", "N114"}},
    {"顺丰快递单模板", "模板三", 18, "顺丰快递单模板", {"N102", "N34", "N23", "N45"}},
    {"顺丰快递单模板", "模板四", 22, "顺丰快递单模板", {"N70", "N72", "N71", "N73"}},
    {"顺丰快递单模板", "模板五", 32, "顺丰快递单模板", {"N151", "N152", "N153", "N154"}},
    {"中通快递单模板", "模板一", 10, "中通快递单模板", {"N127", "N129", "N131", "N133"}},
    {"中通快递单模板", "模板二", 28, "中通快递单模板", {"N128", "N130", "N132", "N134"}},
    {"圆通快递单模板", nullptr, 11, "圆通快递单模板", {"N14", "N36", "N25", "N47"}},
    {"宅急送快递单模板", nullptr, 12, "宅急送快递单模板", {"N15", "N37", "N26", "N48"}},
    {"德邦快递单模板", "模板一", 13, "德邦物流模板", {"N143", "N145", "N147", "N149"}},
    {"德邦快递单模板", "模板二", 31, "德邦快递单模板", {"N144", "N146", "N148", "N150"}},
    {"德邦快递单模板", "模板三", 35, "德邦快递单模板", {"N184", "N185", "N186", "N187"}},
    {"全一快递单模板", nullptr, 17, "全一快递单模板", {"N66", "N68", "N67", "N69"}},
    {"能达快递单模板", nullptr, 19, "能达快递单模板", {"N74", "N76", "N75", "N77"}},
    {"信丰物流模板", nullptr, 20, "信丰物流模板", {"N78", "N80", "N79", "N81"}},
    {"联昊通快递单模板", nullptr, 21, "联昊通快递单模板", {"N82", "N84", "N83", "N85"}},
    {"增益快递单模板", nullptr, 23, "增益快递单模板", {"N90", "N94", "N92", "N96"}},
    {"安捷快递单模板", nullptr, 24, "安捷快递单模板", {"N91", "N95", "N93", "N97"}},
    {"快捷快递单模板", nullptr, 25, "快捷快递单模板", {"N86", "N88", "N87", "N89"}},
    {"龙邦物流模板", nullptr, 29, "龙邦物流模板", {"N135", "N136", "N137", "N138"}},
    {"全峰快递单模板", nullptr, 30, "全峰快递单模板", {"N139", "N140", "N141", "N142"}},
    {"优速快递单模板", nullptr, 33, "优速快递单模板", {"N155", "N156", "N157", "N158"}},
};

// Object names of the entry that carries a courier's submenu, one per menu; menuTree also requires
// the submenu itself to have the entry's name.
struct Submenu {
    const char* courier;
    const char* names[4];
};
// One row for each courier whose leaves have a sub caption; without a row here menuTree would
// expect no entry name before that courier's leaves.
const Submenu kSubmenus[] = {
    {"申通快递单模板", {"N54", "N56", "N55", "N57"}}, {"韵达快递单模板", {"N58", "N59", "N60", "N61"}},
    {"速尔快递单模板", {"N12", "N33", "N22", "N44"}}, {"顺丰快递单模板", {"N62", "N63", "N64", "N65"}},
    {"中通快递单模板", {"N13", "N35", "N24", "N46"}}, {"德邦快递单模板", {"N16", "N38", "N27", "N49"}},
};

// Index m selects the same menu in kMenuNames, Leaf::names, Submenu::names and test::kMenuWindows.
const char* const kMenuNames[] = {"PopupMenu1", "PopupMenu2", "PopupMenu5", "PopupMenu6"};

// The outer height for the template's paper length.
int outerHeight(int number)
{
    // Templates not listed fall to the default, e.g. template 15 gives 592 and template 13 gives
    // 647.
    switch (number) {
    case 9: return 682;                                      // 150.28 mm
    case 12: case 13: case 31: return 647;                   // 141 mm
    case 18: case 21: case 22: case 26: case 29: return 642; // 140.23 mm
    default: return 592;                                     // 127 mm
    }
}

QString utf8(const char* text)
{
    // The table holds UTF-8 literals, so every comparison with Qt text goes through this
    // conversion.
    return QString::fromUtf8(text);
}

// What a window shows while a leaf has it open, checked against the table.
void checkOpened(QWidget* modal, const Leaf& leaf, TemplateWindow kind)
{
    // Null when the modal widget is some other window; QVERIFY then returns from checkOpened only,
    // which is why callers check QTest::currentTestFailed afterwards.
    auto* window = qobject_cast<TemplatePrintWindow*>(modal);
    QVERIFY(window);
    QCOMPARE(window->objectName(), windowName(kind));
    QVERIFY(window->isVisible());
    QVERIFY(window->isModal());
    QCOMPARE(window->windowTitle(), utf8(leaf.caption));
    auto* pages = test::inWindow<QTabWidget>(window, QStringLiteral("PageControl1"));
    // The tab in front must be the template's own page, e.g. template 15 → TabSheet15.
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheet%1").arg(leaf.number));
    QCOMPARE(window->currentTemplate(), leaf.number);
    // The page on show is that template's.
    auto* view = test::inWindow<QWidget>(window, QStringLiteral("TemplatePage"));
    // The single TemplatePage view must have been moved onto the current tab rather than left on
    // another.
    QCOMPARE(view->parentWidget(), pages->currentWidget());
    QCOMPARE(window->screenPage().waybill->number, leaf.number);
    // Compared on the frame geometry, so the expected values include the window frame.
    QCOMPARE(window->frameGeometry().height(), outerHeight(leaf.number));
    // Centring is checked on the available screen area with a tolerance of 1 px per axis, leaving
    // room for halving an odd size.
    const QRect screen = window->screen()->availableGeometry();
    QVERIFY2(qAbs(window->frameGeometry().center().x() - screen.center().x()) <= 1 &&
                 qAbs(window->frameGeometry().center().y() - screen.center().y()) <= 1,
             qPrintable(QStringLiteral("%1 at %2,%3").arg(windowName(kind)).arg(window->x()).arg(window->y())));
}

} // namespace

// Each slot runs between init and cleanup, so every test gets a freshly started program.
class TestTemplateMenus : public QObject {
    Q_OBJECT
private slots:
    void init();
    // Stopping here keeps windows and data from one test out of the next.
    void cleanup() { f.stop(); }
    void menuTree();
    void everyLeafOpensItsWindowAndTemplate();
    void pageRule_data();
    void pageRule();
    void choosingFromThePopupOpensTheWindow_data();
    void choosingFromThePopupOpensTheWindow();
    void emptyBooksDoNotStopTheMenus();

private:
    // Looks the menu up by name through the fixture; menuTree verifies it is not null before use.
    QMenu* menu(int index) const { return f.find<QMenu>(QString::fromLatin1(kMenuNames[index])); }
    test::ProgramFixture f;
};

void TestTemplateMenus::init()
{
    // One row in each of the three books (sender, recipient, import), going by the names given.
    f.start({{{"姓名", "寄件人甲"}, {"城市", "杭州"}}}, {{{"姓名", "收件人乙"}, {"城市", "北京"}}},
            {{{"姓名", "导入丙"}, {"城市", "成都"}}});
}

void TestTemplateMenus::menuTree()
{
    // The 23 top-level entries in menu order, with the submenus' leaves below them.
    QStringList expected;
    // Tracks the previous courier so a run such as the three 申通 rows yields one entry line
    // followed by three indented sub lines.
    QString lastCourier;
    for (const Leaf& leaf : kLeaves) {
        if (utf8(leaf.courier) != lastCourier)
            expected << utf8(leaf.courier);
        // Single-template couriers are leaves themselves; only sub captions get the two-space
        // indent.
        if (leaf.sub)
            expected << QStringLiteral("  ") + utf8(leaf.sub);
        lastCourier = utf8(leaf.courier);
    }
    // All four menus must show the same captions in the same tree.
    for (int m = 0; m < 4; ++m) {
        QMenu* top = menu(m);
        QVERIFY(top);
        QStringList shown;
        QStringList names;
        int entries = 0;
        // Only top-level actions count as entries; submenu leaves are appended indented so the
        // list has the shape of expected.
        for (QAction* entry : top->actions()) {
            ++entries;
            shown << entry->text();
            names << entry->objectName();
            if (QMenu* sub = entry->menu()) {
                // Entry and submenu carry the same object name, which kSubmenus records once.
                QCOMPARE(sub->objectName(), entry->objectName());
                for (QAction* leaf : sub->actions()) {
                    shown << QStringLiteral("  ") + leaf->text();
                    names << leaf->objectName();
                }
            }
        }
        // 36 leaves, 19 of them grouped into 6 submenus: 36 − 19 + 6 = 23.
        QCOMPARE(entries, 23);
        QCOMPARE(shown, expected); // exactly the captions: no accelerator marks added
        QVERIFY(!shown.join(QString()).contains(QLatin1Char('&')));

        QStringList expectedNames;
        lastCourier.clear();
        for (const Leaf& leaf : kLeaves) {
            // Before the first leaf of a submenu courier comes the entry's own name, taken from
            // kSubmenus for this menu.
            if (leaf.sub && utf8(leaf.courier) != lastCourier) {
                for (const Submenu& s : kSubmenus)
                    if (utf8(s.courier) == utf8(leaf.courier))
                        expectedNames << QString::fromLatin1(s.names[m]);
            }
            expectedNames << QString::fromLatin1(leaf.names[m]);
            lastCourier = utf8(leaf.courier);
        }
        QCOMPARE(names, expectedNames);
    }
    // The table itself: 36 leaves, every template reached exactly once.
    QList<int> numbers;
    for (const Leaf& leaf : kLeaves)
        numbers << leaf.number;
    // After sorting, position i must hold i + 1, so a duplicate or a gap in the numbers fails.
    std::sort(numbers.begin(), numbers.end());
    QCOMPARE(numbers.size(), 36);
    for (int i = 0; i < 36; ++i)
        QCOMPARE(numbers[i], i + 1);
}

void TestTemplateMenus::everyLeafOpensItsWindowAndTemplate()
{
    // Counts successful openings: 4 menus × 36 leaves.
    int opened = 0;
    for (int m = 0; m < 4; ++m) {
        // The window for menu m is fetched once and reused, so each leaf reopens the same object.
        const TemplateWindow kind = test::kMenuWindows[m];
        TemplatePrintWindow* window = test::templateWindow(f, kind);
        for (const Leaf& leaf : kLeaves) {
            // findChild searches descendants by default, so this also finds leaves that live in a
            // submenu.
            auto* action = menu(m)->findChild<QAction*>(QString::fromLatin1(leaf.names[m]));
            QVERIFY2(action, leaf.names[m]);
            // checkOpened runs inside the second callback while the window is up; the returned
            // name is checked below.
            const QString name = test::whileModal([action] { action->trigger(); },
                                                  [&](QWidget* modal) { checkOpened(modal, leaf, kind); });
            // Turns a failure inside checkOpened into a message that names the leaf and the menu.
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("%1 of %2").arg(QString::fromLatin1(leaf.names[m]), kMenuNames[m])));
            QCOMPARE(name, windowName(kind));
            // Closed again; it keeps its caption and template while hidden.
            QVERIFY(!window->isVisible());
            // Caption and template must survive hiding, not be reset on close.
            QCOMPARE(window->windowTitle(), utf8(leaf.caption));
            QCOMPARE(window->currentTemplate(), leaf.number);
            ++opened;
        }
    }
    // Every pass through the loop must count, so an early exit shows up as a count below 144.
    QCOMPARE(opened, 144);
}

void TestTemplateMenus::pageRule_data()
{
    QTest::addColumn<int>("pageInFront");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("pageAfter");
    QTest::addColumn<QString>("menu");
    // From the sender page the button brings the recipient page (1) to the front; from the import
    // page it stays on page 2, which uses PopupMenu5/6 instead of 1/2.
    QTest::newRow("单张打印 from the sender page") << 0 << "SpeedButton3" << 1 << "PopupMenu1";
    QTest::newRow("单张打印 from the recipient page") << 1 << "SpeedButton3" << 1 << "PopupMenu1";
    QTest::newRow("单张打印 from the import page") << 2 << "SpeedButton3" << 2 << "PopupMenu5";
    QTest::newRow("批量打印 from the sender page") << 0 << "SpeedButton4" << 1 << "PopupMenu2";
    QTest::newRow("批量打印 from the recipient page") << 1 << "SpeedButton4" << 1 << "PopupMenu2";
    QTest::newRow("批量打印 from the import page") << 2 << "SpeedButton4" << 2 << "PopupMenu6";
}

void TestTemplateMenus::pageRule()
{
    QFETCH(int, pageInFront);
    QFETCH(QString, button);
    QFETCH(int, pageAfter);
    QFETCH(QString, menu);
    // A known window position makes the menu's expected place computable.
    f.window->move(100, 50);
    // The page set here can differ from pageAfter, which is read after the click.
    f.window->pageControl()->setCurrentIndex(pageInFront);
    QToolButton* b = f.find<QToolButton>(button);
    b->click();
    QCOMPARE(f.window->pageControl()->currentIndex(), pageAfter);
    // Exactly one menu opens, its top-left corner below the button.
    for (const char* name : kMenuNames) {
        QMenu* m = f.find<QMenu>(QString::fromLatin1(name));
        if (menu == QLatin1String(name)) {
            QTRY_VERIFY(m->isVisible());
            // Expected left edge is the window's x plus the button's x; expected top is 145 below
            // the window's y of 50.
            QCOMPARE(m->pos(), QPoint(100 + b->x(), 50 + 145));
        } else {
            // Every other menu must stay hidden.
            QVERIFY2(!m->isVisible(), name);
        }
    }
    // Dismissed without a choice: nothing opens, the page stays where the button put it.
    f.find<QMenu>(menu)->hide();
    // After the open menu is hidden, no template window may have opened.
    for (TemplateWindow kind : kTemplateWindows)
        QVERIFY(!test::templateWindow(f, kind)->isVisible());
    // Dismissing the menu must not undo the page change made by the button.
    QCOMPARE(f.window->pageControl()->currentIndex(), pageAfter);
}

void TestTemplateMenus::choosingFromThePopupOpensTheWindow_data()
{
    QTest::addColumn<int>("pageInFront");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("courier");
    QTest::addColumn<QString>("sub");
    // 15 = 顺丰 / 模板二, 23 = 德邦 / 模板一, 21 = 圆通, 22 = 宅急送.
    QTest::addColumn<int>("leafIndex"); // row of kLeaves
    // Index into kMenuNames; it follows pageRule, e.g. page 0 with SpeedButton3 gives PopupMenu1
    // (0).
    QTest::addColumn<int>("menuIndex");
    QTest::newRow("顺丰 / 模板二 in TDdForm") << 0 << "SpeedButton3" << "顺丰快递单模板" << "模板二" << 15 << 0;
    QTest::newRow("德邦 / 模板一 in TEddForm") << 2 << "SpeedButton3" << "德邦快递单模板" << "模板一" << 23 << 2;
    QTest::newRow("圆通 in TPdForm") << 0 << "SpeedButton4" << "圆通快递单模板" << "" << 21 << 1;
    QTest::newRow("宅急送 in TPedForm") << 2 << "SpeedButton4" << "宅急送快递单模板" << "" << 22 << 3;
}

void TestTemplateMenus::choosingFromThePopupOpensTheWindow()
{
    QFETCH(int, pageInFront);
    QFETCH(QString, button);
    QFETCH(QString, courier);
    QFETCH(QString, sub);
    QFETCH(int, leafIndex);
    QFETCH(int, menuIndex);
    const Leaf& leaf = kLeaves[leafIndex];
    // Fails at once if table rows have moved away from the indices in the data.
    QCOMPARE(utf8(leaf.courier), courier);
    f.window->pageControl()->setCurrentIndex(pageInFront);
    f.click(button);
    QMenu* top = menu(menuIndex);
    QTRY_VERIFY(top->isVisible());
    // Finds the action by its visible text, as a user reads it, not by object name.
    const auto actionNamed = [](QMenu* m, const QString& text) -> QAction* {
        for (QAction* a : m->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    };
    // For a courier with one template the entry is the item chosen.
    QAction* entry = actionNamed(top, courier);
    QVERIFY(entry);
    QMenu* clicked = top;
    QAction* chosen = entry;
    if (!sub.isEmpty()) {
        // A courier with several templates: its entry opens the submenu of 模板一 ...
        QTest::mouseMove(top, top->actionGeometry(entry).center());
        // Moving onto the entry and clicking it opens its submenu.
        QTest::mouseClick(top, Qt::LeftButton, {}, top->actionGeometry(entry).center());
        QTRY_VERIFY(entry->menu()->isVisible());
        clicked = entry->menu();
        chosen = actionNamed(clicked, sub);
        QVERIFY(chosen);
    }
    // The window expected for this menu.
    const TemplateWindow kind = test::kMenuWindows[menuIndex];
    const QString name = test::whileModal(
        [&] { QTest::mouseClick(clicked, Qt::LeftButton, {}, clicked->actionGeometry(chosen).center()); },
        [&](QWidget* modal) { checkOpened(modal, leaf, kind); });
    // Opening the chosen template must open this menu's window and no other.
    QCOMPARE(name, windowName(kind));
    // Choosing a leaf closes the top menu too.
    QVERIFY(!top->isVisible());
}

void TestTemplateMenus::emptyBooksDoNotStopTheMenus()
{
    // Restarts with both books empty.
    f.stop();
    f.start({}, {});
    // Import page in front while the four menus are used.
    f.window->pageControl()->setCurrentIndex(2);
    const Leaf& leaf = kLeaves[5]; // 韵达 / 模板一
    // The same leaf is opened from each of the four menus.
    for (int m = 0; m < 4; ++m) {
        auto* action = menu(m)->findChild<QAction*>(QString::fromLatin1(leaf.names[m]));
        const QString name = test::whileModal([action] { action->trigger(); }, [&](QWidget* modal) {
            checkOpened(modal, leaf, test::kMenuWindows[m]);
            auto* window = qobject_cast<TemplatePrintWindow*>(modal);
            // Every field empty; the page is there with its brand line.
            for (const FieldLayout& field : window->screenPage().fields)
                QVERIFY2(field.lines.empty(), qPrintable(field.column));
            // Even with no rows the window still lays out one page.
            QCOMPARE(window->pages().pageCount, 1);
        });
        // Each menu still opens its own window.
        QCOMPARE(name, windowName(test::kMenuWindows[m]));
    }
}

QTEST_MAIN(TestTemplateMenus)
#include "tst_templatemenus.moc"
