// The recipient book page: adding, changing, deleting, the single-field search, refresh and
// the column toggles.
#include "pagefixture.h"

using namespace kelvaro;

namespace {
// Column title of the recipient name in the database, used to read that column back.
const QString kName = QStringLiteral("姓名");
// Object name of the recipient grid on the page.
const QString kGrid = QStringLiteral("DBGridEh2");
}

// Each test runs on a fresh program started by init and stopped by cleanup.
class TestRecipientPage : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { f.stop(); }
    void layout();
    void addChecks_data();
    void addChecks();
    void changeWritesOnlyChangedEdits();
    void changeAfterSwitchingPagesWritesNothing();
    void search_data();
    void search();
    void refreshKeepsWaybillSearchField();
    void addDuringSearchJoinsListing();
    void showPageKeepsListingAndSomeFields();
    void deleteSeveralRows();
    void columnTogglesHideOnScreenOnly();
    void switchButtonsChangePages();
    void databaseErrorEndsTheActionOnly();
    void currentRowIsMarkedOnScreen();
    void everyEditGoesToItsOwnColumn_data();
    void everyEditGoesToItsOwnColumn();
    void doubleClickAnywhereLoadsTheCurrentRow_data();
    void doubleClickAnywhereLoadsTheCurrentRow();

private:
    // Holds the running program, its window, its database and the recorded message boxes.
    test::ProgramFixture f;
};

void TestRecipientPage::init()
{
    // One sender and three recipients. 李四's 收件单位 holds quote marks and 张五's holds a percent sign,
    // which the search rows rely on.
    f.start({{{"姓名", "寄件人"}}},
            {{{"姓名", "张三"}, {"手机", "13812345678"}, {"收件单位", "星河公司"}, {"运单号", "YT100"}, {"城市", "北京"}},
             {{"姓名", "李四"}, {"手机", "13987654321"}, {"收件单位", "\"引号\"商行"}, {"运单号", "YT200"}, {"城市", "上海"}},
             {{"姓名", "张五"}, {"手机", "15012398765"}, {"收件单位", "百分百100%"}, {"运单号", "ZT300"}, {"城市", "广州"}}});
}

void TestRecipientPage::layout()
{
    // Expected geometry of the eleven entry edits (Edit10 to Edit19 and Edit31) and the four
    // search edits (Edit20, Edit21, Edit29, Edit32).
    const QList<std::pair<const char*, QRect>> expected = {
        {"Edit10", {88, 16, 137, 22}},  {"Edit11", {296, 16, 137, 22}}, {"Edit12", {506, 16, 335, 22}},
        {"Edit13", {88, 43, 137, 22}},  {"Edit14", {296, 43, 545, 22}}, {"Edit15", {88, 70, 137, 22}},
        {"Edit16", {296, 70, 137, 22}}, {"Edit17", {506, 70, 335, 22}}, {"Edit18", {88, 97, 137, 22}},
        {"Edit19", {296, 97, 137, 22}}, {"Edit31", {506, 97, 335, 22}}, {"Edit20", {88, 152, 137, 22}},
        {"Edit21", {296, 152, 137, 22}}, {"Edit29", {506, 152, 335, 22}}, {"Edit32", {88, 179, 137, 22}},
    };
    for (const auto& [name, geometry] : expected)
        QCOMPARE(f.edit(QString::fromLatin1(name))->geometry(), geometry);
    // The two search edits compared here differ in font size, so each size is checked on its own.
    QCOMPARE(f.edit(QStringLiteral("Edit20"))->font().pixelSize(), 13);
    QCOMPARE(f.edit(QStringLiteral("Edit29"))->font().pixelSize(), 14);
    QCOMPARE(f.grid(kGrid)->geometry(), QRect(2, 211, 976, 296));
    // Add, change, two page switches, search and refresh, stacked at x = 880.
    const QStringList buttons = {"SpeedButton15", "SpeedButton16", "SpeedButton17", "SpeedButton18", "SpeedButton19", "SpeedButton20"};
    const int tops[] = {15, 42, 69, 96, 151, 178};
    for (int i = 0; i < buttons.size(); ++i)
        QCOMPARE(f.find<QToolButton>(buttons[i])->geometry(), QRect(880, tops[i], 65, 21));
    // 修改 (SpeedButton16) stays disabled until a row has been loaded by a double click.
    QVERIFY(!f.find<QToolButton>(QStringLiteral("SpeedButton16"))->isEnabled());
    // Grid titles in column order, relative widths stretched to the grid's full width.
    QAbstractItemModel* model = f.grid(kGrid)->model();
    QStringList titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"姓名", "城市", "收件单位", "邮编", "地址", "手机", "电话", "内件品名", "数量", "运单号", "备注"}));
    QHeaderView* header = f.grid(kGrid)->horizontalHeader();
    // Stretched widths may round, so up to one pixel of difference from the viewport is allowed.
    QVERIFY(qAbs(header->length() - f.grid(kGrid)->viewport()->width()) <= 1);
    QVERIFY(header->sectionSize(4) > 3 * header->sectionSize(8)); // 地址 200 against 数量 40
    QVERIFY(header->isSortIndicatorShown());
}

