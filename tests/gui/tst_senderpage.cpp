// The sender book page: adding, changing, deleting, choosing a sender, and the date setting.
#include "printwindowfixture.h"

#include "books/booksearch.h"

#include <ctime>

using namespace kelvaro;

namespace {
// Today as the C library formats the local date: four-digit year, two-digit month and day.
StoredDate today()
{
    // Reads the local date the way the C library formats it, so it can be compared with what the
    // program stores.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const auto format = [&local](const char* pattern) {
        // Each pattern gives at most four digits, so eight zeroed bytes always leave room for the
        // terminating zero.
        char text[8] = {};
        std::strftime(text, sizeof text, pattern, &local);
        return QString::fromLatin1(text);
    };
    return {format("%Y"), format("%m"), format("%d")};
}

const QString kYear = QStringLiteral("年");
const QString kMonth = QStringLiteral("月");
const QString kDay = QStringLiteral("日");
// Column title of the sender name in the database.
const QString kName = QStringLiteral("姓名");
}

// Each test starts its own program, with whatever sender book it needs, and cleanup stops it.
class TestSenderPage : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { f.stop(); }
    void layout();
    void startupDateStepRefreshesFirstRowOnly();
    void startupWithUndatedFirstRow();
    void cellClickChoosesSenderAndShowsItsDate();
    void dateToggleWritesCurrentRow();
    void dateToggleOnEmptyBookWritesNothing();
    void addChecks_data();
    void addChecks();
    void addTakesDateEditsAsTheyStand();
    void changeWritesOnlyChangedEditsOfClickedRow();
    void changeOnEmptyBook();
    void changeAfterPageSwitchWritesNothing();
    void rightClickDoesNotChooseSender();
    void everyEditGoesToItsOwnColumn_data();
    void everyEditGoesToItsOwnColumn();
    void deleteRows_data();
    void deleteRows();
    void senderButtonChoosesFirstRowAgain();

private:
    void startWithThree();
    test::ProgramFixture f;
};

void TestSenderPage::startWithThree()
{
    // Three senders and no recipients: the first two carry a date and the third has none.
    f.start({{{"姓名", "老王"}, {"城市", "杭州"}, {"年", "2020"}, {"月", "01"}, {"日", "02"}},
             {{"姓名", "小李"}, {"城市", "宁波"}, {"年", "2021"}, {"月", "03"}, {"日", "04"}},
             {{"姓名", "阿张"}, {"城市", "温州"}}},
            {});
    // Shows the sender page.
    f.click(QStringLiteral("SpeedButton1"));
}

void TestSenderPage::layout()
{
    startWithThree();
    struct Expected {
        const char* name;
        QRect geometry;
    };
    // Edit1 to Edit9 are the entry edits; Edit25, Edit26 and Edit27 show year, month and day.
    const Expected edits[] = {
        {"Edit1", {88, 16, 137, 22}},  {"Edit2", {296, 16, 137, 22}}, {"Edit3", {504, 16, 337, 22}},
        {"Edit4", {88, 43, 137, 22}},  {"Edit5", {296, 43, 545, 22}}, {"Edit6", {88, 70, 137, 22}},
        {"Edit7", {296, 70, 137, 22}}, {"Edit8", {504, 70, 137, 22}}, {"Edit25", {672, 70, 57, 22}},
        {"Edit26", {752, 70, 33, 22}}, {"Edit27", {808, 70, 33, 22}}, {"Edit9", {88, 97, 753, 22}},
    };
    for (const Expected& e : edits)
        QCOMPARE(f.edit(QString::fromLatin1(e.name))->geometry(), e.geometry);
    for (const char* date : {"Edit25", "Edit26", "Edit27"})
        QVERIFY(f.edit(QString::fromLatin1(date))->isReadOnly());
    // Edit28 is hidden: it holds the name of the sender currently chosen.
    QVERIFY(!f.edit(QStringLiteral("Edit28"))->isVisible());
    QCOMPARE(f.find<QToolButton>(QStringLiteral("SpeedButton11"))->geometry(), QRect(880, 15, 65, 21));
    QVERIFY(f.find<QToolButton>(QStringLiteral("SpeedButton11"))->isEnabled());
    // 修改 (SpeedButton12) stays disabled until a row is loaded.
    QVERIFY(!f.find<QToolButton>(QStringLiteral("SpeedButton12"))->isEnabled());
    BookGrid* grid = f.grid(QStringLiteral("DBGridEh1"));
    QCOMPARE(grid->geometry(), QRect(2, 129, 976, 375));
    QCOMPARE(grid->toolTip(), QStringLiteral("双击修改记录！"));
    QCOMPARE(grid->model()->columnCount(), 9); // the date columns are not shown
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Tab order runs Edit1 .. Edit9, then to the grid: the buttons take no focus.
    f.edit(QStringLiteral("Edit1"))->setFocus();
    QStringList order;
    // Records the widget that has the focus, then presses Tab, ten times in all.
    for (int i = 0; i < 10; ++i) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order, (QStringList{"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9", "DBGridEh1"}));
}

