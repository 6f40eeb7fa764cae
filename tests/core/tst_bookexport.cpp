// The export of a book: the page's listing and the command's statement give the same
// workbook byte for byte, whatever the texts hold; the names the export and the backup write.
#include "support/testdatabase.h"
#include "support/workbookreaders.h"

#include "books/bookexport.h"
#include "books/bookquery.h"
#include "books/database.h"
#include "books/databasebackup.h"
#include "books/fileerror.h"
#include "books/statements.h"

#include <QFile>
#include <QtTest>

using namespace kelvaro;

// Each slot builds its own test database in a fresh folder, so nothing carries over between slots;
// each _data slot supplies the rows that the slot of the same name, without the suffix, fetches.
class TestBookExport : public QObject {
    Q_OBJECT
private slots:
    void pageAndCommandWriteTheSameWorkbook_data();
    void pageAndCommandWriteTheSameWorkbook();
    void pageListingOfManyBlocks();
    void rowsThatCannotBeReadWriteNothing();
    void fileNames_data();
    void fileNames();
};

// An empty column makes the test below list every row with statements::selectAll. A column and a
// text make it run statements::search, here 姓名 searched for 张.
void TestBookExport::pageAndCommandWriteTheSameWorkbook_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::newRow("every row") << "" << "";
    QTest::newRow("a search") << "姓名" << "张";
}

void TestBookExport::pageAndCommandWriteTheSameWorkbook()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    test::TestDatabase db;
    // The three rows hold a postcode with leading zeros, a remark with a quote, a comma and a
    // newline, and a 5000-character address, so the byte comparison covers each of them.
    db.insert(QStringLiteral("inr"), {{{"姓名", "张三"}, {"手机", "13812345678"}, {"邮编", "000123"}},
                                      {{"姓名", "李四"}, {"备注", "引号\"逗号,换行\n"}},
                                      {{"姓名", "张五"}, {"地址", QString(5000, QChar(u'路'))}}});
    // Texts as another program may have stored them: malformed UTF-8 of every kind, a
    // character beyond the basic plane, NULL columns.
    for (const char* bytes : {"C3", "80", "EDA080", "F09F9880", "F4908080", "C0AF", "EFBFBE", "E4B8", "FF41", "E4B8AD41"})
        db.exec(QStringLiteral("INSERT INTO inr(姓名, 城市, 地址) VALUES ('张%1', CAST(x'%1' AS TEXT), NULL)")
                    .arg(QString::fromLatin1(bytes)));

    // One statement serves both exports, so any difference in the files comes from the writing and
    // not from the rows chosen.
    const Statement statement = column.isEmpty() ? statements::selectAll(BookTable::Recipients)
                                                 : statements::search(BookTable::Recipients, column, text);
    // Both exports read through this one read-only connection: exportBook through the query built
    // on it, exportStatement through the connection itself.
    DatabaseConnection connection(db.path(), QStringLiteral("export"), DatabaseConnection::Access::ReadOnly);
    BookQuery query(connection, BookTable::Recipients);
    query.reopen(statement);
    // With every row listed, 3 + 10 = 13 rows. The search for 张 finds 张三, 张五 and the ten 张-named
    // rows, which makes 12, so the bound holds in both cases.
    QVERIFY(query.rowCount() >= 12);
    const QString page = db.folder() + QStringLiteral("/page");
    const QString command = db.folder() + QStringLiteral("/command.xls");
    // The page's name has no extension and gets ".xls" added; command.xls already ends in it and
    // is written under that name, as the fileNames rows show.
    QCOMPARE(exportBook(query, page, db.path()).fileName, page + QStringLiteral(".xls"));
    QCOMPARE(exportStatement(connection, statement, command).fileName, command);

    QFile a(page + QStringLiteral(".xls"));
    QFile b(command);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray fromPage = a.readAll();
    // Both listings hold the 5000-character address, so a short file means something went wrong;
    // without this check, two empty files would also compare equal.
    QVERIFY(fromPage.size() > 10000);
    QVERIFY(fromPage == b.readAll());
}

