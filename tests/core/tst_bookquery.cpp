// Book queries: a static snapshot with a cursor, writing through to data.mdb.
#include "support/testdatabase.h"

#include "books/bookquery.h"
#include "books/database.h"
#include "books/statements.h"

#include <QSignalSpy>
#include <QtTest>

using namespace kelvaro;

namespace {
const QString kName = QStringLiteral("姓名");
const QString kCity = QStringLiteral("城市");
}

class TestBookQuery : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void reopenPutsCursorOnFirstRow();
    void emptyResultHasNoCurrentRow();
    void nextWalksToEndOfData();
    void columnsInTableOrder();
    void appendWritesAndBecomesCurrent();
    void updateWritesOnlyGivenColumns();
    void deleteRowsRemovesExactlyThose();
    void cursorAfterDelete_data();
    void cursorAfterDelete();
    void snapshotIsStatic();
    void twoConnectionsAtOnce();
    void failedReopenLeavesQueryClosed();
    void writeOnClosedQueryFails();
    void updateOfRowDeletedElsewhereFails();

private:
    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<DatabaseConnection> m_connection;
};

void TestBookQuery::init()
{
    m_db = std::make_unique<test::TestDatabase>();
    QVERIFY(m_db->isValid());
    m_db->insert(QStringLiteral("inr"), {{{"姓名", "甲"}, {"城市", "北京"}},
                                         {{"姓名", "乙"}, {"城市", "上海"}},
                                         {{"姓名", "丙"}, {"城市", "广州"}},
                                         {{"姓名", "丁"}, {"城市", "深圳"}}});
    m_connection = std::make_unique<DatabaseConnection>(m_db->path(), QStringLiteral("query-test"));
}

void TestBookQuery::cleanup()
{
    m_connection.reset();
    m_db.reset();
}

void TestBookQuery::reopenPutsCursorOnFirstRow()
{
    BookQuery query(*m_connection, BookTable::Recipients);
    query.reopen(statements::selectAll(BookTable::Recipients));
    QCOMPARE(query.rowCount(), 4);
    query.setCurrentRow(2);
    QCOMPARE(query.value(kName), QStringLiteral("丙"));
    query.reopen(statements::search(BookTable::Recipients, kCity, QStringLiteral("海")));
    QCOMPARE(query.currentRow(), 0);
    QCOMPARE(query.value(kName), QStringLiteral("乙"));
    QVERIFY(!query.eof());
}

void TestBookQuery::emptyResultHasNoCurrentRow()
{
    BookQuery query(*m_connection, BookTable::Recipients);
    query.reopen(statements::search(BookTable::Recipients, kName, QStringLiteral("无此人")));
    QVERIFY(query.isOpen());
    QCOMPARE(query.rowCount(), 0);
    QCOMPARE(query.currentRow(), -1);
    QVERIFY(query.eof());
    QCOMPARE(query.value(kName), QString());
}

void TestBookQuery::nextWalksToEndOfData()
{
    BookQuery query(*m_connection, BookTable::Recipients);
    query.reopen(statements::selectAll(BookTable::Recipients));
    QStringList seen;
    for (query.first(); !query.eof(); query.next())
        seen << query.value(kName);
    QCOMPARE(seen, (QStringList{"甲", "乙", "丙", "丁"}));
}

void TestBookQuery::columnsInTableOrder()
{
    BookQuery recipients(*m_connection, BookTable::Recipients);
    recipients.reopen(statements::selectAll(BookTable::Recipients));
    QCOMPARE(recipients.columns(),
             (QStringList{"姓名", "城市", "收件单位", "邮编", "地址", "手机", "电话", "内件品名", "数量", "运单号", "备注"}));
    BookQuery senders(*m_connection, BookTable::Senders);
    senders.reopen(statements::selectAll(BookTable::Senders));
    QCOMPARE(senders.columns(),
             (QStringList{"姓名", "城市", "寄件单位", "邮编", "地址", "手机", "电话", "签名", "备注", "年", "月", "日"}));
}

void TestBookQuery::appendWritesAndBecomesCurrent()
{
    BookQuery query(*m_connection, BookTable::Recipients);
    query.reopen(statements::search(BookTable::Recipients, kCity, QStringLiteral("北京")));
    QSignalSpy appended(&query, &BookQuery::appended);
    query.append({{kName, QStringLiteral("戊 \"引号\" 100%")}, {kCity, QString()}});
    QCOMPARE(appended.count(), 1);
    // The new row joins the listed rows whether or not it matches the search.
    QCOMPARE(query.rowCount(), 2);
    QCOMPARE(query.currentRow(), 1);
    QCOMPARE(query.value(kName), QStringLiteral("戊 \"引号\" 100%"));

    const auto stored = m_db->rowMaps(QStringLiteral("inr"));
    QCOMPARE(stored.size(), 5);
    QCOMPARE(stored.last().value(kName), QStringLiteral("戊 \"引号\" 100%"));
    // An empty edit stores an empty text that a search still finds.
    QVERIFY(!stored.last().value(kCity).isNull());
    QCOMPARE(stored.last().value(kCity), QString(""));
}

void TestBookQuery::updateWritesOnlyGivenColumns()
{
    BookQuery query(*m_connection, BookTable::Recipients);
    query.reopen(statements::selectAll(BookTable::Recipients));
    query.setCurrentRow(1);
    query.updateCurrent({{kCity, QStringLiteral("杭州")}});
    const auto stored = m_db->rowMaps(QStringLiteral("inr"));
    QCOMPARE(stored[1].value(kName), QStringLiteral("乙"));
    QCOMPARE(stored[1].value(kCity), QStringLiteral("杭州"));
    QCOMPARE(stored[0].value(kCity), QStringLiteral("北京"));
    QCOMPARE(query.value(kCity), QStringLiteral("杭州"));
}