void TestSenderPage::startupDateStepRefreshesFirstRowOnly()
{
    // At start-up the first row's date is rewritten to today, while the second row keeps its own.
    f.start({{{"姓名", "老王"}, {"年", "2020"}, {"月", "01"}, {"日", "02"}},
             {{"姓名", "小李"}, {"年", "2021"}, {"月", "03"}, {"日", "04"}}},
            {});
    const StoredDate now = today();
    QCOMPARE(f.column("outr", kYear), (QStringList{now.year, "2021"}));
    QCOMPARE(f.column("outr", kMonth), (QStringList{now.month, "03"}));
    QCOMPARE(f.column("outr", kDay), (QStringList{now.day, "04"}));
    QCOMPARE(f.find<QToolButton>(QStringLiteral("SpeedButton8"))->text(), QStringLiteral("隐藏日期"));
    QCOMPARE(f.edit(QStringLiteral("Edit25"))->text(), now.year);
    QCOMPARE(f.edit(QStringLiteral("Edit28"))->text(), QStringLiteral("老王"));
}

void TestSenderPage::startupWithUndatedFirstRow()
{
    // An undated first row stays undated at start-up, and the date toggle offers 显示日期.
    f.start({{{"姓名", "阿张"}}, {{"姓名", "老王"}, {"年", "2020"}, {"月", "01"}, {"日", "02"}}}, {});
    QCOMPARE(f.find<QToolButton>(QStringLiteral("SpeedButton8"))->text(), QStringLiteral("显示日期"));
    QVERIFY(f.edit(QStringLiteral("Edit25"))->text().isEmpty());
    QCOMPARE(f.column("outr", kYear), (QStringList{"", "2020"}));
}

void TestSenderPage::cellClickChoosesSenderAndShowsItsDate()
{
    startWithThree();
    // Row 1 becomes the chosen sender: Edit28 holds its name and the date edits show its stored
    // date.
    f.clickRow(QStringLiteral("DBGridEh1"), 1, 2);
    QCOMPARE(f.edit(QStringLiteral("Edit28"))->text(), QStringLiteral("小李"));
    // A stored date is shown as stored: it is what the templates print for this sender.
    QCOMPARE(f.edit(QStringLiteral("Edit25"))->text(), QStringLiteral("2021"));
    QCOMPARE(f.edit(QStringLiteral("Edit26"))->text(), QStringLiteral("03"));
    QCOMPARE(f.edit(QStringLiteral("Edit27"))->text(), QStringLiteral("04"));
    QCOMPARE(f.find<QToolButton>(QStringLiteral("SpeedButton8"))->text(), QStringLiteral("隐藏日期"));
    QCOMPARE(f.window->books().senders().currentRow(), 1);
    // A plain click chooses; it selects nothing for deletion, and drops an earlier selection.
    QVERIFY(f.grid(QStringLiteral("DBGridEh1"))->selectedBookRows().empty());
    f.clickRowNumber(QStringLiteral("DBGridEh1"), 0);
    QCOMPARE(f.grid(QStringLiteral("DBGridEh1"))->selectedBookRows(), std::vector<int>{0});
    f.clickRow(QStringLiteral("DBGridEh1"), 1);
    QVERIFY(f.grid(QStringLiteral("DBGridEh1"))->selectedBookRows().empty());

    // Choosing the undated row empties the date edits and flips the toggle to 显示日期.
    f.clickRow(QStringLiteral("DBGridEh1"), 2);
    QCOMPARE(f.edit(QStringLiteral("Edit28"))->text(), QStringLiteral("阿张"));
    QVERIFY(f.edit(QStringLiteral("Edit25"))->text().isEmpty());
    QCOMPARE(f.find<QToolButton>(QStringLiteral("SpeedButton8"))->text(), QStringLiteral("显示日期"));
    QCOMPARE(f.column("outr", kYear)[1], QStringLiteral("2021")); // clicking writes nothing
}

