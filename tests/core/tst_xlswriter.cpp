// The .xls writer, judged by readers we did not write: FreeXL, xlrd, gnumeric's ssconvert
// for the workbook, olefile for the compound document around it.
#include "support/workbookreaders.h"

#include "books/compounddocument.h"
#include "books/fileerror.h"
#include "books/xlswriter.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace kelvaro;
using kelvaro::test::ReadWorkbook;

using Table = QList<QStringList>;

namespace {

// The eleven titles every test workbook starts with; each reader's first row of each sheet must
// equal them, and row() pads every row to their count.
const QStringList kTitles = {"姓名", "城市", "收件单位", "邮编", "地址", "手机", "电话", "内件品名", "数量", "运单号", "备注"};

// Writes titles and rows to path; the sheet count.
int writeWorkbook(const QString& path, const QStringList& titles, const Table& rows)
{
    // The writer takes the titles up front and sees each row as an array of titles.size() string
    // views. The views point into the strings of rows, which outlive each addRow call.
    XlsWriter writer(titles);
    // One vector of views is refilled for every row, so each row needs at least as many cells as
    // there are titles; row() makes sure of that.
    std::vector<QStringView> cells(static_cast<size_t>(titles.size()));
    for (const QStringList& row : rows) {
        for (int c = 0; c < titles.size(); ++c)
            cells[static_cast<size_t>(c)] = row.at(c);
        writer.addRow(cells.data());
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    // The writer hands its bytes to this sink in pieces; a short write makes the sink return
    // false, and write() then returns false.
    const bool ok = writer.write([&file](const char* data, qsizetype size) { return file.write(data, size) == size; });
    // -1 for a file that will not open or a failed write, so that a comparison with a sheet count
    // fails.
    return ok ? writer.sheetCount() : -1;
}

// Readers leave out a row's blank trailing cells, so written rows are cut the same way before
// comparing: {"a", "", "b", "", ""} becomes {"a", "", "b"}, and an all-empty row becomes an empty
// list.
QStringList trimmed(QStringList row)
{
    while (!row.isEmpty() && row.last().isEmpty())
        row.removeLast();
    return row;
}

Table trimmedRows(const Table& rows)
{
    Table result;
    for (const QStringList& row : rows)
        result << trimmed(row);
    return result;
}

QStringList row(std::initializer_list<QString> cells)
{
    // Pads with empty cells up to the number of titles: row({"短"}) is "短" and ten empty cells. A
    // longer list is kept as it is.
    QStringList r(cells);
    while (r.size() < kTitles.size())
        r << QString();
    return r;
}

// Realistic rows, each different, some columns empty.
Table manyRows(int count)
{
    Table rows;
    rows.reserve(count);
    // The columns vary by i. The city alternates, the company is empty in two rows of three, and
    // the remark is present in one row of five. The postcode is six digits with leading zeros, so
    // i = 42 gives "000042", which must stay text. The mobile number gives "13800000042".
    for (int i = 0; i < count; ++i)
        rows << row({QStringLiteral("收件人%1").arg(i), i % 2 ? QStringLiteral("杭州") : QStringLiteral("Paris"),
                     i % 3 ? QString() : QStringLiteral("公司%1").arg(i % 97), QStringLiteral("%1").arg(i % 1000000, 6, 10, QLatin1Char('0')),
                     QStringLiteral("中山路%1号").arg(i), QStringLiteral("138%1").arg(i, 8, 10, QLatin1Char('0')), QString(),
                     QStringLiteral("衣服"), QString::number(i % 7 + 1), QStringLiteral("YT%1").arg(i, 10, 10, QLatin1Char('0')),
                     i % 5 ? QString() : QStringLiteral("第%1行").arg(i + 2)});
    return rows;
}

// Texts that readers and writers like to turn into something else.
Table awkwardRows()
{
    // Each text could be read as a number, formula, date, time, boolean or error, or it holds
    // quotes, commas, a line break or a tab. Some hold characters outside the BMP. The all-empty
    // row must still come back as a row, trimmed to nothing.
    return {
        row({"张三", "北京", "", "000123", "中山路1号", "13812345678", "0571-88888888", "书", "1", "1234567890123456789", "备注"}),
        row({"王\"五\"", "上海", "引号\"和,逗号", "", "第一行\n第二行", "+8613812345678", "", "", "0", "", "含\t制表符"}),
        row({"café 1€", "1e5", "TRUE", "=1+1", "  前后空格  ", "2024-01-02", "12:30", "1/2", "-0", "0x1F", "#N/A"}),
        row({}),
        row({"📦快递", "𠀀字", "", "", "ÿ", "\u00A0", "", "", "", "", "最后一行"}),
    };
}

QString repeated(const QString& piece, int times)
{
    // times of 0 or less gives an empty string.
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Strings longer than one record (8,224 bytes), in both encodings and with surrogate pairs,
// among strings of every length so that record boundaries fall everywhere. Each stays within
// two records, the most FreeXL follows a string across.
Table longRows()
{
    Table rows;
    QString chinese;
    // 8,000 CJK characters from U+4E00 upward, wrapping every 20,000.
    for (int i = 0; i < 8000; ++i)
        chinese += QChar(0x4E00 + i % 20000);
    QString latin(16000, QChar());
    for (int i = 0; i < latin.size(); ++i)
        latin[i] = QChar(u'a' + i % 26);
    // A fixed seed, so every run writes the same rows.
    QRandomGenerator random(7);
    for (int i = 0; i < 3000; ++i) {
        const int length = 1 + static_cast<int>(random.bounded(60));
        QString text;
        for (int k = 0; k < length; ++k) {
            const quint32 pick = random.bounded(10);
            // Half ASCII letters, three in ten CJK and two in ten from U+00C0 onward. About one
            // text in twenty also ends with an emoji, a surrogate pair.
            text += pick < 5 ? QChar(u'a' + static_cast<char16_t>(random.bounded(26)))
                   : pick < 8 ? QChar(static_cast<char16_t>(0x4E00 + random.bounded(500)))
                              : QChar(static_cast<char16_t>(0xC0 + random.bounded(60)));
        }
        if (random.bounded(20) == 0)
            text += QStringLiteral("😀");
        rows << row({text, QString::number(i)});
        // This adds a long row at i = 10, 1010 and 2010, with lengths shifted by i. At i = 10 it
        // holds 7,999 CJK characters, 15,990 letters and 3,999 emoji; at i = 2010 it holds 7,799,
        // 13,990 and 3,799.
        if (i % 1000 == 10)
            rows << row({chinese.left(8000 - i / 10), latin.left(16000 - i), repeated(QStringLiteral("😀"), 4000 - i / 10)});
    }
    return rows;
}

// Texts as long as a cell holds (32,767 characters) span up to eight records.
Table longestRows()
{
    QString chinese;
    for (int i = 0; i < XlsWriter::kMaxTextLength; ++i)
        chinese += QChar(0x4E00 + i % 20000);
    // The emoji text is 16,000 surrogate pairs, 32,000 UTF-16 code units. The second row checks
    // that what follows the longest cells is read in its place.
    return {row({chinese, QString(30000, QChar(u'x')), repeated(QStringLiteral("😀"), 16000), QStringLiteral("下一格")}),
            row({QStringLiteral("短")})};
}

} // namespace

class TestXlsWriter : public QObject {
    Q_OBJECT
private slots:
    void readersSeeTheSameTexts_data();
    void readersSeeTheSameTexts();
    void rowsBeyondOneSheetGoOnInMoreSheets_data();
    void rowsBeyondOneSheetGoOnInMoreSheets();
    void whatAnXlsCannotHoldIsRefused();
    void compoundDocumentOfAnySize();

private:
    // Holds every file the tests write; names come from data tags or row counts, so cases do not
    // overwrite one another.
    QTemporaryDir m_dir;
};

void TestXlsWriter::readersSeeTheSameTexts_data()
{
    QTest::addColumn<Table>("rows");
    QTest::addColumn<QStringList>("readers");
    const QStringList all = {"FreeXL", "xlrd", "ssconvert"};
    QTest::newRow("no rows: titles only") << Table{} << all;
    QTest::newRow("texts kept as typed") << awkwardRows() << all;
    QTest::newRow("long texts across records") << longRows() << all;
    // FreeXL is left out here, since these texts span more records than it follows.
    QTest::newRow("texts as long as a cell holds") << longestRows() << QStringList{"xlrd", "ssconvert"};
    QTest::newRow("2,000 rows") << manyRows(2000) << all;
}

void TestXlsWriter::readersSeeTheSameTexts()
{
    QFETCH(Table, rows);
    QFETCH(QStringList, readers);
    const QString path = m_dir.filePath(QStringLiteral("%1.xls").arg(QTest::currentDataTag()));
    // Every case here stays below a sheet's 65,535 data rows, so one sheet is expected.
    QCOMPARE(writeWorkbook(path, kTitles, rows), 1);

    QList<ReadWorkbook> books;
    // Any name other than FreeXL and xlrd is read with ssconvert.
    for (const QString& reader : readers)
        books << (reader == QLatin1String("FreeXL") ? test::readWithFreeXL(path)
                  : reader == QLatin1String("xlrd")  ? test::readWithXlrd(path)
                                                     : test::readWithSsconvert(path));
    for (int i = 0; i < books.size(); ++i) {
        const ReadWorkbook& book = books[i];
        const QByteArray who = readers[i].toUtf8();
        QVERIFY2(book.error.isEmpty(), qPrintable(readers[i] + QLatin1String(": ") + book.error));
        QCOMPARE(book.sheetNames, QStringList{"Sheet1"});
        QVERIFY2(!book.sheets[0].isEmpty(), who.constData());
        QCOMPARE(book.sheets[0].first(), kTitles);
        // Every cell must come back as text, not a number, date or boolean; the first five
        // offenders are shown.
        QVERIFY2(book.nonTextCells.isEmpty(), qPrintable(book.nonTextCells.mid(0, 5).join(QLatin1Char(' '))));
        const Table got = book.sheets[0].mid(1);
        const Table expected = trimmedRows(rows);
        QCOMPARE(got.size(), expected.size());
        // The message names the reader and the sheet row. r + 2 counts the titles as row 1 and r
        // from 0. Both sides are cut to 200 characters.
        for (int r = 0; r < got.size(); ++r)
            QVERIFY2(got[r] == expected[r], qPrintable(QStringLiteral("%1, row %2: %3 instead of %4")
                                                           .arg(readers[i])
                                                           .arg(r + 2)
                                                           .arg(got[r].join(QLatin1Char('|')).left(200),
                                                                expected[r].join(QLatin1Char('|')).left(200))));
    }
    // Text cells carry the text format "@", so a spreadsheet keeps them text when edited.
    QCOMPARE(books[readers.indexOf(QStringLiteral("xlrd"))].textFormats, QStringList{"@"});
}

void TestXlsWriter::rowsBeyondOneSheetGoOnInMoreSheets_data()
{
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QList<int>>("rowsPerSheet");
    QTest::addColumn<bool>("xlrd"); // xlrd takes long over large books: the smaller cases
    QTest::newRow("65,535 rows: one full sheet") << 65535 << QList<int>{65535} << true;
    QTest::newRow("65,536 rows: one row on Sheet2") << 65536 << QList<int>{65535, 1} << true;
    // 140,000 = 2 × 65,535 + 8,930.
    QTest::newRow("140,000 rows: three sheets") << 140000 << QList<int>{65535, 65535, 8930} << false;
}

void TestXlsWriter::rowsBeyondOneSheetGoOnInMoreSheets()
{
    QFETCH(int, rowCount);
    QFETCH(QList<int>, rowsPerSheet);
    QFETCH(bool, xlrd);
    const Table rows = manyRows(rowCount);
    const QString path = m_dir.filePath(QStringLiteral("rows%1.xls").arg(rowCount));
    QCOMPARE(writeWorkbook(path, kTitles, rows), rowsPerSheet.size());
    // The count the writer reports must agree with the one sheetCountFor derives from the row
    // count alone.
    QCOMPARE(XlsWriter::sheetCountFor(rowCount), rowsPerSheet.size());

    QStringList names;
    for (int s = 1; s <= rowsPerSheet.size(); ++s)
        names << QStringLiteral("Sheet%1").arg(s);
    QList<ReadWorkbook> books = {test::readWithFreeXL(path)};
    if (xlrd)
        books << test::readWithXlrd(path);
    for (const ReadWorkbook& book : books) {
        QVERIFY2(book.error.isEmpty(), qPrintable(book.error));
        QCOMPARE(book.sheetNames, names);
        QVERIFY(book.nonTextCells.isEmpty());
        for (int s = 0; s < rowsPerSheet.size(); ++s) {
            // Each sheet repeats the titles above its own rows.
            QCOMPARE(book.sheets[s].size(), rowsPerSheet[s] + 1);
            QCOMPARE(book.sheets[s].first(), kTitles);
        }
        // Taken across the sheets in order, the rows below the titles must equal the written rows,
        // trimmed.
        QVERIFY(book.rowsBelowTitles() == trimmedRows(rows));
    }
}

void TestXlsWriter::whatAnXlsCannotHoldIsRefused()
{
    // Gives the FileError message, or an empty string when nothing is refused. write() is never
    // called, so refusals must come from the constructor or addRow.
    const auto refused = [](const QStringList& titles, const Table& rows) {
        try {
            XlsWriter writer(titles);
            for (const QStringList& row : rows) {
                std::vector<QStringView> cells(row.cbegin(), row.cend());
                writer.addRow(cells.data());
            }
        } catch (const FileError& e) {
            return e.message();
        }
        return QString();
    };
    // The second data row's second cell is one character over the limit. The message must name row
    // 3, counting titles as row 1, and the title 城市 of that column.
    const QString tooLong = refused(kTitles, {row({"a"}), row({"b", QString(XlsWriter::kMaxTextLength + 1, QChar(u'x'))})});
    QVERIFY2(tooLong.contains(QStringLiteral("第3行")) && tooLong.contains(QStringLiteral("城市")), qPrintable(tooLong));
    QStringList wide;
    // c runs to kMaxColumns inclusive, giving one title too many. After removeLast exactly
    // kMaxColumns are accepted.
    for (int c = 0; c <= XlsWriter::kMaxColumns; ++c)
        wide << QStringLiteral("列%1").arg(c);
    QVERIFY(!refused(wide, {}).isEmpty());
    wide.removeLast();
    QVERIFY(refused(wide, {}).isEmpty());
}

void TestXlsWriter::compoundDocumentOfAnySize()
{
    // Sizes around the edges: the 4,096-byte minimum, a FAT sector's 128 sectors filling up
    // exactly, the 109 FAT sectors the header lists, and files whose FAT goes on in one and
    // in several DIFAT sectors.
    QList<quint64> sizes = {0, 1, 4095, 4096, 4097, 100000};
    for (quint64 fatSectors : {1, 2, 108, 109, 110}) {
        // Past 109 FAT sectors, one DIFAT sector is counted.
        const quint64 difat = fatSectors > 109 ? 1 : 0;
        // This is what that many FAT sectors' 128 entries each can address, less the FAT and DIFAT
        // sectors and one sector more. For one FAT sector: 128 − 1 − 1 − 0 = 126; for 110: 14,080
        // − 1 − 110 − 1 = 13,968.
        const quint64 streamSectors = fatSectors * 128 - 1 - fatSectors - difat;
        for (qint64 delta : {-1, 0, 1})
            sizes << (streamSectors + static_cast<quint64>(delta)) * 512 - 100;
    }
    sizes << 20'000'000;

    // For each file, olefile reads with incorrect-structure defects raised. It prints the entries,
    // the Workbook stream's length and SHA-1, and whether the stream is below the mini-stream
    // cutoff.
    QStringList arguments = {"-c",
                             "import hashlib, olefile, sys\n"
                             "for path in sys.argv[1:]:\n"
                             "    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)\n"
                             "    data = ole.openstream('Workbook').read()\n"
                             "    mini = ole.get_size('Workbook') < ole.minisectorcutoff\n"
                             "    print(ole.listdir(), len(data), hashlib.sha1(data).hexdigest(), 'mini' if mini else 'big')\n"};
    QStringList expected;
    QRandomGenerator random(11);
    for (quint64 size : sizes) {
        QByteArray stream(static_cast<qsizetype>(size), Qt::Uninitialized);
        for (char& b : stream)
            b = static_cast<char>(random.generate());
        const QString path = m_dir.filePath(QStringLiteral("cfb%1.bin").arg(size));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const auto sink = [&file](const char* data, qsizetype n) { return file.write(data, n) == n; };
        // The stream's full size is given before any byte. The calls go begin, then writeStream,
        // then finish.
        CompoundDocumentWriter writer(QStringLiteral("Workbook"), size, sink);
        QVERIFY(writer.begin());
        // In uneven pieces, as the workbook writer hands them over.
        for (qsizetype at = 0; at < stream.size();) {
            // Pieces of 1 to 70,000 bytes, the last one cut to what is left.
            const qsizetype piece = std::min<qsizetype>(stream.size() - at, 1 + random.bounded(70000));
            QVERIFY(writer.writeStream(stream.constData() + at, piece));
            at += piece;
        }
        QVERIFY(writer.finish());
        file.close();
        // The bytes written must match the size the writer computed.
        QCOMPARE(static_cast<quint64>(QFileInfo(path).size()), writer.documentSize());
        arguments << path;
        // Shorter streams are expected back padded with zeros to 4,096 bytes, so every one is
        // "big". Size 0 reads as 4,096 zero bytes; 4,097 is unchanged.
        const QByteArray padded = stream + QByteArray(static_cast<qsizetype>(std::max<quint64>(size, 4096) - size), '\0');
        expected << QStringLiteral("[['Workbook']] %1 %2 big")
                        .arg(padded.size())
                        .arg(QString::fromLatin1(QCryptographicHash::hash(padded, QCryptographicHash::Sha1).toHex()));
    }
    QProcess python;
    // One run checks every file. The lines must come in the order of sizes, and stderr is shown on
    // a nonzero exit.
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    QVERIFY(python.waitForFinished(300000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
}

QTEST_GUILESS_MAIN(TestXlsWriter)
#include "tst_xlswriter.moc"
