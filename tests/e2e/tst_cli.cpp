// The command line on a temporary data.mdb, run as a user would run it.
#include "support/process.h"
#include "support/testdatabase.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void listPrintsHeaderAndRows();
    void searchWithQuotesAndWildcards_data();
    void searchWithQuotesAndWildcards();
    void emptyBookPrintsHeaderOnly();
    void missingDatabaseFails();
    void walDatabaseIsRefusedAsItIs();
    void listRecoversAWriteCutOffByACrash();
    void databasesThatWouldHang_data();
    void databasesThatWouldHang();
    void outputThatWentNowhere_data();
    void outputThatWentNowhere();
    void nulInsideAValue();
    void badUsage_data();
    void badUsage();
    void wrongUsageSaysWhy_data();
    void wrongUsageSaysWhy();
    void helpPrintsTheUsage_data();
    void helpPrintsTheUsage();
    void optionsAndOperandsInAnyOrder_data();
    void optionsAndOperandsInAnyOrder();

private:
    using Result = kelvaro::test::ProcessResult;
    // Runs the given program, or the executable named by KELVARO_EXECUTABLE when program is empty,
    // through runProgram with folder passed on; the tests pass the folder that holds data.mdb. The
    // result's code, out and err are what every test checks.
    Result run(const QStringList& arguments, const QString& folder, const QString& program = {});

    // One database shared by the read-only tests, filled once in initTestCase; the expected rows,
    // counts and search hits below all assume its three inr rows and its empty outr and excel
    // books.
    kelvaro::test::TestDatabase m_db;
};

namespace {

// Returns the whole file as bytes, or an empty array when it cannot be opened. Tests take it
// before and after a run to show that the program left the file byte for byte as it was.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the sqlite3 shell prints for a script on the file.
QString sqlite(const QString& path, const QString& script)
{
    // The script is passed as the shell's second argument, so sqlite3 runs it and exits without
    // reading input.
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path, script});
    // Gives an empty string when the shell has not finished within 30 seconds, so a caller
    // comparing text fails instead of hanging.
    return shell.waitForFinished(30000) ? QString::fromUtf8(shell.readAllStandardOutput()) : QString();
}

} // namespace

TestCli::Result TestCli::run(const QStringList& arguments, const QString& folder, const QString& program)
{
    // An empty program means the executable under test; outputThatWentNowhere passes /bin/sh here
    // so that a shell can set up a redirection first.
    return kelvaro::test::runProgram(program.isEmpty() ? qEnvironmentVariable("KELVARO_EXECUTABLE") : program, arguments,
                                     folder);
}

void TestCli::walDatabaseIsRefusedAsItIs()
{
    // A database in WAL mode, as another tool may leave it: reading it in place would leave
    // -wal and -shm files beside it, so listing says what to do and leaves the folder as it was.
    kelvaro::test::TestDatabase source;
    source.insert(QStringLiteral("inr"), {{{"姓名", "只读者"}}});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    QVERIFY(QFile::copy(source.path(), path));
    QVERIFY(sqlite(path, QStringLiteral("PRAGMA journal_mode=WAL;")).contains(QStringLiteral("wal")));
    // Taken after the switch, so the later comparison shows the program neither checkpointed,
    // converted nor otherwise wrote to the file.
    const QByteArray before = contents(path);
    const Result r = run({"list", "inr"}, dir.path());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("处于 WAL 日志模式")), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    // Only data.mdb in the folder: the program opened no connection that would have left -wal or
    // -shm files behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("data.mdb")});
    QCOMPARE(contents(path), before);
}