void TestSenderPage::dateToggleWritesCurrentRow()
{
    startWithThree();
    // Makes the undated row 2 current.
    f.clickRow(QStringLiteral("DBGridEh1"), 2);
    auto* toggle = f.find<QToolButton>(QStringLiteral("SpeedButton8"));
    // Read before the toggle, so the day it writes can be compared.
    const StoredDate now = today();
    // Showing the date writes today into the current row's three date columns.
    toggle->click();
    QCOMPARE(toggle->text(), QStringLiteral("隐藏日期"));
    QCOMPARE(f.edit(QStringLiteral("Edit27"))->text(), now.day);
    QCOMPARE(f.db->rowMaps("outr")[2].value(kYear), now.year);
    QCOMPARE(f.db->rowMaps("outr")[2].value(kDay), now.day);
    // Hiding it again empties all three date columns of row 2, keeps its name, and leaves row 1's
    // date alone.
    toggle->click();
    QCOMPARE(toggle->text(), QStringLiteral("显示日期"));
    QVERIFY(f.edit(QStringLiteral("Edit25"))->text().isEmpty());
    const auto row = f.db->rowMaps("outr")[2];
    QVERIFY(row.value(kYear).isEmpty() && row.value(kMonth).isEmpty() && row.value(kDay).isEmpty());
    QCOMPARE(row.value(kName), QStringLiteral("阿张"));
    QCOMPARE(f.db->rowMaps("outr")[1].value(kYear), QStringLiteral("2021"));
}

void TestSenderPage::dateToggleOnEmptyBookWritesNothing()
{
    // An empty book: the toggle still flips its text and fills the date edits, but has no row to
    // write to.
    f.start({}, {});
    auto* toggle = f.find<QToolButton>(QStringLiteral("SpeedButton8"));
    QCOMPARE(toggle->text(), QStringLiteral("显示日期"));
    toggle->click();
    QCOMPARE(toggle->text(), QStringLiteral("隐藏日期"));
    QCOMPARE(f.edit(QStringLiteral("Edit25"))->text(), today().year);
    toggle->click();
    QCOMPARE(toggle->text(), QStringLiteral("显示日期"));
    QCOMPARE(f.db->count("outr"), 0);
    QVERIFY(f.messages.shown().isEmpty());
}

void TestSenderPage::addChecks_data()
{
    QTest::addColumn<QString>("editName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("nothing typed") << "" << "" << false;
    // Unlike the recipient page, 备注 alone is accepted here.
    QTest::newRow("only 备注") << "Edit9" << "只有备注" << true;
    QTest::newRow("a blank is text") << "Edit1" << " " << true;
    QTest::newRow("quote and percent") << "Edit5" << "\"中山路\" 100%" << true;
}

void TestSenderPage::addChecks()
{
    QFETCH(QString, editName);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    startWithThree();
    if (!editName.isEmpty())
        f.type(editName, text);
    f.click(QStringLiteral("SpeedButton11"));
    // The early return also covers the row with no edit name.
    if (!accepted) {
        QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("寄件信息不能为空！")});
        // The refusal comes in a box captioned 提示.
        QCOMPARE(f.messages.shown()[0].caption, QStringLiteral("提示"));
        QCOMPARE(f.db->count("outr"), 3);
        return;
    }
    QVERIFY(f.messages.shown().isEmpty());
    QCOMPARE(f.db->count("outr"), 4);
    const auto stored = f.db->rowMaps("outr").last();
    // The stored column of each edit used in the data rows.
    const QHash<QString, QString> columnOf = {{"Edit1", "姓名"}, {"Edit5", "地址"}, {"Edit9", "备注"}};
    QCOMPARE(stored.value(columnOf.value(editName)), text);
    QCOMPARE(f.window->books().senders().currentRow(), 3);
    // The new sender is the chosen one: Edit28 holds what Edit1 held.
    QCOMPARE(f.edit(QStringLiteral("Edit28"))->text(), editName == QLatin1String("Edit1") ? text : QString());
    // Adding empties every entry edit, Edit1 to Edit9.
    for (int i = 1; i <= 9; ++i)
        QVERIFY(f.edit(QStringLiteral("Edit%1").arg(i))->text().isEmpty());
}

