// Book queries: a fixed listing with a cursor, rows read lazily in blocks, writing through to data.mdb.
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
    void listingIsFixedUntilReopened();
    void bookOfManyBlocks_data();
    void bookOfManyBlocks();
    void deleteAcrossBlocks();
    void appendBeforeTheRowidsAreRead();
    void rowsDeletedElsewhereBeforeTheyAreRead();
    void extraColumnsAreListed();
    void rowidsAtTheEndsOfTheirRange();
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

void TestBookQuery::listingIsFixedUntilReopened()
{
    BookQuery query(*m_connection, BookTable::Recipients);
    query.reopen(statements::selectAll(BookTable::Recipients));
    QCOMPARE(query.value(0, 0), QStringLiteral("甲"));
    m_db->exec(QStringLiteral("DELETE FROM inr"));
    m_db->insert(QStringLiteral("inr"), {{{"姓名", "戊"}}});
    // As a static cursor: the rows the listing had, no more; the reopen lists what is there.
    QCOMPARE(query.rowCount(), 4);
    query.reopen(statements::selectAll(BookTable::Recipients));
    QCOMPARE(query.rowCount(), 1);
    QCOMPARE(query.value(kName), QStringLiteral("戊"));
}

namespace {

// A book of `rows` rows named 行1 … 行N, with every 7th one in 上海.
void fillNumbered(test::TestDatabase& db, int rows)
{
    db.exec(QStringLiteral("DELETE FROM inr"));
    QList<QHash<QString, QString>> all;
    for (int i = 1; i <= rows; ++i)
        all.append({{QStringLiteral("姓名"), QStringLiteral("行%1").arg(i)},
                    {QStringLiteral("城市"), i % 7 == 0 ? QStringLiteral("上海") : QStringLiteral("北京")}});
    db.insert(QStringLiteral("inr"), all);
}

QStringList names(const BookQuery& query)
{
    QStringList listed;
    for (int row = 0; row < query.rowCount(); ++row)
        listed << query.value(row, 0);
    return listed;
}

QStringList storedNames(const test::TestDatabase& db)
{
    QStringList stored;
    for (const auto& row : db.rowMaps(QStringLiteral("inr")))
        stored << row.value(QStringLiteral("姓名"));
    return stored;
}

} // namespace

void TestBookQuery::bookOfManyBlocks_data()
{
    QTest::addColumn<bool>("search");
    QTest::newRow("every row") << false;
    // Every 7th row: blocks of the listing are scattered over the table.
    QTest::newRow("a search") << true;
}

void TestBookQuery::bookOfManyBlocks()
{
    QFETCH(bool, search);
    constexpr int kRows = 20000;
    fillNumbered(*m_db, kRows);
    BookQuery query(*m_connection, BookTable::Recipients);
    query.reopen(search ? statements::search(BookTable::Recipients, kCity, QStringLiteral("上海"))
                        : statements::selectAll(BookTable::Recipients));
    const int step = search ? 7 : 1;
    QCOMPARE(query.rowCount(), kRows / step);
    // Read from the end first, then here and there: every row is the one at its place.
    for (int row : {query.rowCount() - 1, 0, BookQuery::kBlockRows - 1, BookQuery::kBlockRows, query.rowCount() / 2})
        QCOMPARE(query.value(row, 0), QStringLiteral("行%1").arg((row + 1) * step));
    QStringList walked;
    query.forEachRow([&walked](int, const QStringView* cells) { walked << cells[0].toString(); });
    QCOMPARE(walked, names(query));
    for (int i = 0; i < walked.size(); ++i)
        QCOMPARE(walked[i], QStringLiteral("行%1").arg((i + 1) * step));
    // Having read every row, the query still holds only its rowids and a few blocks.
    const size_t rowBytes = 2 * 16 + 64; // two short names, the offsets and the string's own cost
    const size_t bound = static_cast<size_t>(query.rowCount()) * sizeof(qint64)
        + static_cast<size_t>(BookQuery::kBlocksKept * BookQuery::kBlockRows) * (rowBytes + 11 * sizeof(quint32));
    QVERIFY2(query.heldBytes() <= bound, qPrintable(QStringLiteral("%1 > %2").arg(query.heldBytes()).arg(bound)));
    QVERIFY(query.readError().isEmpty());
}

void TestBookQuery::deleteAcrossBlocks()
{
    constexpr int kRows = 1000;
    fillNumbered(*m_db, kRows);
    BookQuery query(*m_connection, BookTable::Recipients);
    query.reopen(statements::selectAll(BookTable::Recipients));
    query.setCurrentRow(5);
    QCOMPARE(query.value(kName), QStringLiteral("行6"));
    // A dragged run over several blocks, single rows around it, and the last row.
    std::vector<int> deleted = {3, 999};
    for (int row = 60; row < 400; ++row)
        deleted.push_back(row);
    deleted.push_back(402);
    query.deleteRows(deleted);
    QStringList expected;
    for (int i = 1; i <= kRows; ++i)
        if (std::find(deleted.begin(), deleted.end(), i - 1) == deleted.end())
            expected << QStringLiteral("行%1").arg(i);
    QCOMPARE(storedNames(*m_db), expected);
    QCOMPARE(names(query), expected);
    // The cursor on the row after the first deleted one.
    QCOMPARE(query.value(kName), QStringLiteral("行5"));
}

