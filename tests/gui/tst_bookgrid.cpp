// A book grid over a book far bigger than the screen: row numbers, the current row,
// selections by Shift, Ctrl and drag across the blocks the book reads its rows in, deleting
// them, search and refresh; the widths a user sets; whole values and tooltips.
#include "pagefixture.h"

#include "app/pages/pagewidgets.h"
#include "books/bookquery.h"

#include <QFontInfo>
#include <QHelpEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>

using namespace kelvaro;

namespace {

const QString kGrid = QStringLiteral("DBGridEh2");
// More rows than the book reads rowids for at once, and many blocks of rows.
constexpr int kRows = 10000;
constexpr int kPostCodeColumn = 3;

QString nameOf(int row)
{
    return QStringLiteral("收件人%1").arg(row + 1, 5, 10, QLatin1Char('0'));
}

QList<QHash<QString, QString>> manyRecipients()
{
    QList<QHash<QString, QString>> rows;
    for (int r = 0; r < kRows; ++r)
        rows.append({{QStringLiteral("姓名"), nameOf(r)},
                     {QStringLiteral("邮编"), QStringLiteral("310%1").arg(r % 1000, 3, 10, QLatin1Char('0'))},
                     // Every 7th mobile number holds 77777, which no other can: what the search finds.
                     {QStringLiteral("手机"), r % 7 == 0 ? QStringLiteral("13877777%1").arg(r % 1000, 3, 10, QLatin1Char('0'))
                                                         : QStringLiteral("138000%1").arg(r, 5, 10, QLatin1Char('0'))},
                     {QStringLiteral("电话"), QStringLiteral("0571-8%1").arg(r, 7, 10, QLatin1Char('0'))},
                     {QStringLiteral("地址"), QStringLiteral("浙江省杭州市西湖区文三路%1号东部软件园3号楼501室（工作日送货，周末放门卫）").arg(r)}});
    return rows;
}

} // namespace

class TestBookGrid : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { f.stop(); }
    void rowNumbersAndCurrentRowAtTheEnd();
    void changeTheCurrentRowFarDown();
    void shiftSelectionAcrossBlocksIsDeleted();
    void dragAndCtrlSelectionAcrossABlockEdge();
    void searchAndRefreshAtSize();
    void widenedColumnKeepsEveryWidth();
    void defaultWidthsShowWholeValues_data();
    void defaultWidthsShowWholeValues();
    void cutTextShowsInFullAsTooltip();

private:
    BookGrid* grid() const { return f.grid(kGrid); }
    BookQuery& book() const { return f.window->books().recipients(); }
    void showRow(int row) const;
    QStringList storedNames() const { return f.column(QStringLiteral("inr"), QStringLiteral("姓名")); }

    test::ProgramFixture f;
    QList<QHash<QString, QString>> m_recipients;
};

void TestBookGrid::initTestCase()
{
    m_recipients = manyRecipients();
}

void TestBookGrid::init()
{
    f.start({{{"姓名", "寄件人"}}}, m_recipients);
}

void TestBookGrid::showRow(int row) const
{
    grid()->scrollTo(grid()->model()->index(row, 0), QAbstractItemView::PositionAtCenter);
    QCoreApplication::processEvents();
}

void TestBookGrid::rowNumbersAndCurrentRowAtTheEnd()
{
    BookGrid* g = grid();
    QCOMPARE(g->model()->rowCount(), kRows);
    // Scrolled to the end: the rows shown are the book's last rows under their own numbers.
    g->verticalScrollBar()->setValue(g->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const int lastShown = g->rowAt(g->viewport()->height() - 2);
    QCOMPARE(lastShown, kRows - 1);
    for (int row = g->rowAt(1); row <= lastShown; ++row) {
        QCOMPARE(g->model()->index(row, 0).data().toString(), nameOf(row));
        QCOMPARE(g->model()->headerData(row, Qt::Vertical).toString(), QString::number(row + 1));
    }
    f.clickRow(kGrid, kRows - 3);
    QCOMPARE(book().currentRow(), kRows - 3);
    QCOMPARE(book().value(QStringLiteral("姓名")), nameOf(kRows - 3));
    QCOMPARE(g->model()->headerData(kRows - 3, Qt::Vertical).toString(), QStringLiteral("\u25B6 %1").arg(kRows - 2));
    // The row indicator's column is wide enough for five digits and the marker.
    QVERIFY(g->verticalHeader()->width() >= g->verticalHeader()->sectionSizeHint(kRows - 3));
}

void TestBookGrid::changeTheCurrentRowFarDown()
{
    const int row = 9000; // past the rowids read when the book was opened
    showRow(row);
    f.doubleClickRow(kGrid, row);
    QCOMPARE(f.edit(QStringLiteral("Edit10"))->text(), nameOf(row));
    f.retype(QStringLiteral("Edit16"), QStringLiteral("010-66666666"));
    f.click(QStringLiteral("SpeedButton16"));
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("修改记录成功！")});
    const auto stored = f.db->rowMaps(QStringLiteral("inr"));
    QCOMPARE(stored[row].value(QStringLiteral("电话")), QStringLiteral("010-66666666"));
    QCOMPARE(stored[row - 1].value(QStringLiteral("电话")), m_recipients[row - 1].value(QStringLiteral("电话")));
    QCOMPARE(grid()->model()->index(row, 6).data().toString(), QStringLiteral("010-66666666"));
}

