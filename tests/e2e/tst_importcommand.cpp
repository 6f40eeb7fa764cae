// `kelvaro import FILE` as a user runs it, checked with `kelvaro list excel`; inputs that
// once made a reader crash; and kill -9 at several moments of a large import.
#include "support/largeworkbook.h"
#include "support/process.h"
#include "support/testdatabase.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Builds the path of a test input under tests/fixtures of the source tree, whose root comes from
// the KELVARO_SOURCE_DIR environment variable.
QString fixture(const QString& name)
{
    return qEnvironmentVariable("KELVARO_SOURCE_DIR") + QStringLiteral("/tests/fixtures/") + name;
}

using Result = kelvaro::test::ProcessResult;

// Runs the program named by KELVARO_EXECUTABLE with the given arguments. The given folder is its
// working folder, which is where it finds the database under test. The value 120000 is handed to
// runProgram as the allowance for the run.
Result run(const QStringList& arguments, const QString& folder)
{
    return kelvaro::test::runProgram(qEnvironmentVariable("KELVARO_EXECUTABLE"), arguments, folder, 120000);
}

// Reads the database file with the separate sqlite3 shell, so each check sees what reached the
// disk rather than what the program reports. In the shell's default output mode, columns are
// joined by '|' and rows by newlines, which is why expected values look like "1|2". trimmed()
// drops the final newline. Only standard output is read.
QString sqlite(const QString& database, const QString& sql)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {database, sql});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The import book with only 张三, as count(*)|max(length(姓名)).
const QString kOneRecipient = QStringLiteral("1|2");

// The eleven column names in the order `list excel` prints them, separated by tabs. Every expected
// row therefore has ten tabs, one fewer than the columns.
const QString kHeader = QStringLiteral("姓名\t城市\t收件单位\t邮编\t地址\t手机\t电话\t内件品名\t数量\t运单号\t备注");

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name without that suffix.
class TestImportCommand : public QObject {
    Q_OBJECT
private slots:
    void importThenList();
    void failureKeepsTheBook();
    void usage_data();
    void usage();
    void memoryFollowsWhatIsKept_data();
    void memoryFollowsWhatIsKept();
    void inputsThatOnceCrashed();
    void somethingElseThanAFileIsRefused_data();
    void somethingElseThanAFileIsRefused();
    void killAtAnyMomentLeavesOldOrNew();
};

void TestImportCommand::importThenList()
{
    kelvaro::test::TestDatabase db;
    // The book starts with a single old row. A listing of exactly five lines (the header and four
    // imported rows) then shows that the import replaced the book rather than adding to it.
    db.insert(QStringLiteral("excel"), {{{"姓名", "旧甲"}}});
    // .xls goes through the program's FreeXL helper process, .csv is read in place.
    for (const char* name : {"import/recipients-ssconvert.xls", "import/recipients-gbk.csv"}) {
        const Result r = run({QStringLiteral("import"), fixture(QString::fromLatin1(name))}, db.folder());
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out, QStringLiteral("批量导入EXCEL成功！\n"));
        QCOMPARE(r.code, 0);
        const Result list = run({QStringLiteral("list"), QStringLiteral("excel")}, db.folder());
        QCOMPARE(list.code, 0);
        // SkipEmptyParts drops the empty piece after the last newline. It would also drop a blank
        // line, so the size check counts only lines that have text.
        const QStringList lines = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], kHeader);
        QCOMPARE(lines[1], QStringLiteral("张三\t北京\t北京某某科技有限公司\t100080\t海淀区中关村大街1号\t13812345678\t"
                                          "010-62345678\t茶叶\t2\t6228480402564890018\t含,逗号和\"引号\""));
        // The expected address holds the two characters backslash and n, not a line break. A real
        // line break there would have split this row over two lines of the listing.
        QCOMPARE(lines[2], QStringLiteral("李四\t上海\t\t200000\t浦东新区\\n世纪大道100号\t13987654321\t\t衣服\t1.5\t"
                                          "1234567890123456\t2024-03-05"));
        // Only the start of this row is compared. The spaces around the company name must be kept
        // exactly as read.
        QVERIFY(lines[3].startsWith(QStringLiteral("王五\t广州\t  前后有空格  \t510000\t")));
        // A row with only a name prints as the name followed by ten tabs, one for each empty cell.
        QCOMPARE(lines[4], QStringLiteral("赵六") + QString(10, QLatin1Char('\t')));
    }
}