void TestBookQuery::appendBeforeTheRowidsAreRead()
{
    constexpr int kRows = 20000; // more rowids than are read at once
    fillNumbered(*m_db, kRows);
    BookQuery query(*m_connection, BookTable::Recipients);
    query.reopen(statements::selectAll(BookTable::Recipients));
    QCOMPARE(query.value(0, 0), QStringLiteral("行1"));
    query.append({{kName, QStringLiteral("新来的")}});
    QCOMPARE(query.rowCount(), kRows + 1);
    QCOMPARE(query.currentRow(), kRows);
    QCOMPARE(query.value(kName), QStringLiteral("新来的"));
    // Reading the rows between does not list the new one twice.
    QCOMPARE(query.value(kRows - 1, 0), QStringLiteral("行%1").arg(kRows));
    QCOMPARE(query.value(kRows, 0), QStringLiteral("新来的"));
    QCOMPARE(names(query).count(QStringLiteral("新来的")), 1);
    query.deleteRows({kRows - 1, kRows});
    QCOMPARE(m_db->count(QStringLiteral("inr")), kRows - 1);
    QCOMPARE(query.rowCount(), kRows - 1);
    QCOMPARE(query.value(kRows - 2, 0), QStringLiteral("行%1").arg(kRows - 1));
}

void TestBookQuery::rowsDeletedElsewhereBeforeTheyAreRead()
{
    // More rows than the reopen fixes at once: row 10 is fixed by then, row 9500 is not.
    constexpr int kRows = 10000;
    fillNumbered(*m_db, kRows);
    BookQuery query(*m_connection, BookTable::Recipients);
    query.reopen(statements::selectAll(BookTable::Recipients));
    m_db->exec(QStringLiteral("DELETE FROM inr WHERE \"姓名\" IN ('行10', '行9500')"));
    // The listing keeps its size: a fixed row deleted elsewhere keeps its place and reads as
    // empty; one not yet fixed leaves the rows after it to move up, and the place left over
    // at the end reads as empty.
    QCOMPARE(query.rowCount(), kRows);
    const QStringList listed = names(query);
    QStringList expected = storedNames(*m_db);
    expected.insert(9, QString());
    expected.append(QString());
    QCOMPARE(listed, expected);
    // Deleting the empty places deletes nothing else.
    query.deleteRows({9, kRows - 1});
    QCOMPARE(m_db->count(QStringLiteral("inr")), kRows - 2);
    QCOMPARE(query.rowCount(), kRows - 2);
    QVERIFY(query.readError().isEmpty());
}

void TestBookQuery::rowidsAtTheEndsOfTheirRange()
{
    // Rowids another program may have given: the lowest and highest SQLite allows, after
    // which SQLite hands out rowids at random for new rows.
    m_db->exec(QStringLiteral("DELETE FROM inr"));
    m_db->exec(QStringLiteral("INSERT INTO inr(rowid, \"姓名\") VALUES (-9223372036854775808, '最小'), (-1, '负一'), "
                              "(0, '零'), (9223372036854775807, '最大')"));
    BookQuery query(*m_connection, BookTable::Recipients);
    query.reopen(statements::selectAll(BookTable::Recipients));
    QCOMPARE(names(query), (QStringList{"最小", "负一", "零", "最大"}));
    query.append({{kName, QStringLiteral("新")}});
    QCOMPARE(names(query), (QStringList{"最小", "负一", "零", "最大", "新"}));
    query.setCurrentRow(0);
    query.updateCurrent({{kCity, QStringLiteral("北京")}});
    query.deleteRows({3, 4});
    QCOMPARE(names(query), (QStringList{"最小", "负一", "零"}));
    QCOMPARE(storedNames(*m_db), (QStringList{"最小", "负一", "零"}));
    QCOMPARE(m_db->rowMaps(QStringLiteral("inr")).first().value(kCity), QStringLiteral("北京"));
}

void TestBookQuery::extraColumnsAreListed()
{
    m_db->exec(QStringLiteral("ALTER TABLE inr ADD COLUMN \"备用\" TEXT"));
    m_db->exec(QStringLiteral("UPDATE inr SET \"备用\" = 'x' || \"姓名\""));
    DatabaseConnection connection(m_db->path(), QStringLiteral("extra-column"));
    BookQuery query(connection, BookTable::Recipients);
    query.reopen(statements::selectAll(BookTable::Recipients));
    QCOMPARE(query.columns().last(), QStringLiteral("备用"));
    QCOMPARE(query.rowValues(1).value(QStringLiteral("备用")), QStringLiteral("x乙"));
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
    // A statement the engine refuses, and a table gone from the file.
    for (const Statement& statement : {Statement{BookTable::Recipients, QStringLiteral("no_such_column = ?"), {"x"}},
                                       statements::selectAll(BookTable::Recipients)}) {
        query.reopen(statements::selectAll(BookTable::Recipients));
        QVERIFY(query.rowCount() > 0);
        if (statement.listsEveryRow())
            m_db->exec(QStringLiteral("DROP TABLE inr"));
        QString message;
        try {
            query.reopen(statement);
        } catch (const DatabaseError& e) {
            message = e.message();
        }
        QVERIFY2(message.contains(statement.listsEveryRow() ? QStringLiteral("inr") : QStringLiteral("no_such_column")),
                 qPrintable(message));
        QVERIFY(!query.isOpen());
        QCOMPARE(query.rowCount(), 0);
        QVERIFY(query.eof());
    }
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
    // The row is gone: it reads as empty, never as the change that was not written.
    QCOMPARE(query.value(kCity), QString());
    QCOMPARE(query.value(1, 0), QString());
    QCOMPARE(query.value(2, 0), QStringLiteral("丙"));
    QCOMPARE(m_db->count(QStringLiteral("inr")), 3);
}

QTEST_GUILESS_MAIN(TestBookQuery)
#include "tst_bookquery.moc"