void TestBookGrid::shiftSelectionAcrossBlocksIsDeleted()
{
    // From row 5 down to row 9,500, scrolled there: over a hundred blocks of rows.
    showRow(5);
    f.clickRowNumber(kGrid, 5);
    showRow(9500);
    f.clickRowNumber(kGrid, 9500, Qt::ShiftModifier);
    const std::vector<int> selected = grid()->selectedBookRows();
    QCOMPARE(selected.size(), size_t(9500 - 5 + 1));
    QCOMPARE(selected.front(), 5);
    QCOMPARE(selected.back(), 9500);

    f.click(QStringLiteral("SpeedButton17"));
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("确定要删除选中的记录？")});
    QStringList expected;
    for (int r = 0; r < kRows; ++r)
        if (r < 5 || r > 9500)
            expected << nameOf(r);
    QCOMPARE(storedNames(), expected);
    QCOMPARE(f.listed(kGrid, 0), expected);
    QVERIFY(grid()->selectedBookRows().empty());
    // The cursor stands on the row that followed the first deleted one, numbered 6.
    QCOMPARE(book().currentRow(), 5);
    QCOMPARE(book().value(QStringLiteral("姓名")), nameOf(9501));
    QCOMPARE(grid()->model()->headerData(5, Qt::Vertical).toString(), QStringLiteral("\u25B6 6"));
}

void TestBookGrid::dragAndCtrlSelectionAcrossABlockEdge()
{
    // A drag over the row numbers from row 60 to row 68 crosses from one block into the next.
    const int from = BookQuery::kBlockRows - 4;
    const int to = BookQuery::kBlockRows + 4;
    showRow((from + to) / 2);
    QHeaderView* numbers = grid()->verticalHeader();
    const auto centre = [numbers](int row) {
        return QPoint(numbers->width() / 2, numbers->sectionViewportPosition(row) + numbers->sectionSize(row) / 2);
    };
    QVERIFY(numbers->sectionViewportPosition(from) >= 0 && numbers->sectionViewportPosition(to) < numbers->viewport()->height());
    QTest::mousePress(numbers->viewport(), Qt::LeftButton, {}, centre(from));
    for (int row = from + 1; row <= to; ++row)
        QTest::mouseMove(numbers->viewport(), centre(row));
    QTest::mouseRelease(numbers->viewport(), Qt::LeftButton, {}, centre(to));
    // And one more far down, with Ctrl.
    showRow(8800);
    f.clickRowNumber(kGrid, 8800, Qt::ControlModifier);
    std::vector<int> expected;
    for (int row = from; row <= to; ++row)
        expected.push_back(row);
    expected.push_back(8800);
    QCOMPARE(grid()->selectedBookRows(), expected);

    f.trigger(QStringLiteral("N53"));
    QStringList names;
    for (int r = 0; r < kRows; ++r)
        if (std::find(expected.begin(), expected.end(), r) == expected.end())
            names << nameOf(r);
    QCOMPARE(storedNames(), names);
    QCOMPARE(f.listed(kGrid, 0), names);
}