void TestRecipientPage::addChecks_data()
{
    QTest::addColumn<QString>("editName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // Text in 备注 alone does not count as recipient information, but any other field does, even a
    // single blank.
    QTest::newRow("only 备注 is refused") << "Edit31" << "只有备注" << false;
    QTest::newRow("nothing typed") << "" << "" << false;
    QTest::newRow("only 运单号") << "Edit19" << "SF123" << true;
    QTest::newRow("a blank is text") << "Edit10" << " " << true;
}

void TestRecipientPage::addChecks()
{
    QFETCH(QString, editName);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // The "nothing typed" row has no edit name, so nothing is typed and the refused branch returns
    // before f.edit("") could be reached.
    if (!editName.isEmpty())
        f.type(editName, text);
    f.click(QStringLiteral("SpeedButton15"));
    if (!accepted) {
        // A refusal shows exactly one message and adds no row: the book still has the three rows
        // from init.
        QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("收件信息不能为空！")});
        QCOMPARE(f.db->count("inr"), 3);
        return;
    }
    QVERIFY(f.messages.shown().isEmpty());
    QCOMPARE(f.db->count("inr"), 4);
    QVERIFY(f.db->rows("inr").last().contains(text));
    // Index 3 is the new fourth row, so the added recipient becomes current.
    QCOMPARE(f.window->books().recipients().currentRow(), 3);
    QVERIFY(f.edit(editName)->text().isEmpty());
}

void TestRecipientPage::changeWritesOnlyChangedEdits()
{
    // Loads 李四 (row 1) into the edits and puts the page into change mode.
    f.doubleClickRow(kGrid, 1);
    QCOMPARE(f.edit(QStringLiteral("Edit12"))->text(), QStringLiteral("\"引号\"商行"));
    QCOMPARE(f.edit(QStringLiteral("Edit19"))->text(), QStringLiteral("YT200"));
    // Only 备注 is edited; every other column must keep its stored value.
    f.type(QStringLiteral("Edit31"), QStringLiteral("放门卫"));
    f.click(QStringLiteral("SpeedButton16"));
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("修改记录成功！")});
    const auto row = f.db->rowMaps("inr")[1];
    QCOMPARE(row.value(QStringLiteral("备注")), QStringLiteral("放门卫"));
    QCOMPARE(row.value(QStringLiteral("收件单位")), QStringLiteral("\"引号\"商行"));
    QVERIFY(row.value(QStringLiteral("邮编")).isNull()); // untouched: still NULL, not an empty text
    // After a change, 添加 (SpeedButton15) is available again, so change mode has ended.
    QVERIFY(f.find<QToolButton>(QStringLiteral("SpeedButton15"))->isEnabled());
}