void TestBookQuery::deleteRowsRemovesExactlyThose()
{
    BookQuery query(*m_connection, BookTable::Recipients);
    query.reopen(statements::selectAll(BookTable::Recipients));
    query.deleteRows({3, 1});
    QCOMPARE(query.rowCount(), 2);
    QStringList names;
    for (const auto& row : m_db->rowMaps(QStringLiteral("inr")))
        names << row.value(kName);
    QCOMPARE(names, (QStringList{"甲", "丙"}));
    QCOMPARE(query.value(0, 0), QStringLiteral("甲"));
    QCOMPARE(query.value(1, 0), QStringLiteral("丙"));
}

void TestBookQuery::cursorAfterDelete_data()
{
    // The book 甲 乙 丙 丁; the cursor goes to the row that followed the first deleted one, or
    // to the new last row, wherever it stood before.
    QTest::addColumn<int>("before");
    QTest::addColumn<std::vector<int>>("deleted");
    QTest::addColumn<QString>("after"); // the current row's name, empty for none
    QTest::newRow("one in the middle") << 0 << std::vector<int>{1} << "丙";
    QTest::newRow("the current one") << 2 << std::vector<int>{2} << "丁";
    QTest::newRow("the first") << 3 << std::vector<int>{0} << "乙";
    QTest::newRow("the last") << 0 << std::vector<int>{3} << "丙";
    QTest::newRow("two apart") << 3 << std::vector<int>{3, 1} << "丙";
    QTest::newRow("the last two") << 0 << std::vector<int>{2, 3} << "乙";
    QTest::newRow("all") << 1 << std::vector<int>{0, 1, 2, 3} << "";
}

void TestBookQuery::cursorAfterDelete()
{
    QFETCH(int, before);
    QFETCH(std::vector<int>, deleted);
    QFETCH(QString, after);
    BookQuery query(*m_connection, BookTable::Recipients);
    query.reopen(statements::selectAll(BookTable::Recipients));
    query.setCurrentRow(before);
    query.deleteRows(deleted);
    QCOMPARE(query.value(kName), after);
    QCOMPARE(query.eof(), after.isEmpty());
}

void TestBookQuery::snapshotIsStatic()
{
    BookQuery query(*m_connection, BookTable::Recipients);
    query.reopen(statements::selectAll(BookTable::Recipients));
    m_db->exec(QStringLiteral("DELETE FROM inr"));
    QCOMPARE(query.rowCount(), 4);
    query.reopen(statements::selectAll(BookTable::Recipients));
    QCOMPARE(query.rowCount(), 0);
}

void TestBookQuery::twoConnectionsAtOnce()
{
    DatabaseConnection second(m_db->path(), QStringLiteral("batch-window"));
    BookQuery mainQuery(*m_connection, BookTable::Recipients);
    BookQuery batchQuery(second, BookTable::Recipients);
    mainQuery.reopen(statements::selectAll(BookTable::Recipients));
    mainQuery.append({{kName, QStringLiteral("新")}});
    batchQuery.reopen(statements::selectAll(BookTable::Recipients));
    QCOMPARE(batchQuery.rowCount(), 5);
    batchQuery.setCurrentRow(0);
    batchQuery.updateCurrent({{kName, QStringLiteral("改")}});
    mainQuery.reopen(statements::selectAll(BookTable::Recipients));
    QCOMPARE(mainQuery.value(kName), QStringLiteral("改"));
}

void TestBookQuery::failedReopenLeavesQueryClosed()
{
    BookQuery query(*m_connection, BookTable::Recipients);
    query.reopen(statements::selectAll(BookTable::Recipients));
    QString message;
    try {
        query.reopen({QStringLiteral("SELECT rowid, * FROM no_such_table"), {}});
    } catch (const DatabaseError& e) {
        message = e.message();
    }
    QVERIFY2(message.contains(QStringLiteral("no_such_table")), qPrintable(message));
    QVERIFY(!query.isOpen());
    QCOMPARE(query.rowCount(), 0);
    QVERIFY(query.eof());
}

void TestBookQuery::writeOnClosedQueryFails()
{
    BookQuery query(*m_connection, BookTable::Recipients);
    QVERIFY_THROWS_EXCEPTION(DatabaseError, query.append({{kName, QStringLiteral("x")}}));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, query.updateCurrent({{kName, QStringLiteral("x")}}));
    QCOMPARE(m_db->count(QStringLiteral("inr")), 4);
}

void TestBookQuery::updateOfRowDeletedElsewhereFails()
{
    BookQuery query(*m_connection, BookTable::Recipients);
    query.reopen(statements::selectAll(BookTable::Recipients));
    query.setCurrentRow(1);
    m_db->exec(QStringLiteral("DELETE FROM inr WHERE \"姓名\" = '乙'"));
    // Nothing was written, so 修改 must not report success nor show the change.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, query.updateCurrent({{kCity, QStringLiteral("杭州")}}));
    QCOMPARE(query.value(kCity), QStringLiteral("上海"));
    QCOMPARE(m_db->count(QStringLiteral("inr")), 3);
}

QTEST_GUILESS_MAIN(TestBookQuery)
#include "tst_bookquery.moc"