void TestCli::listRecoversAWriteCutOffByACrash()
{
    kelvaro::test::TestDatabase source;
    QList<QHash<QString, QString>> rows;
    // 400 rows with a 60-character address fill many pages, so the later UPDATE touches more pages
    // than a one-page cache can hold.
    for (int i = 0; i < 400; ++i)
        rows << QHash<QString, QString>{{"姓名", QStringLiteral("收件人%1").arg(i)}, {"地址", QString(60, QLatin1Char('x'))}};
    source.insert(QStringLiteral("inr"), rows);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    QVERIFY(QFile::copy(source.path(), path));
    const QString expected = run({"list", "inr"}, dir.path()).out;
    QCOMPARE(expected.count(QLatin1Char('\n')), 401);

    // The writer dies in the middle of a transaction that already reached the file.
    QProcess writer;
    writer.start(QStringLiteral("sqlite3"), {path});
    QVERIFY(writer.waitForStarted());
    // cache_size=1 makes SQLite write changed pages into data.mdb before the commit, with the
    // original pages saved in the -journal. The SELECT prints its marker only after the UPDATE has
    // finished, so the spill has happened when it appears.
    writer.write("PRAGMA cache_size=1;\nBEGIN;\nUPDATE inr SET \"姓名\" = '改写' || rowid, \"地址\" = hex(randomblob(300));\n"
                 "SELECT 'spilled';\n");
    QByteArray said;
    // Reads until the marker appears, giving up only after 30 seconds without output.
    while (!said.contains("spilled") && writer.waitForReadyRead(30000))
        said += writer.readAllStandardOutput();
    // SIGKILL leaves the transaction uncommitted, with half-written pages in the file and a hot
    // journal beside it.
    writer.kill();
    QVERIFY(writer.waitForFinished(10000));
    // The journal has to exist here, otherwise there would be no cut-off write for the program to
    // recover.
    QVERIFY(QFileInfo::exists(path + QStringLiteral("-journal")));

    const Result r = run({"list", "inr"}, dir.path());
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    // The same output as before the crash: the partial update was rolled back, not listed.
    QCOMPARE(r.out, expected);
    // The journal is gone, so listing played it back into the file rather than only ignoring it.
    QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
    QCOMPARE(sqlite(path, QStringLiteral("PRAGMA integrity_check;")).trimmed(), QStringLiteral("ok"));
}

void TestCli::databasesThatWouldHang_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    // Opening a FIFO for reading blocks until a writer appears; the recursive view has no end
    // condition. Either would keep a run waiting or reading forever, so the program has to refuse
    // it by the kind of file or object.
    QTest::newRow("a pipe named data.mdb") << "fifo" << "“data.mdb”不是普通文件";
    QTest::newRow("a book that is a view without end") << "view" << "中的“inr”是视图，不是数据表";
}

void TestCli::databasesThatWouldHang()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    if (setup == QLatin1String("fifo")) {
        // A FIFO under the database's name, made with mode 0644.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
    } else {
        QVERIFY(kelvaro::test::createFromSchema(path));
        // The view keeps the inr name and its 11 columns, so only its kind gives it away; its
        // recursive query yields rows without end.
        sqlite(path, QStringLiteral("DROP TABLE inr; CREATE VIEW inr AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                                    "SELECT x + 1 FROM c) SELECT x AS 姓名, '' AS 城市, '' AS 收件单位, '' AS 邮编, '' AS 地址, "
                                    "'' AS 手机, '' AS 电话, '' AS 内件品名, '' AS 数量, '' AS 运单号, '' AS 备注 FROM c;"));
    }
    const Result r = run({"list", "inr"}, dir.path());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // The message also names the folder, so the user knows which data.mdb is meant.
    QVERIFY2(r.err.contains(dir.path()), qPrintable(r.err));
}

void TestCli::outputThatWentNowhere_data()
{
    QTest::addColumn<QString>("redirection");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("reason");
    // A few rows fail at the last flush, many rows on a write in the middle.
    QTest::newRow("full disk, few rows") << "> /dev/full" << 1 << "磁盘已满";
    QTest::newRow("full disk, many rows") << "> /dev/full" << 5000 << "磁盘已满";
    QTest::newRow("closed output, few rows") << ">&-" << 1 << "标准输出已关闭";
    QTest::newRow("closed output, many rows") << ">&-" << 5000 << "标准输出已关闭";
}

