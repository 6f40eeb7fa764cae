// The workbook readers on files written by other programs (tests/fixtures/import, made by
// make_fixtures.py with xlwt, openpyxl, ssconvert and Python's codecs, and by make_large.py at
// test time), and the one rule that turns a cell into text.
#include "support/largeworkbook.h"

#include "books/workbook/cellformat.h"
#include "books/workbook/workbookreader.h"
#include "books/workbook/xlshelper.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace kelvaro::workbook;

namespace {

QString fixture(const QString& name)
{
    return qEnvironmentVariable("KELVARO_SOURCE_DIR") + QStringLiteral("/tests/fixtures/import/") + name;
}

// Sheet1 of every recipients-* fixture, as text, row number first. Row 4 is empty and the
// blank trailing cells of a row are left out.
const QList<QStringList> kRecipientRows = {
    {"1", "运单号", "姓名", "手机", "城市", "订单编号", "收件单位", "邮编", "地址", "电话", "内件品名", "数量", "备注"},
    {"2", "6228480402564890018", "张三", "13812345678", "北京", "A-1", "北京某某科技有限公司", "100080",
     "海淀区中关村大街1号", "010-62345678", "茶叶", "2", "含,逗号和\"引号\""},
    {"3", "1234567890123456", "李四", "13987654321", "上海", "A-2", "", "200000", "浦东新区\n世纪大道100号", "", "衣服",
     "1.5", "2024-03-05"},
    {"5", "YT0001", "王五", "13700000000", "广州", "A-3", "  前后有空格  ", "510000", "天河区", "", "书", "TRUE", "0.1"},
    {"6", "", "", "", "", "只有订单编号"},
    {"7", "", "赵六"},
};

QList<QStringList> numbered(const QList<SheetRow>& rows)
{
    QList<QStringList> out;
    for (const SheetRow& row : rows)
        out << (QStringList{QString::number(row.number)} + row.cells);
    return out;
}

// The titles and the one recipient of every workbook make_large.py writes.
const QList<QStringList> kLargeWorkbookRows = {
    {"1", "姓名", "城市", "收件单位", "邮编", "地址", "手机", "电话", "内件品名", "数量", "运单号", "备注"},
    {"2", "张三", "北京", "", "100080", "海淀区中关村大街1号", "13812345678", "", "茶叶", "2", "YT0001"},
};

Failure failureOf(const QString& path, const Limits& limits = {})
{
    try {
        readSheet(path, QStringLiteral("Sheet1"), limits);
    } catch (const WorkbookError& e) {
        return e.failure();
    }
    return Failure::Cancelled; // stands for "no failure" in these tables
}

} // namespace

class TestWorkbookReader : public QObject {
    Q_OBJECT
private slots:
    void cellText_data();
    void cellText();
    void dateFormats_data();
    void dateFormats();
    void sameRowsFromEveryWriter_data();
    void sameRowsFromEveryWriter();
    void formatByContentNotName();
    void date1904();
    void partsOtherWritersMake();
    void refusals_data();
    void refusals();
    void limits_data();
    void limits();
    void progressCanCancel_data();
    void progressCanCancel();
    void unreadableText_data();
    void unreadableText();
    void largeExpansions_data();
    void largeExpansions();
    void progressWhileALargePartIsRead();
    void xlsHelperHasAMemoryLimit();

private:
    QTemporaryDir m_large; // the files make_large.py writes
};

void TestWorkbookReader::cellText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("mobile") << 13812345678.0 << "13812345678";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("negative whole") << -42.0 << "-42";
    QTest::newRow("just below 1e15") << 999999999999999.0 << "999999999999999";
    QTest::newRow("1e15") << 1e15 << "1e+15";
    QTest::newRow("tenth") << 0.1 << "0.1";
    QTest::newRow("sum that is not 0.3") << 0.1 + 0.2 << "0.30000000000000004";
    QTest::newRow("half") << 1.5 << "1.5";
    QTest::newRow("tiny") << 1.5e-7 << "1.5e-07";
    QTest::newRow("not a number") << std::nan("") << "";
    QTest::newRow("infinity") << HUGE_VAL << "";
}

void TestWorkbookReader::cellText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(numberText(value), text);
    if (!text.isEmpty())
        QCOMPARE(text.toDouble(), value == 0 ? 0.0 : value); // reads back to the same value
}