void TestRecipientPage::changeAfterSwitchingPagesWritesNothing()
{
    // A snapshot of the table before the round trip.
    const auto before = f.db->rows("inr");
    f.doubleClickRow(kGrid, 0);
    // To the sender page and back again.
    f.click(QStringLiteral("SpeedButton1"));
    f.click(QStringLiteral("SpeedButton14")); // back: the page empties Edit10..Edit19
    // The change reports success yet writes nothing, because the emptied edits are not the user's
    // changes.
    f.click(QStringLiteral("SpeedButton16"));
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("修改记录成功！")});
    QCOMPARE(f.db->rows("inr"), before);
}

void TestRecipientPage::search_data()
{
    QTest::addColumn<QStringList>("fields"); // Edit20, Edit21, Edit29, Edit32
    QTest::addColumn<QStringList>("listed");
    // When more than one search field holds text, the later field in the order Edit20, Edit21,
    // Edit29, Edit32 decides. 李 together with 123 lists the two phones that contain 123, not 李四.
    QTest::newRow("姓名") << QStringList{"张", "", "", ""} << QStringList{"张三", "张五"};
    QTest::newRow("three digits of 手机") << QStringList{"", "123", "", ""} << QStringList{"张三", "张五"};
    QTest::newRow("姓名 and 手机: 手机 wins") << QStringList{"李", "123", "", ""} << QStringList{"张三", "张五"};
    QTest::newRow("收件单位 with a quote") << QStringList{"", "", "\"", ""} << QStringList{"李四"};
    QTest::newRow("收件单位 with percent") << QStringList{"", "", "0%", ""} << QStringList{"张五"};
    // 张 is overruled by YT, which matches YT100 and YT200.
    QTest::newRow("运单号 last") << QStringList{"张", "", "", "YT"} << QStringList{"张三", "李四"};
    QTest::newRow("all empty: nothing happens") << QStringList{"", "", "", ""} << QStringList{"张三", "李四", "张五"};
}

void TestRecipientPage::search()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, listed);
    const QStringList names = {"Edit20", "Edit21", "Edit29", "Edit32"};
    // Only non-empty fields are typed, so an empty field keeps whatever the page left in it.
    for (int i = 0; i < 4; ++i)
        if (!fields[i].isEmpty())
            f.type(names[i], fields[i]);
    f.click(QStringLiteral("SpeedButton19"));
    // A search shows no message, and the message texts, joined, serve as the failure text.
    QVERIFY2(f.messages.shown().isEmpty(), qPrintable(f.messages.texts().join('|')));
    QCOMPARE(f.listed(kGrid, 0), listed);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(f.edit(names[i])->text(), fields[i]); // search fields keep their text
    // The first listed row becomes current, or no row when nothing is listed.
    QCOMPARE(f.window->books().recipients().currentRow(), listed.isEmpty() ? -1 : 0);
}

void TestRecipientPage::refreshKeepsWaybillSearchField()
{
    f.type(QStringLiteral("Edit32"), QStringLiteral("ZT"));
    f.click(QStringLiteral("SpeedButton19"));
    QCOMPARE(f.listed(kGrid, 0), QStringList{QStringLiteral("张五")});
    f.type(QStringLiteral("Edit20"), QStringLiteral("张"));
    // Refresh lists the whole book and empties Edit20, but keeps the 运单号 search text, so the next
    // search uses ZT again.
    f.click(QStringLiteral("SpeedButton20"));
    QCOMPARE(f.listed(kGrid, 0), (QStringList{"张三", "李四", "张五"}));
    QVERIFY(f.edit(QStringLiteral("Edit20"))->text().isEmpty());
    QCOMPARE(f.edit(QStringLiteral("Edit32"))->text(), QStringLiteral("ZT"));
    f.click(QStringLiteral("SpeedButton19"));
    QCOMPARE(f.listed(kGrid, 0), QStringList{QStringLiteral("张五")});
}

