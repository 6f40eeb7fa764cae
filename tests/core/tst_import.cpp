// The import on a temporary data.mdb: a workbook written by another program replaces the
// import book whole, or nothing changes and the second line of the message says why.
#include "support/largeworkbook.h"
#include "support/testdatabase.h"

#include "books/database.h"
#include "books/importbook.h"
#include "books/workbook/workbookreader.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace kelvaro;

namespace {

QString fixture(const QString& name)
{
    return qEnvironmentVariable("KELVARO_SOURCE_DIR") + QStringLiteral("/tests/fixtures/import/") + name;
}

const QString kFailed = QStringLiteral("批量导入EXCEL失败！\n");

// The recipients of every recipients-* fixture as the import book holds them, in table
// order: 姓名 城市 收件单位 邮编 地址 手机 电话 内件品名 数量 运单号 备注. The empty row and the
// row with only the ignored column are left out.
QList<QStringList> expectedBook(bool xls)
{
    return {
        {"张三", "北京", "北京某某科技有限公司", "100080", "海淀区中关村大街1号", "13812345678", "010-62345678", "茶叶", "2",
         "6228480402564890018", "含,逗号和\"引号\""},
        {"李四", "上海", "", "200000", "浦东新区\n世纪大道100号", "13987654321", "", "衣服", "1.5", "1234567890123456",
         "2024-03-05"},
        // FreeXL hands back an .xls boolean as 1.
        {"王五", "广州", "  前后有空格  ", "510000", "天河区", "13700000000", "", "书", xls ? "1" : "TRUE", "YT0001", "0.1"},
        {"赵六", "", "", "", "", "", "", "", "", "", ""},
    };
}

const QList<QHash<QString, QString>> kEarlierRows = {
    {{"姓名", "旧甲"}, {"手机", "13000000001"}},
    {{"姓名", "旧乙"}, {"城市", "杭州"}},
};

const QList<QStringList> kEarlierBook = {
    {"旧甲", "", "", "", "", "13000000001", "", "", "", "", ""},
    {"旧乙", "杭州", "", "", "", "", "", "", "", "", ""},
};

// The rows as stored, NULL read as empty.
QList<QStringList> stored(const test::TestDatabase& db)
{
    QList<QStringList> rows = db.rows(QStringLiteral("excel"));
    for (QStringList& row : rows)
        for (QString& cell : row)
            cell = cell.isNull() ? QString() : cell;
    return rows;
}

// A named pipe no one writes to, made once for the whole test.
QString pipePath()
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("收件人.csv"));
    if (!QFileInfo::exists(path))
        ::mkfifo(QFile::encodeName(path).constData(), 0644);
    return path;
}

// Answers the progress reports from a script: cancels at the given report (1-based).
class CancelAt : public ImportProgress {
public:
    explicit CancelAt(int call) : m_call(call) {}
    bool report(Stage stage, qint64 done, qint64 total) override
    {
        orderOk = orderOk && !(m_last == Stage::Writing && stage == Stage::Reading) && done >= 0 && done <= total;
        m_last = stage;
        return ++calls != m_call;
    }
    int calls = 0;
    bool orderOk = true;

private:
    int m_call;
    Stage m_last = Stage::Reading;
};

} // namespace

class TestImport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void everyWriterImports_data();
    void everyWriterImports();
    void failuresSayWhyAndChangeNothing_data();
    void failuresSayWhyAndChangeNothing();
    void importingTwiceKeepsTheRowsOnce();
    void pathWithBlanksInside();
    void cancelAtAnyPointChangesNothing();
    void databaseFailureRollsBack();
    void lateFailureTakesBackRowsAlreadyWritten();
    void readerRefusesAPipeItOpens();

private:
    QTemporaryDir m_generated; // workbooks the tables write
    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<DatabaseConnection> m_connection;
};

void TestImport::init()
{
    m_db = std::make_unique<test::TestDatabase>();
    QVERIFY(m_db->isValid());
    m_db->insert(QStringLiteral("excel"), kEarlierRows);
    m_connection = std::make_unique<DatabaseConnection>(m_db->path(), QStringLiteral("import-test"));
}

void TestImport::cleanup()
{
    m_connection.reset();
    m_db.reset();
}