void TestSenderPage::addTakesDateEditsAsTheyStand()
{
    startWithThree();
    // Adding copies the date edits as they stand, so a row added after choosing the undated sender
    // gets no date.
    f.clickRow(QStringLiteral("DBGridEh1"), 2); // undated: date hidden
    f.type(QStringLiteral("Edit1"), QStringLiteral("无日期"));
    f.click(QStringLiteral("SpeedButton11"));
    QVERIFY(f.db->rowMaps("outr").last().value(kYear).isEmpty());
    QCOMPARE(f.edit(QStringLiteral("Edit28"))->text(), QStringLiteral("无日期"));
    // After choosing row 1, the next added row carries row 1's stored year, month and day.
    f.clickRow(QStringLiteral("DBGridEh1"), 1); // dated 2021-03-04: date shown
    f.type(QStringLiteral("Edit1"), QStringLiteral("有日期"));
    f.click(QStringLiteral("SpeedButton11"));
    const auto stored = f.db->rowMaps("outr").last();
    QCOMPARE(stored.value(kYear) + stored.value(kMonth) + stored.value(kDay), QStringLiteral("20210304"));
}

void TestSenderPage::changeWritesOnlyChangedEditsOfClickedRow()
{
    startWithThree();
    // Loading row 0 puts the page into change mode: 添加 is disabled and 修改 enabled.
    f.doubleClickRow(QStringLiteral("DBGridEh1"), 0);
    QCOMPARE(f.edit(QStringLiteral("Edit1"))->text(), QStringLiteral("老王"));
    QVERIFY(!f.find<QToolButton>(QStringLiteral("SpeedButton11"))->isEnabled());
    QVERIFY(f.find<QToolButton>(QStringLiteral("SpeedButton12"))->isEnabled());
    // The user changes one edit, then clicks another row: 修改 writes into the row clicked last.
    f.type(QStringLiteral("Edit2"), QStringLiteral("西湖区"));
    f.clickRow(QStringLiteral("DBGridEh1"), 1);
    // The write goes into row 1, which was clicked last. Only the edited column changes there:
    // 小李's name stays and so does its date.
    f.click(QStringLiteral("SpeedButton12"));
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("修改记录成功！")});
    QCOMPARE(f.column("outr", kName), (QStringList{"老王", "小李", "阿张"}));
    QCOMPARE(f.column("outr", QStringLiteral("城市")), (QStringList{"杭州", "杭州西湖区", "温州"}));
    QCOMPARE(f.db->rowMaps("outr")[1].value(kYear), QStringLiteral("2021")); // dates untouched
    // After the change the buttons return to adding, and the edits are emptied.
    QVERIFY(f.find<QToolButton>(QStringLiteral("SpeedButton11"))->isEnabled());
    QVERIFY(!f.find<QToolButton>(QStringLiteral("SpeedButton12"))->isEnabled());
    QVERIFY(f.edit(QStringLiteral("Edit1"))->text().isEmpty());
}

void TestSenderPage::changeOnEmptyBook()
{
    f.start({}, {});
    f.click(QStringLiteral("SpeedButton1"));
    // Sets up a change on an empty book; the click on 修改 then finds no row to write.
    f.trigger(QStringLiteral("N50"));
    f.type(QStringLiteral("Edit1"), QStringLiteral("没人"));
    f.click(QStringLiteral("SpeedButton12"));
    // The book stays empty, the page returns to adding, and the typed text is dropped.
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("当前修改记录为空！")});
    QCOMPARE(f.db->count("outr"), 0);
    QVERIFY(f.find<QToolButton>(QStringLiteral("SpeedButton11"))->isEnabled());
    QVERIFY(f.edit(QStringLiteral("Edit1"))->text().isEmpty());
}