void TestRecipientPage::addDuringSearchJoinsListing()
{
    // A search for 李 leaves only 李四 listed.
    f.type(QStringLiteral("Edit20"), QStringLiteral("李"));
    f.click(QStringLiteral("SpeedButton19"));
    f.type(QStringLiteral("Edit10"), QStringLiteral("王六"));
    f.click(QStringLiteral("SpeedButton15"));
    // The new recipient joins the filtered listing though it does not match 李, and the book holds
    // four rows.
    QCOMPARE(f.listed(kGrid, 0), (QStringList{"李四", "王六"}));
    QCOMPARE(f.db->count("inr"), 4);
}

void TestRecipientPage::showPageKeepsListingAndSomeFields()
{
    // The search leaves only 李四, whose phone starts with 139.
    f.type(QStringLiteral("Edit21"), QStringLiteral("139"));
    f.click(QStringLiteral("SpeedButton19"));
    for (const char* name : {"Edit10", "Edit19", "Edit31", "Edit20", "Edit29", "Edit32"})
        f.type(QString::fromLatin1(name), QStringLiteral("x"));
    // Away to the sender page and back with SpeedButton2.
    f.click(QStringLiteral("SpeedButton1"));
    f.click(QStringLiteral("SpeedButton2"));
    QCOMPARE(f.window->pageControl()->currentIndex(), 1);
    QCOMPARE(f.listed(kGrid, 0), QStringList{QStringLiteral("李四")});
    // Coming back empties Edit10, Edit19, Edit20 and Edit21; Edit31, Edit29 and Edit32 keep what
    // was typed.
    for (const char* name : {"Edit10", "Edit19", "Edit20", "Edit21"})
        QVERIFY2(f.edit(QString::fromLatin1(name))->text().isEmpty(), name);
    for (const char* name : {"Edit31", "Edit29", "Edit32"})
        QCOMPARE(f.edit(QString::fromLatin1(name))->text(), QStringLiteral("x"));
}

void TestRecipientPage::deleteSeveralRows()
{
    // A click on a row number and a Shift-click select rows 0 and 1 for deletion.
    f.clickRowNumber(kGrid, 0);
    f.clickRowNumber(kGrid, 1, Qt::ShiftModifier);
    f.trigger(QStringLiteral("N53"));
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("确定要删除选中的记录？")});
    // The two selected rows are gone, so the fixture's default answer to the question confirms.
    QCOMPARE(f.column("inr", kName), QStringList{QStringLiteral("张五")});
    QCOMPARE(f.listed(kGrid, 0), QStringList{QStringLiteral("张五")});
}

void TestRecipientPage::columnTogglesHideOnScreenOnly()
{
    BookGrid* grid = f.grid(kGrid);
    auto* menu = f.find<QMenu>(QStringLiteral("PopupMenu8"));
    QStringList entries;
    for (QAction* a : menu->actions())
        entries << a->objectName() + QLatin1Char(a->isVisible() ? '+' : '-') + a->text();
    // Each column has a pair of entries: hide is visible and show is hidden until the column is
    // hidden, and N163 has no text.
    QCOMPARE(entries, (QStringList{"N52+修改记录", "N53+删除记录", "N163+", "N164+隐藏城市", "N165-隐藏城市",
                                   "N166+隐藏收件单位", "N167-隐藏收件单位", "N168+隐藏邮编", "N169-隐藏邮编",
                                   "N170+隐藏运单号", "N171-隐藏运单号"}));
    // Hide entry, show entry, and grid column index: 城市 1, 收件单位 2, 邮编 3, 运单号 9, matching the title
    // order checked in layout.
    const QList<std::tuple<const char*, const char*, int>> pairs = {
        {"N164", "N165", 1}, {"N166", "N167", 2}, {"N168", "N169", 3}, {"N170", "N171", 9}};
    const auto before = f.db->rows("inr");
    for (const auto& [hideName, showName, column] : pairs) {
        QAction* hide = f.find<QAction>(QString::fromLatin1(hideName));
        QAction* show = f.find<QAction>(QString::fromLatin1(showName));
        QVERIFY(!hide->isCheckable() && show->isChecked()); // no check box at all on the entry without a mark
        hide->trigger();
        QVERIFY(grid->isColumnHidden(column));
        QVERIFY(!hide->isVisible() && show->isVisible());
        QVERIFY(!hide->isChecked() && show->isChecked());
        // Showing the column again swaps the entries back; the show entry stays checked in both
        // states.
        show->trigger();
        QVERIFY(!grid->isColumnHidden(column));
        QVERIFY(hide->isVisible() && !show->isVisible());
        QVERIFY(!hide->isChecked() && show->isChecked());
        hide->trigger(); // leave it hidden
    }
    // Hiding changes only the screen: no row in the table changes and the book keeps all 11
    // columns.
    QCOMPARE(f.db->rows("inr"), before);
    QCOMPARE(f.window->books().recipients().columns().size(), 11);
    // The header still fills the viewport with all four columns hidden.
    QVERIFY(qAbs(grid->horizontalHeader()->length() - grid->viewport()->width()) <= 1);
}