void TestImport::everyWriterImports_data()
{
    QTest::addColumn<QString>("file");
    for (const char* name : {"recipients-xlwt.xls", "recipients-ssconvert.xls", "recipients-openpyxl.xlsx",
                             "recipients-ssconvert.xlsx", "recipients-utf8.csv", "recipients-utf8-bom.csv",
                             "recipients-gbk.csv", "recipients-tabs.csv"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestImport::everyWriterImports()
{
    QFETCH(QString, file);
    const ImportOutcome outcome = importWorkbook(*m_connection, fixture(file));
    QCOMPARE(outcome.message, QStringLiteral("批量导入EXCEL成功！"));
    QVERIFY(outcome.succeeded);
    QCOMPARE(stored(*m_db), expectedBook(file.endsWith(QLatin1String(".xls"))));
}

void TestImport::failuresSayWhyAndChangeNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    const QString allTitles = QStringLiteral("姓名、城市、收件单位、邮编、地址、手机、电话、内件品名、数量、运单号、备注");
    QTest::newRow("运单号 missing") << fixture(QStringLiteral("missing-waybill.xls")) << "第一行缺少标题：运单号。";
    QTest::newRow("two missing") << fixture(QStringLiteral("missing-two.xlsx")) << "第一行缺少标题：运单号、备注。";
    QTest::newRow("no Sheet1 (.xls)") << fixture(QStringLiteral("no-sheet1.xls")) << "工作簿中没有名为 Sheet1 的工作表。";
    QTest::newRow("no Sheet1 (.xlsx)") << fixture(QStringLiteral("no-sheet1.xlsx")) << "工作簿中没有名为 Sheet1 的工作表。";
    QTest::newRow("text named .xls") << fixture(QStringLiteral("text-renamed.xls")) << "第一行缺少标题：" + allTitles + "。";
    QTest::newRow("truncated .xls") << fixture(QStringLiteral("truncated-xlwt.xls")) << "工作簿已损坏或不完整，无法读取。";
    QTest::newRow("truncated .xlsx") << fixture(QStringLiteral("truncated-openpyxl.xlsx"))
                                     << "工作簿已损坏或不完整，无法读取。";
    const QString missing = fixture(QStringLiteral("no-such-file.xls"));
    QTest::newRow("missing file") << missing << "文件不存在或无法读取：" + QDir::toNativeSeparators(missing);
    QTest::newRow("empty path") << QString() << "文件不存在或无法读取：";
    QTest::newRow("binary, not a workbook") << QStringLiteral("/proc/self/exe")
                                            << "这不是能读取的工作簿，请选择 Excel 工作簿（.xls、.xlsx）或 CSV 文件。";
    // Reading a pipe would wait for a writer for ever, a device would never end.
    const QString notPlain = QStringLiteral("“%1”不是普通文件（它是管道、设备或套接字等特殊文件），不能当作工作簿导入。");
    QTest::newRow("a named pipe") << pipePath() << notPlain.arg(QDir::toNativeSeparators(pipePath()));
    QTest::newRow("a device") << QStringLiteral("/dev/zero") << notPlain.arg(QStringLiteral("/dev/zero"));

    // A UTF-8 .csv with a byte that is not (in the row of 王五, the fifth).
    QFile utf8(fixture(QStringLiteral("recipients-utf8.csv")));
    QVERIFY(utf8.open(QIODevice::ReadOnly));
    QByteArray stray = utf8.readAll();
    const qsizetype at = stray.indexOf("广州");
    stray.insert(at, '\xFF');
    QFile strayFile(m_generated.filePath(QStringLiteral("stray-byte.csv")));
    QVERIFY(strayFile.open(QIODevice::WriteOnly) && strayFile.write(stray) == stray.size());
    QTest::newRow("utf-8 .csv with a stray byte")
        << strayFile.fileName()
        << QStringLiteral("第 5 行有无法识别的文字（文件第 %1 个字节），请将文件另存为 UTF-8 或 GBK 编码后再导入。").arg(at + 1);
    // Small files that expand to much (make_large.py).
    QTest::newRow("markup past 16 MB")
        << test::makeLargeWorkbook(m_generated.path(), QStringLiteral("sheet-comment"), (16 << 20) - 6)
        << "工作簿已损坏：其中一段标记超过 16 MB 仍未结束，无法读取。";
    QTest::newRow("a row's text past its bound") << test::makeLargeWorkbook(m_generated.path(), QStringLiteral("wide-row"), 64)
                                                 << "第 3 行的文字共超过 1048576 个字符，无法导入。";
}

void TestImport::failuresSayWhyAndChangeNothing()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    const ImportOutcome outcome = importWorkbook(*m_connection, file);
    QVERIFY(!outcome.succeeded);
    QCOMPARE(outcome.message, kFailed + reason);
    QCOMPARE(stored(*m_db), kEarlierBook);
}

void TestImport::importingTwiceKeepsTheRowsOnce()
{
    for (int i = 0; i < 2; ++i)
        QVERIFY(importWorkbook(*m_connection, fixture(QStringLiteral("recipients-gbk.csv"))).succeeded);
    QCOMPARE(stored(*m_db), expectedBook(false));
    // A failure after a success keeps the rows of the success.
    QVERIFY(!importWorkbook(*m_connection, fixture(QStringLiteral("missing-waybill.xls"))).succeeded);
    QCOMPARE(stored(*m_db), expectedBook(false));
}

void TestImport::pathWithBlanksInside()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("订单 三月")));
    const QString path = dir.filePath(QStringLiteral("订单 三月/收件 人.xlsx"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("recipients-ssconvert.xlsx")), path));
    QVERIFY(importWorkbook(*m_connection, path).succeeded);
    QCOMPARE(stored(*m_db), expectedBook(false));
}