void TestCli::outputThatWentNowhere()
{
    QFETCH(QString, redirection);
    QFETCH(int, rows);
    QFETCH(QString, reason);
    kelvaro::test::TestDatabase db;
    QList<QHash<QString, QString>> list;
    for (int i = 0; i < rows; ++i)
        list << QHash<QString, QString>{{"姓名", QStringLiteral("收件人%1").arg(i)}, {"地址", QStringLiteral("某路%1号").arg(i)}};
    db.insert(QStringLiteral("inr"), list);
    const QByteArray before = contents(db.path());
    // The shell applies the redirection, then exec replaces it with the program, taken from $0
    // (the argument after the -c script); the exit code seen is then the program's own.
    const Result r = run({"-c", QStringLiteral("exec \"$0\" list inr %1").arg(redirection), qEnvironmentVariable("KELVARO_EXECUTABLE")},
                         db.folder(), QStringLiteral("/bin/sh"));
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("结果没有完整写出到标准输出：") + reason), qPrintable(r.err));
    // A failed write of the listing must leave data.mdb as it was.
    QCOMPARE(contents(db.path()), before);
}

void TestCli::nulInsideAValue()
{
    kelvaro::test::TestDatabase db;
    // A NUL in the middle of the value and a backslash at its end: both must be escaped for the
    // line to stay one tab-separated row.
    db.insert(QStringLiteral("inr"), {{{"姓名", QStringLiteral("前") + QChar(0) + QStringLiteral("后\\")}}});
    const Result r = run({"list", "inr"}, db.folder());
    QCOMPARE(r.code, 0);
    QVERIFY(!r.out.contains(QChar(0)));
    QCOMPARE(r.out.split(QLatin1Char('\n')).value(1).section(QLatin1Char('\t'), 0, 0), QStringLiteral("前\\0后\\\\"));
}

void TestCli::initTestCase()
{
    QVERIFY(m_db.isValid());
    // Three rows chosen for the checks below: a tab inside 备注, double quotes inside a name, and a
    // % inside a name.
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
    // The header is the eleven inr columns in table order, even for columns no row fills.
    QCOMPARE(lines[0], QStringLiteral("姓名\t城市\t收件单位\t邮编\t地址\t手机\t电话\t内件品名\t数量\t运单号\t备注"));
    // Every row has all 11 fields, empty ones included, so columns line up under the header.
    QCOMPARE(lines[1].split(QLatin1Char('\t')).size(), 11);
    QVERIFY(lines[1].startsWith(QStringLiteral("张三\t北京\t")));
    // The tab stored in 备注 comes out as the two characters \t, so it does not split the field.
    QVERIFY(lines[1].endsWith(QStringLiteral("含\\t制表符")));
    QVERIFY(lines[2].startsWith(QStringLiteral("王\"五\"\t上海")));

    const Result senders = run({"list", "outr"}, m_db.folder());
    // outr has no rows, so only its header prints, with its own 12 columns.
    QCOMPARE(senders.out.trimmed(), QStringLiteral("姓名\t城市\t寄件单位\t邮编\t地址\t手机\t电话\t签名\t备注\t年\t月\t日"));
}

void TestCli::searchWithQuotesAndWildcards_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("double quote") << "姓名" << "\"" << QStringList{"王\"五\""};
    // 0%棉 does not occur as such in 100%纯棉; the row is found because the % in the search text
    // matches 纯.
    QTest::newRow("percent") << "姓名" << "0%棉" << QStringList{"100%纯棉"};
    // 765 occurs in 13987654321 but not in 13812345678, so only 王"五" matches.
    QTest::newRow("digits in 手机") << "手机" << "765" << QStringList{"王\"五\""};
    // The third row has no 手机, so an empty text finds the other two and not that one.
    QTest::newRow("empty text: every non-null 手机") << "手机" << "" << QStringList{"张三", "王\"五\""};
    // The text is the value of --search, whatever it looks like.
    QTest::newRow("text like an option") << "姓名" << "--sort" << QStringList{};
    // -765 occurs in neither number; the run must still succeed with no rows, not read -765 as an
    // option.
    QTest::newRow("text like a negative number") << "手机" << "-765" << QStringList{};
    QTest::newRow("text --") << "姓名" << "--" << QStringList{};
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
    // mid(1) skips the header; the first field of each line is 姓名.
    for (const QString& line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(1))
        got << line.section(QLatin1Char('\t'), 0, 0);
    QCOMPARE(got, names);
}