// Each of four inputs fails in its own way. After each, the exit code must be 1, stdout must be
// empty, and stderr must hold the general failure line followed by the reason. The book must still
// hold only the old row.
void TestImportCommand::failureKeepsTheBook()
{
    kelvaro::test::TestDatabase db;
    db.insert(QStringLiteral("excel"), {{{"姓名", "旧甲"}}});
    // A file on which FreeXL allocates without end (the fuzz target found it), padded to 200 MB:
    // the .xls helper is stopped by its memory or its time, neither of which grows with the file.
    const QString padded = db.folder() + QStringLiteral("/padded.xls");
    QVERIFY(QFile::copy(fixture(QStringLiteral("fuzz/workbook/timeout-d5c3e5f2e38728b333e24526667e42f0b7098a1b")), padded));
    // 200 << 20 is 209,715,200 bytes (200 MiB). resize() extends the copy with zero bytes past its
    // original end.
    QVERIFY(QFile(padded).resize(200 << 20));
    for (const auto& [file, reason] :
         {std::pair{fixture(QStringLiteral("import/no-sheet1.xls")), "工作簿中没有名为 Sheet1 的工作表。"},
          std::pair{fixture(QStringLiteral("import/truncated-xlwt.xls")), "工作簿已损坏或不完整，无法读取。"},
          std::pair{fixture(QStringLiteral("import/missing-two.xlsx")), "第一行缺少标题：运单号、备注。"},
          std::pair{padded, "工作簿已损坏：读取它超出了允许的内存或时间，无法读取。"}}) {
        const Result r = run({QStringLiteral("import"), file}, db.folder());
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, QStringLiteral("批量导入EXCEL失败！\n") + QString::fromUtf8(reason) + QLatin1Char('\n'));
        // The unchanged book lists as the header, then 旧甲 with ten tabs for its empty cells.
        QCOMPARE(run({QStringLiteral("list"), QStringLiteral("excel")}, db.folder()).out,
                 kHeader + QStringLiteral("\n旧甲") + QString(10, QLatin1Char('\t')) + QLatin1Char('\n'));
    }
}

void TestImportCommand::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Each row is an argument list that is not exactly one non-empty file name.
    QTest::newRow("no file") << QStringList{"import"};
    QTest::newRow("two files") << QStringList{"import", "a.xls", "b.xls"};
    QTest::newRow("empty name") << QStringList{"import", ""};
}

void TestImportCommand::usage()
{
    QFETCH(QStringList, arguments);
    kelvaro::test::TestDatabase db;
    const Result r = run(arguments, db.folder());
    // A wrong argument list is a usage error: exit code 2, with the usage line naming `kelvaro
    // import 文件` on stderr.
    QCOMPARE(r.code, 2);
    QVERIFY2(r.err.contains(QStringLiteral("kelvaro import 文件")), qPrintable(r.err));
}

void TestImportCommand::somethingElseThanAFileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a named pipe") << "pipe";
    QTest::newRow("a link to a named pipe") << "link";
    QTest::newRow("a device") << "device";
}