void TestImport::cancelAtAnyPointChangesNothing()
{
    // Cancel at the first report, then the second, ... until an import runs to its end:
    // every cancelled one leaves the earlier rows.
    for (const char* name : {"recipients-xlwt.xls", "recipients-openpyxl.xlsx", "recipients-utf8.csv"}) {
        int call = 1;
        for (;; ++call) {
            CancelAt progress(call);
            const ImportOutcome outcome = importWorkbook(*m_connection, fixture(QString::fromLatin1(name)), &progress);
            QVERIFY(progress.orderOk);
            if (outcome.succeeded) {
                QVERIFY2(progress.calls < call, name);
                break;
            }
            QCOMPARE(outcome.message, kFailed + QStringLiteral("导入已取消，导入簿未改变。"));
            QCOMPARE(stored(*m_db), kEarlierBook);
        }
        QVERIFY2(call > 3, name); // reading and writing both asked
        QCOMPARE(stored(*m_db), expectedBook(QByteArray(name).endsWith(".xls")));
        m_db->exec(QStringLiteral("DELETE FROM excel"));
        m_db->insert(QStringLiteral("excel"), kEarlierRows);
    }
}

void TestImport::databaseFailureRollsBack()
{
    // The third row cannot be written (as when the disk fills): the two before it go too.
    m_db->exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON excel WHEN NEW.\"姓名\" = '王五' "
                              "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"));
    const ImportOutcome outcome = importWorkbook(*m_connection, fixture(QStringLiteral("recipients-utf8.csv")));
    QVERIFY(!outcome.succeeded);
    QCOMPARE(outcome.message, kFailed + QStringLiteral("写入数据库失败：database or disk is full"));
    QCOMPARE(stored(*m_db), kEarlierBook);
    // And the connection is fit for the next import.
    m_db->exec(QStringLiteral("DROP TRIGGER refuse"));
    QVERIFY(importWorkbook(*m_connection, fixture(QStringLiteral("recipients-utf8.csv"))).succeeded);
    QCOMPARE(stored(*m_db), expectedBook(false));
}

void TestImport::lateFailureTakesBackRowsAlreadyWritten()
{
    // Rows are written while the rest of the file is still read: a fault near its end (a cell
    // longer than Excel allows, in sheet row 5002) takes back the thousands written before it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("orders.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray text = "姓名,城市,收件单位,邮编,地址,手机,电话,内件品名,数量,运单号,备注\n";
    for (int i = 0; i < 5000; ++i)
        text += "客户" + QByteArray::number(i) + ",杭州,,310000,文三路,13800000000,,茶叶,1,YT" + QByteArray::number(i) + ",\n";
    const qsizetype goodRows = text.size();
    text += "王五,杭州,," + QByteArray(40000, '9') + ",,,,,,,\n";
    QCOMPARE(file.write(text), text.size());
    file.close();
    const ImportOutcome outcome = importWorkbook(*m_connection, file.fileName());
    QVERIFY(!outcome.succeeded);
    QCOMPARE(outcome.message, kFailed + QStringLiteral("第 5002 行有单元格超过 32767 个字符，无法导入。"));
    QCOMPARE(stored(*m_db), kEarlierBook);
    // Without the faulty row, all 5,000 arrive.
    QVERIFY(file.resize(goodRows));
    QVERIFY(importWorkbook(*m_connection, file.fileName()).succeeded);
    QCOMPARE(m_db->rows(QStringLiteral("excel")).size(), 5000);
}

void TestImport::readerRefusesAPipeItOpens()
{
    // A pipe put in the workbook's place after the import looked at the name: the reader's
    // own opening must not wait on it either.
    try {
        workbook::readSheet(pipePath(), QStringLiteral("Sheet1"));
        QFAIL("a pipe was read as a workbook");
    } catch (const workbook::WorkbookError& e) {
        QCOMPARE(e.failure(), workbook::Failure::Unreadable);
    }
}

QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