void TestCli::emptyBookPrintsHeaderOnly()
{
    const Result r = run({"list", "excel"}, m_db.folder());
    QCOMPARE(r.code, 0);
    // One newline: the header of the empty excel book and no rows.
    QCOMPARE(r.out.count(QLatin1Char('\n')), 1);
}

void TestCli::missingDatabaseFails()
{
    QTemporaryDir empty;
    const Result r = run({"list", "inr"}, empty.path());
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("找不到数据库文件“data.mdb”")), qPrintable(r.err));
    QVERIFY(r.err.contains(empty.path()));
    // The missing database must not be created by the attempt to open it.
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
    QTest::newRow("search without column and text") << QStringList{"list", "inr", "--search"};
    QTest::newRow("search column after =, no text") << QStringList{"list", "inr", "--search=姓名"};
    QTest::newRow("search with a value too many") << QStringList{"list", "inr", "--search", "姓名", "张", "王"};
    QTest::newRow("search given twice") << QStringList{"list", "inr", "--search", "姓名", "张", "--search", "城市", "北京"};
    // After -- every word is an operand, so --search and its values count as extra operands here.
    QTest::newRow("search after --") << QStringList{"list", "--", "inr", "--search", "姓名", "张"};
    QTest::newRow("an option of render") << QStringList{"list", "inr", "--batch"};
    // --help is taken only before a command; after list it is an unknown option.
    QTest::newRow("help after the command") << QStringList{"list", "--help"};
    QTest::newRow("two tables") << QStringList{"list", "inr", "outr"};
    QTest::newRow("empty table name") << QStringList{"list", ""};
    QTest::newRow("an option before the command") << QStringList{"-x", "list", "inr"};
    QTest::newRow("nothing but --") << QStringList{"--"};
}

void TestCli::badUsage()
{
    QFETCH(QStringList, arguments);
    const Result r = run(arguments, m_db.folder());
    // Exit code 2 marks a usage error, set apart from the 1 of a run that failed.
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(QStringLiteral("用法：kelvaro")), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

void TestCli::wrongUsageSaysWhy_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason");
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << "kelvaro：没有“frobnicate”这个命令。";
    QTest::newRow("unknown option before a command") << QStringList{"--verbose", "list", "inr"} << "kelvaro：没有“--verbose”这个选项。";
    QTest::newRow("no command") << QStringList{"--"} << "kelvaro：缺少命令。";
    QTest::newRow("unknown option") << QStringList{"list", "inr", "--sort", "姓名"} << "kelvaro list：没有“--sort”这个选项。";
    // The option is quoted as written, not split into -x and a value.
    QTest::newRow("unknown short option as written") << QStringList{"import", "-x.xls"} << "kelvaro import：没有“-x.xls”这个选项。";
    QTest::newRow("unknown table") << QStringList{"list", "users"} << "kelvaro list：没有“users”这个地址簿：只能是 outr、inr 或 excel。";
    QTest::newRow("missing operand") << QStringList{"backup"} << "kelvaro backup：缺少名称。";
    QTest::newRow("empty operand") << QStringList{"restore", ""} << "kelvaro restore：缺少文件。";
    QTest::newRow("extra operand") << QStringList{"import", "a.xls", "b.xls"} << "kelvaro import：多余的参数“b.xls”。";
    // -o is the last argument, so its value is missing.
    QTest::newRow("missing value") << QStringList{"render", "--template", "1", "-o"} << "kelvaro render：选项 -o 后面缺少值。";
    QTest::newRow("half a search") << QStringList{"export", "a", "--search", "姓名"} << "kelvaro export：选项 --search 后面须跟两个值。";
    QTest::newRow("a value to a switch") << QStringList{"render", "--template", "1", "--batch=1", "-o", "x.pdf"}
                                         << "kelvaro render：选项 --batch 不带值。";
    QTest::newRow("an option twice") << QStringList{"render", "--template", "1", "--row", "1", "--row", "2", "-o", "x.pdf"}
                                     << "kelvaro render：选项 --row 只能给一次。";
    QTest::newRow("neither window") << QStringList{"render", "-o", "x.pdf"}
                                    << "kelvaro render：须给出 --template N 或 --thermal，两者只能选一。";
    QTest::newRow("no output") << QStringList{"render", "--thermal"} << "kelvaro render：缺少输出文件：须给出 -o 文件。";
    QTest::newRow("a date on a waybill") << QStringList{"render", "--template", "1", "--date", "2026-03-05", "-o", "x.pdf"}
                                         << "kelvaro render：--date 只用于热敏标签（--thermal）。";
}