void TestImportCommand::somethingElseThanAFileIsRefused()
{
    // Reading a pipe would wait for a writer for ever, holding the book's write lock.
    QFETCH(QString, kind);
    kelvaro::test::TestDatabase db;
    db.insert(QStringLiteral("excel"), {{{"姓名", "旧甲"}}});
    QTemporaryDir in;
    // The pipe carries a .csv name, so its name alone would send it to the reader that reads in
    // place. The link instead gets an .xlsx name.
    const QString pipe = in.filePath(QStringLiteral("收件人.csv"));
    QString chosen = pipe;
    if (kind == QLatin1String("device")) {
        // Reads of /dev/zero never end. The refusal must therefore come from the kind of file, not
        // from reading it.
        chosen = QStringLiteral("/dev/zero");
    } else {
        // mkfifo makes a named pipe that no process opens for writing, so opening it to read would
        // wait.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0644) == 0);
        if (kind == QLatin1String("link")) {
            chosen = in.filePath(QStringLiteral("link.xlsx"));
            // On Unix, QFile::link makes a symbolic link. The import has to see that the link
            // leads to a pipe, even though the link itself has a workbook name.
            QVERIFY(QFile::link(pipe, chosen));
        }
    }
    // The folder's entries before the run. Comparing them afterwards shows the refused import left
    // no journal, temporary or other file beside the database.
    const QStringList before = QDir(db.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const Result r = run({QStringLiteral("import"), chosen}, db.folder());
    QCOMPARE(r.code, 1);
    QCOMPARE(r.out, QString());
    // The message names the path as it was given: in the link case, the link's own path, not the
    // pipe it leads to.
    QCOMPARE(r.err, QStringLiteral("批量导入EXCEL失败！\n“%1”不是普通文件（它是管道、设备或套接字等特殊文件），不能当作工作簿导入。\n")
                        .arg(chosen));
    QCOMPARE(run({QStringLiteral("list"), QStringLiteral("excel")}, db.folder()).out,
             kHeader + QStringLiteral("\n旧甲") + QString(10, QLatin1Char('\t')) + QLatin1Char('\n'));
    QCOMPARE(QDir(db.folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void TestImportCommand::memoryFollowsWhatIsKept_data()
{
    // Small workbooks that expand to much (make_large.py), each read within a limit of address
    // space: the program's own start takes about 120 MiB; what the file expands to must not
    // count, only what the import keeps (at most 64 MB of shared strings, then those referred to).
    QTest::addColumn<QString>("kind");
    // Passed to makeLargeWorkbook as how many strings, cells, relationships or rows the chosen
    // kind of workbook gets.
    QTest::addColumn<qint64>("count");
    QTest::addColumn<int>("limit"); // MiB
    QTest::addColumn<QString>("reason"); // empty: imported, with this many rows and longest 姓名
    // When the import succeeds, the expected sqlite3 output of "count(*), max(length(姓名))"; empty
    // when a reason is expected instead.
    QTest::addColumn<QString>("book");
    QTest::newRow("20 million unused shared strings")
        << "empty-strings" << qint64(20'000'000) << 512 << QString() << kOneRecipient;
    // 8,192 cells of 32,767 characters make 268,427,264 characters in one row, far over the
    // 1,048,576 the message allows. The import must refuse it with that message and exit code 1.
    QTest::newRow("a row of 8,192 cells of 32,767 characters")
        << "wide-row" << qint64(8192) << 512 << QStringLiteral("第 3 行的文字共超过 1048576 个字符，无法导入。") << QString();
    QTest::newRow("570,000 relationships of the workbook (32 MB)")
        << "many-relationships" << qint64(570'000) << 256 << QString() << kOneRecipient;
    // Kept, but not all at once: the rows go to the book a megabyte of text at a time.
    QTest::newRow("700 rows of eleven cells of 32,767 characters")
        << "long-cells" << qint64(700) << 512 << QString() << QStringLiteral("700|32767");
}

void TestImportCommand::memoryFollowsWhatIsKept()
{
    QFETCH(QString, kind);
    QFETCH(qint64, count);
    QFETCH(int, limit);
    QFETCH(QString, reason);
    QFETCH(QString, book);
    kelvaro::test::TestDatabase db;
    db.insert(QStringLiteral("excel"), {{{"姓名", "旧甲"}}});
    // Writes the generated workbook into the database folder and returns its path, or an empty
    // string when generation failed.
    const QString file = kelvaro::test::makeLargeWorkbook(db.folder(), kind, count);
    QVERIFY2(!file.isEmpty(), "make_large.py failed");
    QStringList command{QStringLiteral("import"), file};
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves terabytes of address space at start: no limit can hold there.
    Q_UNUSED(limit);
#else
    // Outside the sanitizer build, the import runs under prlimit. --as is the address-space limit
    // in bytes, e.g. 512 << 20 = 536,870,912, and the program path and its arguments follow as the
    // command prlimit runs.
    command = QStringList{QStringLiteral("--as=%1").arg(qint64(limit) << 20), qEnvironmentVariable("KELVARO_EXECUTABLE")}
        + command;
#endif
    // The first argument tells the two builds apart: if it is still "import", no prlimit prefix
    // was added and the program runs directly.
    const Result r = command.first() == QLatin1String("import")
        ? run(command, db.folder())
        : kelvaro::test::runProgram(QStringLiteral("prlimit"), command, db.folder(), 120000);
    // The workbook is removed before any check, because a failing QCOMPARE returns from the slot
    // and would leave the file behind.
    QFile::remove(file);
    if (reason.isEmpty()) {
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        // One row whose name is two characters long prints as "1|2", the value kOneRecipient.
        QCOMPARE(sqlite(db.path(), QStringLiteral("SELECT count(*), max(length(\"姓名\")) FROM excel")), book);
        // For the one-recipient books, name and phone are joined with || to show the single row is
        // the expected one.
        if (book == kOneRecipient)
            QCOMPARE(sqlite(db.path(), QStringLiteral("SELECT \"姓名\" || \"手机\" FROM excel")), QStringLiteral("张三13812345678"));
    } else {
        QCOMPARE(r.err, QStringLiteral("批量导入EXCEL失败！\n") + reason + QLatin1Char('\n'));
        QCOMPARE(r.code, 1);
        // After a refusal, the old one-row book must be intact.
        QCOMPARE(run({QStringLiteral("list"), QStringLiteral("excel")}, db.folder()).out,
                 kHeader + QStringLiteral("\n旧甲") + QString(10, QLatin1Char('\t')) + QLatin1Char('\n'));
    }
}

void TestImportCommand::inputsThatOnceCrashed()
{
    // Every input that ever crashed or hung the fuzz target (scripts/fuzz.sh) stays here.
    kelvaro::test::TestDatabase db;
    db.insert(QStringLiteral("excel"), {{{"姓名", "旧甲"}}});
    // QDir::Files yields only regular files, so subfolders of the fixture folder are not imported.
    QDirIterator it(fixture(QStringLiteral("fuzz/workbook")), QDir::Files);
    int files = 0;
    while (it.hasNext()) {
        const QString file = it.next();
        ++files;
        const Result r = run({QStringLiteral("import"), file}, db.folder());
        // Exit 0 (imported) and exit 1 (refused) are the only accepted outcomes. Any other exit
        // code fails, naming the file.
        QVERIFY2(r.code == 0 || r.code == 1, qPrintable(file));
        QVERIFY2(r.code == 0 || r.err.startsWith(QStringLiteral("批量导入EXCEL失败！\n")), qPrintable(file));
        // One database serves every input in turn, so after each one the sqlite3 integrity check
        // must still print "ok", whatever the previous input did.
        QCOMPARE(sqlite(db.path(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }
    // If the folder were missing or empty, the loop would run zero times and pass, so at least one
    // file is required.
    QVERIFY(files > 0);
}

void TestImportCommand::killAtAnyMomentLeavesOldOrNew()
{
    kelvaro::test::TestDatabase db;
    const QList<QHash<QString, QString>> old = {{{"姓名", "旧甲"}}, {{"姓名", "旧乙"}}, {{"姓名", "旧丙"}}};
    db.insert(QStringLiteral("excel"), old);
    const QString oldNames = QStringLiteral("旧甲\n旧乙\n旧丙");
    // The generated workbook is a GBK-encoded CSV inside the database folder.
    const QString workbook = db.folder() + QStringLiteral("/large.csv");
    constexpr int kRows = 200000;
    QProcess python;
    // The script writes the header and then kRows rows, each numbered by its index. For example,
    // row 7 gets 收件人7, phone 13800000007 and number YT0000000007.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys\n"
                                 "w=csv.writer(open(sys.argv[1],'w',encoding='gbk',newline=''))\n"
                                 "w.writerow('姓名 城市 收件单位 邮编 地址 手机 电话 内件品名 数量 运单号 备注'.split())\n"
                                 "for i in range(int(sys.argv[2])):\n"
                                 "  w.writerow(['收件人%d'%i,'杭州','某某公司','310000','西湖区文三路%d号'%i,"
                                 "'138%08d'%i,'','茶叶','1','YT%010d'%i,''])\n"),
                  workbook, QString::number(kRows)});
    QVERIFY(python.waitForFinished(120000) && python.exitCode() == 0);

    // How long a whole import takes here, then kills spread over that time.
    QElapsedTimer clock;
    clock.start();
    // A first import is timed without interruption. It also confirms that the three old rows are
    // replaced by all 200,000 new ones.
    QCOMPARE(run({QStringLiteral("import"), workbook}, db.folder()).code, 0);
    const qint64 whole = clock.elapsed();
    QCOMPARE(sqlite(db.path(), QStringLiteral("SELECT count(*) FROM excel")), QString::number(kRows));
    int sawOld = 0;
    int sawNew = 0;
    // Twelve runs are killed at k tenths of the measured time: 10%, 20% and so on up to 120%. The
    // last two wait past the measured time.
    for (int k = 1; k <= 12; ++k) {
        // Each attempt starts again from the three old rows.
        db.exec(QStringLiteral("DELETE FROM excel"));
        db.insert(QStringLiteral("excel"), old);
        QProcess import;
        import.setWorkingDirectory(db.folder());
        import.start(qEnvironmentVariable("KELVARO_EXECUTABLE"), {QStringLiteral("import"), workbook});
        QVERIFY(import.waitForStarted());
        // For example, if whole is 5,000 ms and k is 3, the import is killed after 1,500 ms.
        QThread::msleep(static_cast<unsigned long>(whole * k / 10));
        import.kill(); // SIGKILL
        import.waitForFinished();
        // The next opening rolls back what the killed import left unfinished.
        QCOMPARE(sqlite(db.path(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        const QString count = sqlite(db.path(), QStringLiteral("SELECT count(*) FROM excel"));
        // Three rows mean the kill came before the new book took effect. They must then be the old
        // names in their old order.
        if (count == QLatin1String("3")) {
            ++sawOld;
            QCOMPARE(sqlite(db.path(), QStringLiteral("SELECT \"姓名\" FROM excel ORDER BY rowid")), oldNames);
        } else {
            ++sawNew;
            QCOMPARE(count, QString::number(kRows));
            QCOMPARE(sqlite(db.path(), QStringLiteral("SELECT count(*) FROM excel WHERE \"姓名\" LIKE '旧%'")),
                     QStringLiteral("0"));
        }
    }
    // The tallies are printed so a run shows how the kills fell on this machine.
    qInfo("whole import %lld ms; after a kill: old book %d times, new book %d times", whole, sawOld, sawNew);
    // At least one kill must have caught the import before it finished. sawNew is not required,
    // since where the kills fall depends on timing.
    QVERIFY(sawOld > 0);
}

QTEST_GUILESS_MAIN(TestImportCommand)
#include "tst_importcommand.moc"