void TestBookGrid::searchAndRefreshAtSize()
{
    f.type(QStringLiteral("Edit21"), QStringLiteral("77777"));
    f.click(QStringLiteral("SpeedButton19"));
    QStringList matches;
    for (int r = 0; r < kRows; r += 7)
        matches << nameOf(r);
    QCOMPARE(f.listed(kGrid, 0), matches);
    grid()->verticalScrollBar()->setValue(grid()->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    QCOMPARE(grid()->rowAt(grid()->viewport()->height() - 2), int(matches.size()) - 1);
    // A search result is deleted from like the whole book.
    f.clickRowNumber(kGrid, int(matches.size()) - 1);
    f.trigger(QStringLiteral("N53"));
    QCOMPARE(f.db->count(QStringLiteral("inr")), kRows - 1);
    QVERIFY(!storedNames().contains(matches.last()));

    f.click(QStringLiteral("SpeedButton20"));
    QCOMPARE(book().rowCount(), kRows - 1);
    QCOMPARE(book().currentRow(), 0);
    QCOMPARE(f.listed(kGrid, 0), storedNames());
}

void TestBookGrid::widenedColumnKeepsEveryWidth()
{
    BookGrid* g = grid();
    QHeaderView* titles = g->horizontalHeader();
    QCOMPARE(g->horizontalScrollBar()->maximum(), 0);
    QList<int> before;
    for (int c = 0; c < titles->count(); ++c)
        before << titles->sectionSize(c);
    // Drag the right edge of 邮编's title 60 px to the right.
    const int edge = titles->sectionViewportPosition(kPostCodeColumn) + titles->sectionSize(kPostCodeColumn) - 1;
    const int y = titles->height() / 2;
    QTest::mousePress(titles->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    for (int dx = 10; dx <= 60; dx += 10)
        QTest::mouseMove(titles->viewport(), QPoint(edge + dx, y));
    QTest::mouseRelease(titles->viewport(), Qt::LeftButton, {}, QPoint(edge + 60, y));
    QCoreApplication::processEvents();

    QList<int> widened = before;
    widened[kPostCodeColumn] += 60;
    const auto widths = [titles] {
        QList<int> now;
        for (int c = 0; c < titles->count(); ++c)
            now << titles->sectionSize(c);
        return now;
    };
    QCOMPARE(widths(), widened);
    QTRY_VERIFY(g->horizontalScrollBar()->isVisible());
    QVERIFY(g->horizontalScrollBar()->maximum() >= 60 - 1);
    // They last: through a search, a refresh, the other pages and a column hidden and shown.
    f.type(QStringLiteral("Edit20"), QStringLiteral("收件人0001"));
    f.click(QStringLiteral("SpeedButton19"));
    f.click(QStringLiteral("SpeedButton20"));
    f.click(QStringLiteral("SpeedButton1"));
    f.click(QStringLiteral("SpeedButton2"));
    QCoreApplication::processEvents();
    QCOMPARE(widths(), widened);
    f.trigger(QStringLiteral("N164"));
    QVERIFY(g->isColumnHidden(1));
    f.trigger(QStringLiteral("N165"));
    QCOMPARE(widths(), widened);
}

void TestBookGrid::defaultWidthsShowWholeValues_data()
{
    QTest::addColumn<QString>("gridName");
    QTest::addColumn<int>("page");
    QTest::newRow("sender") << "DBGridEh1" << 0;
    QTest::newRow("recipient") << "DBGridEh2" << 1;
    QTest::newRow("import") << "DBGridEh3" << 2;
}

void TestBookGrid::defaultWidthsShowWholeValues()
{
    QFETCH(QString, gridName);
    QFETCH(int, page);
    const QHash<QString, QString> values = {{QStringLiteral("姓名"), QStringLiteral("王伟")},
                                            {QStringLiteral("邮编"), QStringLiteral("888888")},
                                            {QStringLiteral("手机"), QStringLiteral("18888888888")},
                                            {QStringLiteral("电话"), QStringLiteral("0571-88888888")}};
    f.stop();
    f.start({values}, {values}, {values});
    f.window->pageControl()->setCurrentIndex(page);
    BookGrid* g = f.grid(gridName);
    // 宋体 like the rest of the page, drawn in the face it is mapped to.
    QCOMPARE(g->font().family(), QStringLiteral("宋体"));
    QCOMPARE(g->font().pixelSize(), 14);
    QCOMPARE(QFontInfo(g->font()).family(), QFontInfo(pagewidgets::songFont(14)).family());
    QVERIFY(QFontInfo(g->font()).family() != QFontInfo(QFont(QStringLiteral("no such face"))).family());
    QCOMPARE(g->horizontalScrollBar()->maximum(), 0); // and all columns still fit the grid
    const auto* model = g->bookModel();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString column = model->bookColumns()[c].name;
        if (!values.contains(column))
            continue;
        const QModelIndex index = model->index(0, c);
        QCOMPARE(index.data().toString(), values.value(column));
        // What the cell's delegate needs for the whole text, and the one-pixel grid line.
        QVERIFY2(g->sizeHintForIndex(index).width() <= g->columnWidth(c) - 1,
                 qPrintable(QStringLiteral("%1: %2 needs %3, has %4")
                                .arg(column, values.value(column))
                                .arg(g->sizeHintForIndex(index).width())
                                .arg(g->columnWidth(c))));
        // And as painted: the text, within the cell's margins, is not cut short.
        const QFontMetrics metrics(g->font());
        const int margin = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
        const QRect cell = g->visualRect(index);
        QCOMPARE(metrics.elidedText(values.value(column), Qt::ElideRight, cell.width() - 2 * margin), values.value(column));
    }
}

void TestBookGrid::cutTextShowsInFullAsTooltip()
{
    BookGrid* g = grid();
    const auto tooltipAt = [g](int row, int column) {
        QToolTip::hideText();
        const QPoint at = g->visualRect(g->model()->index(row, column)).center();
        QHelpEvent help(QEvent::ToolTip, at, g->viewport()->mapToGlobal(at));
        QApplication::sendEvent(g->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The address is longer than its column: its whole text.
    const QString address = m_recipients[2].value(QStringLiteral("地址"));
    QVERIFY(g->sizeHintForIndex(g->model()->index(2, 4)).width() > g->columnWidth(4));
    QCOMPARE(tooltipAt(2, 4), address);
    // A name cut short, too; a post code that fits shows the grid's own hint.
    QCOMPARE(tooltipAt(2, 0), nameOf(2));
    QCOMPARE(tooltipAt(2, kPostCodeColumn), QStringLiteral("双击修改记录！"));
    QToolTip::hideText();
}

QTEST_MAIN(TestBookGrid)
#include "tst_bookgrid.moc"