void TestWorkbookReader::dateFormats_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<bool>("timeOnly");
    QTest::addColumn<QString>("text");
    QTest::newRow("first day") << 1.0 << false << false << "1900-01-01";
    QTest::newRow("the day that never was") << 60.0 << false << false << "1900-02-29";
    QTest::newRow("after it") << 61.0 << false << false << "1900-03-01";
    QTest::newRow("2024-03-05") << 45356.0 << false << false << "2024-03-05";
    QTest::newRow("same in 1904") << 43894.0 << true << false << "2024-03-05";
    QTest::newRow("with a time") << 45356.75 << false << false << "2024-03-05 18:00:00";
    QTest::newRow("time only") << 0.5 << false << true << "12:00:00";
    QTest::newRow("rounds to the next day") << 45356.999999999 << false << false << "2024-03-06";
    QTest::newRow("past 9999") << 3e6 << false << false << "3000000";
    QTest::newRow("negative") << -1.0 << false << false << "-1";
}

void TestWorkbookReader::dateFormats()
{
    QFETCH(double, serial);
    QFETCH(bool, date1904);
    QFETCH(bool, timeOnly);
    QFETCH(QString, text);
    QCOMPARE(dateText(serial, date1904, timeOnly), text);

    // Format codes: dates and times outside quotes, escapes and brackets.
    QVERIFY(isDateFormatCode(u"yyyy/m/d"));
    QVERIFY(isDateFormatCode(u"yyyy\"年\"m\"月\"d\"日\""));
    QVERIFY(isDateFormatCode(u"[$-F800]dddd, mmmm dd, yyyy"));
    QVERIFY(isTimeOnlyFormatCode(u"[h]:mm:ss"));
    QVERIFY(isTimeOnlyFormatCode(u"h:mm AM/PM"));
    QVERIFY(!isTimeOnlyFormatCode(u"yyyy-mm-dd hh:mm"));
    QVERIFY(!isDateFormatCode(u"General"));
    QVERIFY(!isDateFormatCode(u"0.00E+00"));
    QVERIFY(!isDateFormatCode(u"#,##0.00;[Red]-#,##0.00"));
    QVERIFY(!isDateFormatCode(u"\"day\" 0"));
    QVERIFY(!isDateFormatCode(u"0\\d"));
    QVERIFY(isDateFormat(14) && isDateFormat(22) && isDateFormat(31) && isDateFormat(57));
    QVERIFY(!isDateFormat(0) && !isDateFormat(2) && !isDateFormat(49));
}

void TestWorkbookReader::sameRowsFromEveryWriter_data()
{
    QTest::addColumn<QString>("file");
    for (const char* name : {"recipients-xlwt.xls", "recipients-ssconvert.xls", "recipients-openpyxl.xlsx",
                             "recipients-ssconvert.xlsx", "recipients-utf8.csv", "recipients-utf8-bom.csv",
                             "recipients-gbk.csv", "recipients-tabs.csv"})
        QTest::newRow(name) << fixture(QString::fromLatin1(name));
}

void TestWorkbookReader::sameRowsFromEveryWriter()
{
    QFETCH(QString, file);
    QList<QStringList> expected = kRecipientRows;
    // FreeXL hands back a boolean cell of an .xls as the number 1 or 0.
    if (file.endsWith(QLatin1String(".xls")))
        expected[3][11] = QStringLiteral("1");
    QCOMPARE(numbered(readSheet(file, QStringLiteral("Sheet1"))), expected);
    // The same when only the shared strings the sheet refers to are kept, as of a large part.
    Limits referencedOnly;
    referencedOnly.maxAllSharedStringsBytes = 0;
    QCOMPARE(numbered(readSheet(file, QStringLiteral("Sheet1"), referencedOnly)), expected);
}

void TestWorkbookReader::formatByContentNotName()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Shop platforms name tab-separated text .xls; a workbook may lose its extension.
    for (const auto& [source, target] : {std::pair{"recipients-tabs.csv", "orders.xls"},
                                         std::pair{"recipients-openpyxl.xlsx", "orders.csv"},
                                         std::pair{"recipients-ssconvert.xlsx", "orders"}}) {
        const QString copy = dir.filePath(QString::fromLatin1(target));
        QFile::remove(copy);
        QVERIFY(QFile::copy(fixture(QString::fromLatin1(source)), copy));
        QCOMPARE(numbered(readSheet(copy, QStringLiteral("Sheet1"))), kRecipientRows);
    }
    QCOMPARE(detectFormat("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"), Format::Xls);
    QCOMPARE(detectFormat("PK\x03\x04"), Format::Xlsx);
    QCOMPARE(detectFormat("PK"), Format::Csv);
}

void TestWorkbookReader::date1904()
{
    const QList<SheetRow> rows = readSheet(fixture(QStringLiteral("date1904.xlsx")), QStringLiteral("Sheet1"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1].cells.value(11), QStringLiteral("2024-03-05"));
}