void TestSenderPage::changeAfterPageSwitchWritesNothing()
{
    startWithThree();
    const auto before = f.db->rows("outr");
    f.doubleClickRow(QStringLiteral("DBGridEh1"), 0);
    // 寄件信息 empties the edits but keeps the changing state: the emptied edits are not the
    // user's changes, and 修改 must not write them over the stored row.
    f.click(QStringLiteral("SpeedButton1"));
    QVERIFY(f.find<QToolButton>(QStringLiteral("SpeedButton12"))->isEnabled());
    f.click(QStringLiteral("SpeedButton12"));
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("修改记录成功！")});
    QCOMPARE(f.db->rows("outr"), before);
}

void TestSenderPage::rightClickDoesNotChooseSender()
{
    startWithThree();
    BookGrid* grid = f.grid(QStringLiteral("DBGridEh1"));
    const QPoint at = grid->visualRect(grid->model()->index(1, 0)).center();
    // A right click and a middle click on row 1 leave the chosen sender at row 0.
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
    QTest::mouseClick(grid->viewport(), Qt::MiddleButton, {}, at);
    QCOMPARE(f.edit(QStringLiteral("Edit28"))->text(), QStringLiteral("老王"));
    // The sender that prints stays the chosen one, and the date goes into its row.
    QCOMPARE(f.window->books().senders().currentRow(), 0);
    // Row 0 carries today's date from start-up, so the toggle hides it and empties row 0's date.
    // Row 1 keeps its year and the undated row 2 stays empty.
    f.find<QToolButton>(QStringLiteral("SpeedButton8"))->click();
    QCOMPARE(f.column("outr", kYear), (QStringList{"", "2021", ""}));
    // A left click on row 1 does choose it.
    f.clickRow(QStringLiteral("DBGridEh1"), 1);
    QCOMPARE(f.edit(QStringLiteral("Edit28"))->text(), QStringLiteral("小李"));
    QCOMPARE(f.window->books().senders().currentRow(), 1);
}

void TestSenderPage::deleteRows_data()
{
    QTest::addColumn<QList<int>>("selectRows");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QStringList>("remaining");
    // The sender that prints afterwards: the row that followed the first deleted one (the
    // new last row when the last went), or the last clicked row when nothing was deleted.
    QTest::addColumn<QString>("printedSender");
    // With no selection only the hint is shown, so the Ok answer is never used and the clicked row
    // stays the printing one.
    QTest::newRow("no selection") << QList<int>{} << true << QStringList{"老王", "小李", "阿张"} << "老王";
    // Cancelling keeps every row, and the last clicked row, 阿张, prints.
    QTest::newRow("cancelled") << QList<int>{0, 2} << false << QStringList{"老王", "小李", "阿张"} << "阿张";
    QTest::newRow("two rows") << QList<int>{0, 2} << true << QStringList{"小李"} << "小李";
    QTest::newRow("the middle row") << QList<int>{1} << true << QStringList{"老王", "阿张"} << "阿张";
    QTest::newRow("the last row") << QList<int>{2} << true << QStringList{"老王", "小李"} << "小李";
}