// 6000 rows with every third in 杭州 give 2000 matches. The appended 温州 row is listed although it
// does not match, making 2001, and the deletion brings it back to 2000.
void TestBookExport::pageListingOfManyBlocks()
{
    // More rows than the export reads at once, a search listing scattered over them, a row
    // added that does not match and one deleted: the workbook holds the listing as it is.
    test::TestDatabase db;
    QList<QHash<QString, QString>> rows;
    for (int i = 1; i <= 6000; ++i)
        rows.append({{QStringLiteral("姓名"), QStringLiteral("收件人%1").arg(i)},
                     {QStringLiteral("城市"), i % 3 == 0 ? QStringLiteral("杭州") : QStringLiteral("宁波")}});
    db.insert(QStringLiteral("inr"), rows);
    DatabaseConnection connection(db.path(), QStringLiteral("export"));
    BookQuery query(connection, BookTable::Recipients);
    query.reopen(statements::search(BookTable::Recipients, QStringLiteral("城市"), QStringLiteral("杭州")));
    query.append({{QStringLiteral("姓名"), QStringLiteral("新来的")}, {QStringLiteral("城市"), QStringLiteral("温州")}});
    query.deleteRows({700});
    QStringList listed;
    for (int row = 0; row < query.rowCount(); ++row)
        listed << query.value(row, 0);
    QCOMPARE(listed.size(), 2000);
    QCOMPARE(listed.last(), QStringLiteral("新来的"));

    // The workbook must follow the query's current listing and not a new run of the search: the
    // appended row is in it and the deleted one is not.
    const QString target = exportBook(query, db.folder() + QStringLiteral("/listing"), db.path()).fileName;
    // A separate reader checks the file. Column 0 of each row below the titles is compared with
    // column 0 of the listing.
    const test::ReadWorkbook workbook = test::readWithFreeXL(target);
    QVERIFY2(workbook.error.isEmpty(), qPrintable(workbook.error));
    QStringList exported;
    for (const QStringList& row : workbook.rowsBelowTitles())
        exported << row.value(0);
    QCOMPARE(exported, listed);
}

void TestBookExport::rowsThatCannotBeReadWriteNothing()
{
    test::TestDatabase db;
    db.insert(QStringLiteral("inr"), {{{"姓名", "张三"}}, {{"姓名", "李四"}}});
    DatabaseConnection connection(db.path(), QStringLiteral("export"));
    BookQuery query(connection, BookTable::Recipients);
    // The query is opened while the table still exists; the export only reads its rows after the
    // table has been dropped.
    query.reopen(statements::selectAll(BookTable::Recipients));
    // The book goes away under the listing, as another program may take it.
    db.exec(QStringLiteral("DROP TABLE inr"));
    const QString chosen = db.folder() + QStringLiteral("/gone");
    QString reason;
    try {
        exportBook(query, chosen, db.path());
    } catch (const FileError& e) {
        reason = e.message();
    }
    // If exportBook throws nothing, reason stays empty and this check fails, so the test also
    // requires a FileError that names the table.
    QVERIFY2(reason.contains(QStringLiteral("inr")), qPrintable(reason));
    // A failed export leaves no workbook, not even part of one, under the name it would have used.
    QVERIFY(!QFile::exists(chosen + QStringLiteral(".xls")));
}

// ".xls" is added unless the name already ends in it, in any case; ".bak" is added the same way.
// ".xlsx" counts as neither ending, and ".xls" on its own counts as ending in ".xls".
void TestBookExport::fileNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("workbook");
    QTest::addColumn<QString>("backup");
    QTest::newRow("plain") << "收件人" << "收件人.xls" << "收件人.bak";
    QTest::newRow("own extension") << "a.xls" << "a.xls" << "a.xls.bak";
    QTest::newRow("other's extension") << "a.bak" << "a.bak.xls" << "a.bak";
    QTest::newRow("capitals") << "A.XLS" << "A.XLS" << "A.XLS.bak";
    QTest::newRow("mixed case") << "b.BaK" << "b.BaK.xls" << "b.BaK";
    QTest::newRow("a longer extension") << "c.xlsx" << "c.xlsx.xls" << "c.xlsx.bak";
    QTest::newRow("only the extension") << ".xls" << ".xls" << ".xls.bak";
}

void TestBookExport::fileNames()
{
    QFETCH(QString, chosen);
    QFETCH(QString, workbook);
    QFETCH(QString, backup);
    QCOMPARE(exportFileName(chosen), workbook);
    QCOMPARE(backupFileName(chosen), backup);
}

QTEST_GUILESS_MAIN(TestBookExport)
#include "tst_bookexport.moc"