void TestRecipientPage::switchButtonsChangePages()
{
    // SpeedButton18 goes to page 0, and SpeedButton14 returns to page 1 with the focus in Edit10.
    f.click(QStringLiteral("SpeedButton18"));
    QCOMPARE(f.window->pageControl()->currentIndex(), 0);
    f.click(QStringLiteral("SpeedButton14"));
    QCOMPARE(f.window->pageControl()->currentIndex(), 1);
    QCOMPARE(QApplication::focusWidget(), f.edit(QStringLiteral("Edit10")));
}

void TestRecipientPage::databaseErrorEndsTheActionOnly()
{
    // Another program takes the table away: 刷新 fails with the engine's own message in the
    // standard error box, the grid lists nothing, and the program goes on.
    f.db->exec(QStringLiteral("ALTER TABLE inr RENAME TO inr_away"));
    f.click(QStringLiteral("SpeedButton20"));
    QCOMPARE(f.messages.shown().size(), 1);
    const auto shown = f.messages.shown()[0];
    QCOMPARE(shown.caption, QStringLiteral("Kelvaro"));
    QCOMPARE(shown.icon, MessageService::Icon::Error);
    QVERIFY2(shown.text.contains(QStringLiteral("no such table")), qPrintable(shown.text));
    // After the failure the grid shows no rows.
    QCOMPARE(f.grid(kGrid)->model()->rowCount(), 0);
    f.type(QStringLiteral("Edit10"), QStringLiteral("王六"));
    f.click(QStringLiteral("SpeedButton15"));
    QCOMPARE(f.messages.shown().size(), 2); // adding to a closed book is refused, not lost silently
    QCOMPARE(f.edit(QStringLiteral("Edit10"))->text(), QStringLiteral("王六")); // the typed text stays

    // With the table back, refresh lists all three rows, and the text still typed in Edit10 can be
    // added.
    f.db->exec(QStringLiteral("ALTER TABLE inr_away RENAME TO inr"));
    f.click(QStringLiteral("SpeedButton20"));
    QCOMPARE(f.listed(kGrid, 0), (QStringList{"张三", "李四", "张五"}));
    f.click(QStringLiteral("SpeedButton15"));
    QCOMPARE(f.column("inr", kName).last(), QStringLiteral("王六"));
}

