// The command line on a temporary data.mdb, run as a user would run it.
#include "support/testdatabase.h"

#include <QProcess>
#include <QtTest>

class TestCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listPrintsHeaderAndRows();
    void searchWithQuotesAndWildcards_data();
    void searchWithQuotesAndWildcards();
    void emptyBookPrintsHeaderOnly();
    void missingDatabaseFails();
    void listLeavesTheFileAsItWas();
    void badUsage_data();
    void badUsage();

private:
    struct Result {
        int code;
        QString out;
        QString err;
    };
    Result run(const QStringList& arguments, const QString& folder);

    kelvaro::test::TestDatabase m_db;
};

TestCli::Result TestCli::run(const QStringList& arguments, const QString& folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(qEnvironmentVariable("KELVARO_EXECUTABLE"), arguments);
    if (!process.waitForFinished(60000))
        return {-1, {}, QStringLiteral("timed out")};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

void TestCli::listLeavesTheFileAsItWas()
{
    // A database in WAL mode, as another tool may leave it: listing only reads, so the
    // file keeps its journal mode (the program itself switches to DELETE when it edits).
    kelvaro::test::TestDatabase db;
    db.insert(QStringLiteral("inr"), {{{"姓名", "只读者"}}});
    const auto journalMode = [&db](const QString& set) {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {db.path(), QStringLiteral("PRAGMA journal_mode%1;").arg(set)});
        return sqlite.waitForFinished(10000) ? QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed() : QString();
    };
    QCOMPARE(journalMode(QStringLiteral("=WAL")), QStringLiteral("wal"));
    const Result r = run({"list", "inr"}, db.folder());
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.contains(QStringLiteral("只读者")));
    QCOMPARE(journalMode(QString()), QStringLiteral("wal"));
}

void TestCli::initTestCase()
{
    QVERIFY(m_db.isValid());
    m_db.insert(QStringLiteral("inr"), {
        {{"姓名", "张三"}, {"城市", "北京"}, {"手机", "13812345678"}, {"备注", "含\t制表符"}},
        {{"姓名", "王\"五\""}, {"城市", "上海"}, {"手机", "13987654321"}},
        {{"姓名", "100%纯棉"}, {"城市", "广州"}},
    });
}

void TestCli::listPrintsHeaderAndRows()
{
    const Result r = run({"list", "inr"}, m_db.folder());
    QCOMPARE(r.code, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("姓名\t城市\t收件单位\t邮编\t地址\t手机\t电话\t内件品名\t数量\t运单号\t备注"));
    QCOMPARE(lines[1].split(QLatin1Char('\t')).size(), 11);
    QVERIFY(lines[1].startsWith(QStringLiteral("张三\t北京\t")));
    QVERIFY(lines[1].endsWith(QStringLiteral("含\\t制表符")));
    QVERIFY(lines[2].startsWith(QStringLiteral("王\"五\"\t上海")));

    const Result senders = run({"list", "outr"}, m_db.folder());
    QCOMPARE(senders.out.trimmed(), QStringLiteral("姓名\t城市\t寄件单位\t邮编\t地址\t手机\t电话\t签名\t备注\t年\t月\t日"));
}

void TestCli::searchWithQuotesAndWildcards_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("double quote") << "姓名" << "\"" << QStringList{"王\"五\""};
    QTest::newRow("percent") << "姓名" << "0%棉" << QStringList{"100%纯棉"};
    QTest::newRow("digits in 手机") << "手机" << "765" << QStringList{"王\"五\""};
    QTest::newRow("empty text: every non-null 手机") << "手机" << "" << QStringList{"张三", "王\"五\""};
}

void TestCli::searchWithQuotesAndWildcards()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    const Result r = run({"list", "inr", "--search", column, text}, m_db.folder());
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    QStringList got;
    for (const QString& line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1))
        got << line.section(QLatin1Char('\t'), 0, 0);
    QCOMPARE(got, names);
}

void TestCli::emptyBookPrintsHeaderOnly()
{
    const Result r = run({"list", "excel"}, m_db.folder());
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out.count(QLatin1Char('\n')), 1);
}

void TestCli::missingDatabaseFails()
{
    QTemporaryDir empty;
    const Result r = run({"list", "inr"}, empty.path());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("找不到数据库文件“data.mdb”")), qPrintable(r.err));
    QVERIFY(r.err.contains(empty.path()));
    QVERIFY(!QFile::exists(empty.filePath(QStringLiteral("data.mdb"))));
}

void TestCli::badUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown command") << QStringList{"frobnicate"};
    QTest::newRow("unknown table") << QStringList{"list", "users"};
    QTest::newRow("no table") << QStringList{"list"};
    QTest::newRow("unknown option") << QStringList{"list", "inr", "--sort", "姓名"};
    QTest::newRow("search without text") << QStringList{"list", "inr", "--search", "姓名"};
}

void TestCli::badUsage()
{
    QFETCH(QStringList, arguments);
    const Result r = run(arguments, m_db.folder());
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(QStringLiteral("usage:")), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