void TestSenderPage::deleteRows()
{
    QFETCH(QList<int>, selectRows);
    QFETCH(bool, confirm);
    QFETCH(QStringList, remaining);
    QFETCH(QString, printedSender);
    startWithThree();
    for (int i = 0; i < selectRows.size(); ++i)
        f.clickRowNumber(QStringLiteral("DBGridEh1"), selectRows[i], i ? Qt::ControlModifier : Qt::NoModifier);
    // Sets the answer that the delete question receives.
    f.messages.answerNext(confirm ? MessageService::Answer::Ok : MessageService::Answer::Cancel);
    f.click(QStringLiteral("SpeedButton13"));
    // Exactly one box appears either way: the hint when nothing is selected, the question
    // otherwise.
    QCOMPARE(f.messages.shown().size(), 1);
    const auto shown = f.messages.shown()[0];
    QCOMPARE(shown.caption, QStringLiteral("提示"));
    if (selectRows.isEmpty()) {
        QCOMPARE(shown.text, QStringLiteral("请单击左边的序号选中一条记录或拖选一段记录，\r\n也可以用Ctrl及Shift来进行多选，然后再删除记录。"));
        QCOMPARE(shown.icon, MessageService::Icon::Information);
    } else {
        QCOMPARE(shown.text, QStringLiteral("确定要删除选中的记录？"));
        QCOMPARE(shown.icon, MessageService::Icon::Warning);
        QCOMPARE(shown.buttons, MessageService::Buttons::OkCancel);
    }
    QCOMPARE(f.column("outr", kName), remaining);
    // The database and the grid must agree after the deletion.
    QCOMPARE(f.listed(QStringLiteral("DBGridEh1"), 0), remaining);
    if (confirm)
        QVERIFY(f.grid(QStringLiteral("DBGridEh1"))->selectedBookRows().empty());
    // Edit28 keeps the sender chosen by a click, while the waybill takes the current row.
    QCOMPARE(f.edit(QStringLiteral("Edit28"))->text(), QStringLiteral("老王"));
    const PageLayout waybill = test::templateWindow(f, TemplateWindow::RecipientSingle)->pages().page(0);
    QString printedName;
    // Keeps the value of the last sender-side 姓名 field on the first waybill page.
    for (const FieldLayout& field : waybill.fields)
        if (field.side == Side::Sender && field.column == kName)
            printedName = field.value;
    QCOMPARE(printedName, printedSender);
}

void TestSenderPage::senderButtonChoosesFirstRowAgain()
{
    startWithThree();
    // Chooses row 2 before leaving the page.
    f.clickRow(QStringLiteral("DBGridEh1"), 2);
    f.click(QStringLiteral("SpeedButton2"));
    QCOMPARE(f.window->pageControl()->currentIndex(), 1);
    // Text typed into Edit1 while the recipient page is shown.
    f.type(QStringLiteral("Edit1"), QStringLiteral("草稿"));
    // Returning with SpeedButton1 chooses row 0 again, shows its date, and empties Edit1 before
    // putting the focus there.
    f.click(QStringLiteral("SpeedButton1"));
    QCOMPARE(f.window->pageControl()->currentIndex(), 0);
    QCOMPARE(f.window->books().senders().currentRow(), 0);
    QCOMPARE(f.edit(QStringLiteral("Edit25"))->text(), today().year); // the first row's date, refreshed at start-up
    QCOMPARE(f.find<QToolButton>(QStringLiteral("SpeedButton8"))->text(), QStringLiteral("隐藏日期"));
    QVERIFY(f.edit(QStringLiteral("Edit1"))->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), f.edit(QStringLiteral("Edit1")));
}

void TestSenderPage::everyEditGoesToItsOwnColumn_data()
{
    QTest::addColumn<bool>("change");
    QTest::newRow("添加") << false;
    QTest::newRow("修改") << true;
}

void TestSenderPage::everyEditGoesToItsOwnColumn()
{
    QFETCH(bool, change);
    startWithThree();
    // The stored columns of Edit1 to Edit9, in order.
    const QStringList columns{"姓名", "城市", "寄件单位", "邮编", "地址", "手机", "电话", "签名", "备注"};
    // The change case loads the last row, so rows.last() is the written row in both cases.
    if (change)
        f.doubleClickRow(QStringLiteral("DBGridEh1"), 2);
    for (int i = 0; i < columns.size(); ++i)
        f.retype(QStringLiteral("Edit%1").arg(i + 1), QStringLiteral("值%1").arg(i + 1)); // replaces what 修改记录 loaded
    f.click(change ? QStringLiteral("SpeedButton12") : QStringLiteral("SpeedButton11"));
    const auto rows = f.db->rowMaps("outr");
    // A change keeps three rows; an add makes a fourth.
    QCOMPARE(rows.size(), change ? 3 : 4);
    const auto& row = rows.last();
    for (int i = 0; i < columns.size(); ++i)
        QCOMPARE(row.value(columns[i]), QStringLiteral("值%1").arg(i + 1));
}

QTEST_MAIN(TestSenderPage)
#include "tst_senderpage.moc"