void TestWorkbookReader::partsOtherWritersMake()
{
    // Rich runs (the phonetic run left out), an escaped line break, inline strings, cells
    // and rows without a reference, booleans, an error cell, formulas' cached values.
    const QList<SheetRow> rows = readSheet(fixture(QStringLiteral("handmade-parts.xlsx")), QStringLiteral("sheet1"));
    Limits referencedOnly; // only the shared strings the sheet refers to, as of a large part
    referencedOnly.maxAllSharedStringsBytes = 0;
    QCOMPARE(numbered(readSheet(fixture(QStringLiteral("handmade-parts.xlsx")), QStringLiteral("sheet1"), referencedOnly)),
             numbered(rows));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].cells, QStringList({"运单号", "姓名", "手机", "城市", "订单编号", "收件单位", "邮编", "地址", "电话",
                                         "内件品名", "数量"}));
    QCOMPARE(rows[1].number, 2);
    QCOMPARE(rows[1].cells, QStringList({"富 文本", "内联", "FALSE", "", "", "2", "", "公式", "", "", "第一行\r第二行"}));
    QCOMPARE(rows[2].number, 5);
    QCOMPARE(rows[2].cells, QStringList({"行五"}));
}

void TestWorkbookReader::refusals_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Failure>("failure");
    QTest::newRow("missing file") << fixture(QStringLiteral("no-such-file.xls")) << Failure::Unreadable;
    QTest::newRow("a folder") << fixture(QString()) << Failure::Unreadable;
    QTest::newRow("xls without Sheet1") << fixture(QStringLiteral("no-sheet1.xls")) << Failure::NoSheet;
    QTest::newRow("xlsx without Sheet1") << fixture(QStringLiteral("no-sheet1.xlsx")) << Failure::NoSheet;
    QTest::newRow("truncated xls") << fixture(QStringLiteral("truncated-xlwt.xls")) << Failure::Damaged;
    QTest::newRow("truncated xlsx") << fixture(QStringLiteral("truncated-openpyxl.xlsx")) << Failure::Damaged;
}

void TestWorkbookReader::refusals()
{
    QFETCH(QString, file);
    QFETCH(Failure, failure);
    QCOMPARE(failureOf(file), failure);
}

void TestWorkbookReader::limits_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("limit"); // which limit is lowered below what the file needs
    QTest::addColumn<Failure>("failure");
    for (const char* name : {"recipients-xlwt.xls", "recipients-openpyxl.xlsx", "recipients-gbk.csv"}) {
        const QString file = fixture(QString::fromLatin1(name));
        QTest::addRow("%s rows", name) << file << 0 << Failure::TooManyRows;
        QTest::addRow("%s cell length", name) << file << 1 << Failure::CellTooLong;
        QTest::addRow("%s columns", name) << file << 2 << Failure::TooManyColumns;
        QTest::addRow("%s file size", name) << file << 3 << Failure::TooLarge;
        QTest::addRow("%s row text", name) << file << 5 << Failure::RowTooLong;
    }
    QTest::newRow("xlsx part size") << fixture(QStringLiteral("recipients-openpyxl.xlsx")) << 4 << Failure::TooLarge;
    // The sheet's start tag, with its namespaces, is the longest markup there.
    QTest::newRow("xlsx markup") << fixture(QStringLiteral("recipients-openpyxl.xlsx")) << 6 << Failure::MarkupTooLong;
}

void TestWorkbookReader::limits()
{
    QFETCH(QString, file);
    QFETCH(int, limit);
    QFETCH(Failure, failure);
    Limits limits;
    switch (limit) {
    case 0: limits.maxXlsRows = limits.maxXlsxRows = limits.maxCsvRows = 5; break;
    case 1: limits.maxCellLength = 12; break;
    case 2: limits.maxColumns = 10; break;
    case 3: limits.maxFileBytes = 100; break;
    case 4: limits.maxPartBytes = limits.maxSmallPartBytes = 400; break;
    case 5: limits.maxRowCharacters = 20; break;
    case 6: limits.maxMarkupBytes = 64; break;
    }
    QCOMPARE(failureOf(file, limits), failure);
    QCOMPARE(failureOf(file), Failure::Cancelled); // and reads with the ordinary limits
}

void TestWorkbookReader::progressCanCancel_data()
{
    sameRowsFromEveryWriter_data();
}

