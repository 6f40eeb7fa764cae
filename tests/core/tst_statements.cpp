// The book statements against a real data.mdb: search texts are data, never SQL.
#include "support/testdatabase.h"

#include "books/bookquery.h"
#include "books/database.h"
#include "books/statements.h"

#include <QtTest>

using namespace kelvaro;

// All slots share one database, filled once in initTestCase.
class TestStatements : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void search_data();
    void search();
    void searchInEveryColumnOfEveryBook();
    void unknownColumnIsRefused();

private:
    QStringList searchNames(const QString& column, const QString& text);

    test::TestDatabase m_db;
    // Made after the rows are inserted, so every query sees all of them.
    std::unique_ptr<DatabaseConnection> m_connection;
};

void TestStatements::initTestCase()
{
    QVERIFY(m_db.isValid());
    // Nine recipients chosen to test escaping: a double quote, a single quote, a literal % and _,
    // an empty name, and one with no name at all.
    m_db.insert(QStringLiteral("inr"), {
        {{"姓名", "张三"}, {"手机", "13812345678"}},
        {{"姓名", "李四"}, {"手机", "13987654321"}},
        {{"姓名", "王\"五"}, {"手机", "13700000000"}},
        {{"姓名", "100%纯棉"}, {"手机", "0"}},
        {{"姓名", "a_b"}},
        {{"姓名", "axb"}},
        {{"姓名", "it's"}},
        {{"姓名", ""}, {"手机", "15000000000"}},
        {{"手机", "15100000000"}}, // 姓名 is NULL
    });
    m_connection = std::make_unique<DatabaseConnection>(m_db.path(), QStringLiteral("statements"));
}

QStringList TestStatements::searchNames(const QString& column, const QString& text)
{
    BookQuery query(*m_connection, BookTable::Recipients);
    // The statement is built from the column and the text, and then opened on the recipients'
    // query.
    query.reopen(statements::search(BookTable::Recipients, column, text));
    QStringList names;
    for (int row = 0; row < query.rowCount(); ++row)
        names << query.value(row, query.columnIndex(QStringLiteral("姓名")));
    return names;
}

void TestStatements::search_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");

    // Eight of the nine rows: the row whose 姓名 is NULL never matches.
    const QStringList allNonNull = {"张三", "李四", "王\"五", "100%纯棉", "a_b", "axb", "it's", ""};
    QTest::newRow("chinese substring") << "姓名" << "三" << QStringList{"张三"};
    QTest::newRow("double quote is a character") << "姓名" << "\"" << QStringList{"王\"五"};
    QTest::newRow("text around a double quote") << "姓名" << "王\"五" << QStringList{"王\"五"};
    QTest::newRow("single quote is a character") << "姓名" << "'" << QStringList{"it's"};
    // % and _ in the text act as wildcards, so 0%棉 matches 100%纯棉 through the run of characters
    // between them.
    QTest::newRow("percent matches any run") << "姓名" << "0%棉" << QStringList{"100%纯棉"};
    QTest::newRow("percent alone matches all non-null") << "姓名" << "%" << allNonNull;
    // a_b also matches axb, because _ stands for any one character.
    QTest::newRow("underscore matches one character") << "姓名" << "a_b" << QStringList{"a_b", "axb"};
    // An empty text matches every non-null row, just as % does.
    QTest::newRow("empty text lists every non-null") << "姓名" << "" << allNonNull;
    QTest::newRow("three digits anywhere in 手机") << "手机" << "876" << QStringList{"李四"};
    QTest::newRow("no match") << "姓名" << "赵" << QStringList{};
    // A quote followed by SQL matches nothing, rather than widening the search to every row.
    QTest::newRow("sql text stays text") << "姓名" << "\" or 1=1 --" << QStringList{};
}

void TestStatements::search()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(searchNames(column, text), expected);
}

void TestStatements::searchInEveryColumnOfEveryBook()
{
    for (BookTable table : {BookTable::Senders, BookTable::Recipients, BookTable::Imports}) {
        for (const QString& column : bookColumns(table)) {
            BookQuery query(*m_connection, table);
            // A double quote together with both wildcards must still give a query that opens, in
            // every column of every book.
            query.reopen(statements::search(table, column, QStringLiteral("\"%_")));
            QVERIFY(query.isOpen());
        }
    }
}

void TestStatements::unknownColumnIsRefused()
{
    // A column name that carries SQL, or one that Recipients lacks, throws std::invalid_argument.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             statements::search(BookTable::Recipients, QStringLiteral("姓名\" or 1=1"), {}));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             statements::search(BookTable::Recipients, QStringLiteral("签名"), {}));
}

QTEST_GUILESS_MAIN(TestStatements)
#include "tst_statements.moc"