void TestCli::wrongUsageSaysWhy()
{
    // The reason on a line of its own, in the program's words, then the usage; Qt's English never shows.
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    const Result r = run(arguments, m_db.folder());
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.isEmpty());
    // The platform's own start-up notice (no XDG_RUNTIME_DIR under a bare test runner) is not ours.
    QString err = r.err;
    // Removes one leading QStandardPaths line, the platform's start-up notice.
    err.remove(QRegularExpression(QStringLiteral("^QStandardPaths: [^\n]*\n")));
    // The reason must be the very first line, directly followed by the usage text.
    QVERIFY2(err.startsWith(reason + QStringLiteral("\n用法：kelvaro")), qPrintable(r.err));
    // Catches English messages of the kind QCommandLineParser writes, such as "Unknown option" or
    // "Missing value".
    QVERIFY2(!err.contains(QRegularExpression(QStringLiteral("[A-Z][a-z]+ (option|value)"))), qPrintable(r.err));
    // A render refused for its arguments must not have created its output file.
    QVERIFY(!QFile::exists(m_db.folder() + QStringLiteral("/x.pdf")));
}

void TestCli::helpPrintsTheUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--help") << QStringList{"--help"};
    QTest::newRow("-h") << QStringList{"-h"};
    QTest::newRow("--help before a command") << QStringList{"--help", "list", "inr"};
    // --help wins even over an unknown option that follows it, and exits with 0.
    QTest::newRow("--help before an unknown option") << QStringList{"--help", "--verbose"};
}

void TestCli::helpPrintsTheUsage()
{
    QFETCH(QStringList, arguments);
    const Result r = run(arguments, m_db.folder());
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    QVERIFY(r.out.startsWith(QStringLiteral("用法：kelvaro")));
    // The restore line sits deep in the usage, so its presence shows the whole text was printed.
    QVERIFY(r.out.contains(QStringLiteral("kelvaro restore 文件")));
}

void TestCli::optionsAndOperandsInAnyOrder_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("the search before the table") << QStringList{"list", "--search", "姓名", "张", "inr"};
    QTest::newRow("the table after --") << QStringList{"list", "--search", "姓名", "张", "--", "inr"};
    QTest::newRow("-- before the command") << QStringList{"--", "list", "inr", "--search", "姓名", "张"};
}

void TestCli::optionsAndOperandsInAnyOrder()
{
    QFETCH(QStringList, arguments);
    const Result expected = run({"list", "inr", "--search", "姓名", "张"}, m_db.folder());
    // Two lines: the header and 张三, the only name containing 张.
    QCOMPARE(expected.out.count(QLatin1Char('\n')), 2);
    const Result r = run(arguments, m_db.folder());
    QCOMPARE(r.code, 0);
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    // Every order in the data rows must give exactly this output.
    QCOMPARE(r.out, expected.out);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