void TestWorkbookReader::progressCanCancel()
{
    QFETCH(QString, file);
    struct CancellingSink : SheetSink {
        int calls = 0;
        void row(qint64, const QList<QString>&) override {}
        bool progress(qint64 done, qint64 total) override
        {
            ok = ok && done >= 0 && done <= total;
            return ++calls < 2;
        }
        bool ok = true;
    } sink;
    try {
        readWorkbook(file, QStringLiteral("Sheet1"), sink);
        QFAIL("a cancelled read went on to the end");
    } catch (const WorkbookError& e) {
        QCOMPARE(e.failure(), Failure::Cancelled);
    }
    QVERIFY(sink.ok);
}

QByteArray fixtureBytes(const char* name)
{
    QFile file(fixture(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestWorkbookReader::unreadableText_data()
{
    // A .csv with a byte its encoding cannot read is refused on that byte's row (a row may span
    // lines inside quotes), at that byte's place in the file, whatever comes after; never read
    // as another encoding's nonsense.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("row");
    QTest::addColumn<qint64>("byte"); // 1-based place in the file
    const auto insert = [](QByteArray bytes, const QByteArray& before, const QByteArray& what) {
        return bytes.insert(bytes.indexOf(before), what);
    };
    const QByteArray utf8 = fixtureBytes("recipients-utf8.csv");
    QByteArray stray = insert(utf8, "广州", "\xFF");
    QTest::newRow("utf-8, a stray byte in row 5") << stray << qint64(5) << qint64(stray.indexOf('\xFF') + 1);
    const QByteArray bom = insert(fixtureBytes("recipients-utf8-bom.csv"), "广州", "\xFF");
    QTest::newRow("utf-8 with a byte order mark, a stray byte") << bom << qint64(5) << qint64(bom.indexOf('\xFF') + 1);
    const QByteArray cut = utf8.left(utf8.indexOf("赵六") + 5); // 赵 and two of the three bytes of 六
    QTest::newRow("utf-8, the last character cut") << cut << qint64(7) << qint64(cut.size() - 1);
    // Every field an even number of bytes: the whole file, and the two bytes put in, read as
    // GB18030 without a fault, as nonsense.
    const QByteArray even = QStringLiteral("姓名,城市,收件单位,邮编,地址,手机,电话,内件品名,数量,运单号,备注\n"
                                           "张三,北京,,,海淀,,,茶叶,,,\n")
                                .toUtf8();
    const QByteArray gbkLike = insert(even, "北京", "\xB0\xA1");
    QTest::newRow("utf-8 with two bytes that GBK reads") << gbkLike << qint64(2) << qint64(even.indexOf("北京") + 1);
    const QByteArray gbk = fixtureBytes("recipients-gbk.csv");
    const QByteArray zhaoLiu = QByteArray("\xD5\xD4\xC1\xF9"); // 赵六 in GBK
    const QByteArray gbkCut = gbk.left(gbk.indexOf(zhaoLiu) + 3);
    QTest::newRow("gbk, the last character cut") << gbkCut << qint64(7) << qint64(gbkCut.size());
    const QByteArray gbkStray = insert(gbk, "\xB9\xE3\xD6\xDD" /* 广州 */, "\xFF");
    QTest::newRow("gbk, a byte it has not") << gbkStray << qint64(5) << qint64(gbkStray.indexOf('\xFF') + 1);
}

void TestWorkbookReader::unreadableText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, row);
    QFETCH(qint64, byte);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("orders.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    try {
        readSheet(file.fileName(), QStringLiteral("Sheet1"));
        QFAIL("read");
    } catch (const WorkbookError& e) {
        QCOMPARE(e.failure(), Failure::BadEncoding);
        QCOMPARE(e.row(), row);
        QCOMPARE(e.detail(), QString::number(byte));
    }
}

void TestWorkbookReader::largeExpansions_data()
{
    // Small files that expand to much (make_large.py): a token of markup longer than the cap is
    // refused before it is held (it would be scanned again and again, in time growing with its
    // square), a row's text is bounded, and a long part is read whole when within the limits.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<Failure>("failure"); // Cancelled: read, with the rows of kLargeWorkbookRows
    const qint64 cap = Limits().maxMarkupBytes;
    QTest::newRow("comment past the cap in the sheet") << "sheet-comment" << cap - 6 << Failure::MarkupTooLong;
    QTest::newRow("comment as long as the cap") << "sheet-comment" << cap - 7 << Failure::Cancelled;
    QTest::newRow("attribute past the cap in the shared strings")
        << "strings-attribute" << cap + (1 << 20) << Failure::MarkupTooLong;
    QTest::newRow("20 million unused shared strings before the titles")
        << "empty-strings" << qint64(20'000'000) << Failure::Cancelled;
    QTest::newRow("a row of 64 cells of 32,767 characters") << "wide-row" << qint64(64) << Failure::RowTooLong;
    QTest::newRow("a csv row of 40 cells of 32,767 characters") << "csv-wide-row" << qint64(40) << Failure::RowTooLong;
}

void TestWorkbookReader::largeExpansions()
{
    QFETCH(QString, kind);
    QFETCH(qint64, count);
    QFETCH(Failure, failure);
    QVERIFY(m_large.isValid());
    const QString file = kelvaro::test::makeLargeWorkbook(m_large.path(), kind, count);
    QVERIFY2(!file.isEmpty(), "make_large.py failed");
    QCOMPARE(failureOf(file), failure);
    if (failure == Failure::Cancelled)
        QCOMPARE(numbered(readSheet(file, QStringLiteral("Sheet1"))), kLargeWorkbookRows);
    else if (failure == Failure::RowTooLong) {
        try {
            readSheet(file, QStringLiteral("Sheet1"));
        } catch (const WorkbookError& e) {
            QCOMPARE(e.row(), 3);
        }
    }
    QFile::remove(file);
}

void TestWorkbookReader::progressWhileALargePartIsRead()
{
    // 100 MB of shared strings: the reports come all along by the bytes read, the bar never goes
    // back, and a cancel halfway through stops the reading there.
    QVERIFY(m_large.isValid());
    const QString file = kelvaro::test::makeLargeWorkbook(m_large.path(), QStringLiteral("empty-strings"), 20'000'000);
    QVERIFY(!file.isEmpty());
    struct Watcher : SheetSink {
        void row(qint64, const QList<QString>&) override { ++rows; }
        bool progress(qint64 done, qint64 total) override
        {
            const double fraction = total > 0 ? double(done) / double(total) : 0;
            ok = ok && done >= 0 && done <= total && fraction >= last / double(std::max<qint64>(this->total, 1));
            this->total = total;
            last = done;
            if (done > 0 && done < total)
                ++within;
            if (cancelled)
                ++afterCancel;
            cancelled = cancelled || (cancelHalfway && done >= total / 2);
            return !cancelled;
        }
        bool cancelHalfway = false;
        bool cancelled = false;
        bool ok = true;
        int rows = 0;
        int within = 0;
        int afterCancel = 0;
        qint64 last = 0;
        qint64 total = 1;
    };
    Watcher whole;
    readWorkbook(file, QStringLiteral("Sheet1"), whole);
    QVERIFY(whole.ok);
    QCOMPARE(whole.rows, 2);
    QCOMPARE(whole.last, whole.total);
    QVERIFY2(whole.within >= 100, qPrintable(QString::number(whole.within))); // a report every 256 KB or so

    Watcher halfway;
    halfway.cancelHalfway = true;
    try {
        readWorkbook(file, QStringLiteral("Sheet1"), halfway);
        QFAIL("a cancelled read went on to the end");
    } catch (const WorkbookError& e) {
        QCOMPARE(e.failure(), Failure::Cancelled);
    }
    QVERIFY(halfway.cancelled);
    QCOMPARE(halfway.afterCancel, 0);
    QCOMPARE(halfway.rows, 0); // the sheet's rows come after the shared strings
    QVERIFY(halfway.last < halfway.total);
    QFile::remove(file);
}

void TestWorkbookReader::xlsHelperHasAMemoryLimit()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("under AddressSanitizer the helper runs without an address-space limit (see xlshelper.cpp)");
#endif
    // A helper that maps 1.5 GiB before it says the sheet ended (address space only, no page
    // touched, so at once): it cannot, and reads as a damaged workbook.
    setXlsHelper(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import mmap, sys\n"
                                                       "m = mmap.mmap(-1, 3 << 29)\n"
                                                       "sys.stdout.buffer.write(b'E')\n")});
    const Failure failure = failureOf(fixture(QStringLiteral("recipients-xlwt.xls")));
    // The same helper within its means reads the (empty) sheet.
    setXlsHelper(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import mmap, sys\n"
                                                       "m = mmap.mmap(-1, 1 << 28)\n"
                                                       "sys.stdout.buffer.write(b'E')\n")});
    const Failure within = failureOf(fixture(QStringLiteral("recipients-xlwt.xls")));
    setXlsHelper({}, {});
    QCOMPARE(failure, Failure::Damaged);
    QCOMPARE(within, Failure::Cancelled); // no failure
}

QTEST_GUILESS_MAIN(TestWorkbookReader)
#include "tst_workbookreader.moc"