void TestRecipientPage::currentRowIsMarkedOnScreen()
{
    BookGrid* grid = f.grid(kGrid);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window));
    // The grid draws it, not only the model: look at the painted pixels beside the text,
    // with the focus away in an edit as it is when the user goes on typing.
    const auto shade = [grid](int row) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 4)); // 地址: empty in every row
        return grid->viewport()->grab().toImage().pixelColor(cell.center());
    };
    // A row counts as marked when its vertical header text starts with U+25B6.
    const auto marked = [grid](int row) { return grid->model()->headerData(row, Qt::Vertical).toString().startsWith(QChar(0x25B6)); };
    f.clickRow(kGrid, 1);
    f.edit(QStringLiteral("Edit10"))->setFocus();
    QCOMPARE(shade(1), BookTableModel::currentRowColor());
    QCOMPARE(shade(0), QColor(Qt::white));
    QCOMPARE(shade(2), QColor(Qt::white)); // row 3 is odd: white
    QVERIFY(marked(1) && !marked(0) && !marked(2));
    f.clickRow(kGrid, 2);
    f.edit(QStringLiteral("Edit10"))->setFocus();
    // Rows alternate between white and (238, 238, 238); row 1 returns to its shading once the
    // current row moves on.
    QCOMPARE(shade(1), QColor(238, 238, 238)); // back to its shading
    QCOMPARE(shade(2), BookTableModel::currentRowColor());
    QVERIFY(!marked(1) && marked(2));
}

void TestRecipientPage::doubleClickAnywhereLoadsTheCurrentRow_data()
{
    QTest::addColumn<bool>("onIndicator");
    QTest::newRow("row indicator of 李四") << true;
    QTest::newRow("below the last row, 李四 current") << false;
}

void TestRecipientPage::doubleClickAnywhereLoadsTheCurrentRow()
{
    QFETCH(bool, onIndicator);
    BookGrid* grid = f.grid(kGrid);
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window));
    if (onIndicator) {
        f.doubleClickRowNumber(kGrid, 1);
    } else {
        f.clickRow(kGrid, 1);
        // A point 40 pixels below the last row's bottom edge, where the grid has no cell.
        const QPoint below(20, grid->visualRect(grid->model()->index(2, 0)).bottom() + 40);
        QVERIFY(!grid->indexAt(below).isValid());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, below);
    }
    // Either way, the current row 李四 is loaded and the page is put into change mode.
    QCOMPARE(f.edit(QStringLiteral("Edit10"))->text(), QStringLiteral("李四"));
    QCOMPARE(f.edit(QStringLiteral("Edit19"))->text(), QStringLiteral("YT200"));
    QVERIFY(f.find<QToolButton>(QStringLiteral("SpeedButton16"))->isEnabled());
    QVERIFY(!f.find<QToolButton>(QStringLiteral("SpeedButton15"))->isEnabled());
}

void TestRecipientPage::everyEditGoesToItsOwnColumn_data()
{
    QTest::addColumn<bool>("change");
    QTest::newRow("添加") << false;
    QTest::newRow("修改") << true;
}

void TestRecipientPage::everyEditGoesToItsOwnColumn()
{
    QFETCH(bool, change);
    // Each entry edit and the column it must fill.
    const QList<std::pair<const char*, const char*>> pairs{
        {"Edit10", "姓名"}, {"Edit11", "城市"}, {"Edit12", "收件单位"}, {"Edit13", "邮编"},
        {"Edit14", "地址"}, {"Edit15", "手机"}, {"Edit16", "电话"},     {"Edit17", "内件品名"},
        {"Edit18", "数量"}, {"Edit19", "运单号"}, {"Edit31", "备注"}};
    // The change case loads the last row, so rows.last() is the written row in both cases.
    if (change)
        f.doubleClickRow(kGrid, 2);
    int n = 0;
    // The values run 值1 to 值11 in the order of pairs, so a swap between two columns shows up as a
    // mismatch.
    for (const auto& [editName, column] : pairs)
        f.retype(QString::fromLatin1(editName), QStringLiteral("值%1").arg(++n)); // replaces what 修改记录 loaded
    f.click(change ? QStringLiteral("SpeedButton16") : QStringLiteral("SpeedButton15"));
    const auto rows = f.db->rowMaps("inr");
    // A change keeps three rows; an add makes a fourth.
    QCOMPARE(rows.size(), change ? 3 : 4);
    const auto& row = rows.last();
    n = 0;
    for (const auto& [editName, column] : pairs)
        QCOMPARE(row.value(QString::fromUtf8(column)), QStringLiteral("值%1").arg(++n));
}

QTEST_MAIN(TestRecipientPage)
#include "tst_recipientpage.moc"
