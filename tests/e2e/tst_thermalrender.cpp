// kelvaro render --thermal on a temporary data.mdb: the labels a thermal window prints,
// read back with pdftotext, and their barcodes with zxing-cpp and zbarimg.
#include "support/barcodescan.h"
#include "support/poppler.h"
#include "support/testdatabase.h"

#include <QImage>
#include <QtTest>

using kelvaro::test::ProcessResult;

// Each test runs the real executable as a separate process on one temporary database, whose rows
// initTestCase inserts once for all tests.
class TestThermalRender : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void labelsOfEachWindow_data();
    void labelsOfEachWindow();
    void dateIsTodaysUnlessFixed();
    void pngOfThePrintAndOfTheScreen();
    void failures_data();
    void failures();

private:
    // Prepends render --thermal to the given arguments and runs the executable named by
    // KELVARO_EXECUTABLE, with the database folder as the third argument of runProgram; failures()
    // looks for the relative x.pdf in that folder.
    ProcessResult render(const QStringList& arguments)
    {
        return kelvaro::test::runProgram(qEnvironmentVariable("KELVARO_EXECUTABLE"),
                                         QStringList{QStringLiteral("render"), QStringLiteral("--thermal")} + arguments, m_db.folder());
    }
    QString out(const QString& name) const { return m_db.folder() + QLatin1Char('/') + name; }
    // The words poppler reads on one page, counted from 0; a page past the end gives an empty
    // list, so checks on it fail through missing words and not through an out-of-range index.
    QStringList words(const QString& pdf, int page) const
    {
        QStringList list;
        const auto pages = kelvaro::test::poppler::words(pdf);
        if (page < pages.size())
            for (const auto& w : pages[page])
                list << w.text;
        return list;
    }

    kelvaro::test::TestDatabase m_db;
};

void TestThermalRender::initTestCase()
{
    QVERIFY(m_db.isValid());
    // Two senders and three recipients, and no excel rows, so that book stays empty. Each
    // recipient's waybill ends in one less than the digit of its name, which labelsOfEachWindow
    // relies on.
    m_db.insert(QStringLiteral("outr"), {{{"姓名", "SNAME1"}, {"签名", "SSIGN1"}}, {{"姓名", "SNAME2"}, {"签名", "SSIGN2"}}});
    m_db.insert(QStringLiteral("inr"), {{{"姓名", "RNAME1"}, {"运单号", "771234567890"}},
                                        {{"姓名", "RNAME2"}, {"运单号", "771234567891"}},
                                        {{"姓名", "RNAME3"}, {"运单号", "771234567892"}}});
}

void TestThermalRender::labelsOfEachWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("names"); // the recipient on each label
    QTest::addColumn<QString>("signature");
    // Each names entry stands for one expected page, in order; an empty name marks a label with
    // the sender only. Without --sender-row the expected signature is the first sender's.
    QTest::newRow("TRddForm, row 2") << QStringList{"--row", "2"} << QStringList{"RNAME2"} << "SSIGN1";
    QTest::newRow("TPrdForm, sender 2") << QStringList{"--batch", "--sender-row", "2"}
                                        << QStringList{"RNAME1", "RNAME2", "RNAME3"} << "SSIGN2";
    QTest::newRow("TErdForm, empty book") << QStringList{"--source", "excel"} << QStringList{QString()} << "SSIGN1";
    QTest::newRow("TPerdForm, empty book") << QStringList{"--source", "excel", "--batch"} << QStringList{QString()} << "SSIGN1";
}

void TestThermalRender::labelsOfEachWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, names);
    QFETCH(QString, signature);
    const QString pdf = out(QStringLiteral("labels.pdf"));
    // A fixed date makes the printed text predictable; each data row writes to the same file.
    const ProcessResult r = render(arguments + QStringList{"--date", "2026-03-05", "-o", pdf});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // One page per expected label: the batch over three recipients gives three pages, and each
    // other row gives one.
    QCOMPARE(kelvaro::test::poppler::pageSizes(pdf).size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        const QStringList printed = words(pdf, i);
        QVERIFY2(printed.contains(QStringLiteral("2026-03-05")), qPrintable(printed.join(' ')));
        QVERIFY(printed.contains(signature));
        // Barcode pages count from 1, while words() counts from 0, hence i + 1.
        const kelvaro::test::BarcodeScan scan = kelvaro::test::scanPdfPage(pdf, i + 1, 203, {80.0});
        if (names[i].isEmpty()) { // the sender alone
            // RNAME1 is the first recipient, so its absence shows that no recipient reached the
            // sender-only label.
            QVERIFY(!printed.contains(QStringLiteral("RNAME1")));
            QVERIFY(scan.zxing.isEmpty() && scan.zbar.isEmpty());
            continue;
        }
        QVERIFY(printed.contains(names[i]));
        // Rebuilds the waybill from the name: RNAME2 gives 2 - 1 = 1, so 771234567891, matching
        // the rows of initTestCase.
        const QString waybill = QStringLiteral("77123456789%1").arg(names[i].right(1).toInt() - 1);
        // Each label carries its waybill twice, and both decoders must read both copies.
        QCOMPARE(scan.zxing, QStringList({waybill, waybill}));
        QCOMPARE(scan.zbar, QStringList({waybill, waybill}));
    }
}

void TestThermalRender::dateIsTodaysUnlessFixed()
{
    const QString pdf = out(QStringLiteral("today.pdf"));
    // The date is taken before and after the run, so a run that crosses midnight still matches one
    // of them.
    const QString before = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const ProcessResult r = render({"-o", pdf});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString after = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QStringList printed = words(pdf, 0);
    QVERIFY2(printed.contains(before) || printed.contains(after), qPrintable(printed.join(' ')));
    // Leading zeros kept, hyphens between.
    QVERIFY(render({"--date", "2027-01-09", "-o", pdf}).code == 0);
    // The same file is overwritten, so page 0 now shows the fixed date.
    QVERIFY(words(pdf, 0).contains(QStringLiteral("2027-01-09")));
}

void TestThermalRender::pngOfThePrintAndOfTheScreen()
{
    const QString print = out(QStringLiteral("print.png"));
    const QString screen = out(QStringLiteral("screen.png"));
    QCOMPARE(render({"--dpi", "203", "-o", print}).code, 0);
    QCOMPARE(render({"--screen", "-o", screen}).code, 0);
    const QImage printed(print);
    QCOMPARE(printed.size(), QSize(799, 1442)); // 100.01 x 180.45 mm at 203 dpi
    // Only the print is decoded. With no --row it carries the first recipient's waybill, twice.
    QCOMPARE(kelvaro::test::decodeWithZxing(printed), QStringList({"771234567890", "771234567890"}));
    const QImage shown(screen);
    QCOMPARE(shown.size(), QSize(378, 682)); // the paper at 96 dpi, the blank label over its band
    // The blank label is on screen only: grey of its frame near the corner, none in print.
    const auto grey = [](const QImage& image, const QRect& area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const int g = qGray(image.pixel(x, y));
                n += g > 60 && g < 220 ? 1 : 0;
            }
        return n;
    };
    // A strip at the left edge, 8 px wide and rows 300 to 379, where the blank label's frame
    // passes on screen.
    QVERIFY(grey(shown, QRect(0, 300, 8, 80)) > 0);
    // The print is scaled to the screen size first, so the same strip covers the same part of the
    // paper.
    QCOMPARE(grey(printed.scaled(378, 682), QRect(0, 300, 8, 80)), 0);
}

void TestThermalRender::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Exit code 2 goes with the usage text; 1 goes with values that are refused.
    QTest::newRow("a template too") << QStringList{"--template", "1", "-o", "x.pdf"} << 2 << "用法：kelvaro";
    QTest::newRow("not a date") << QStringList{"--date", "5.3.2026", "-o", "x.pdf"} << 1 << "日期“5.3.2026”无效";
    // A date in the right form but not on the calendar is refused as well.
    QTest::newRow("no such day") << QStringList{"--date", "2026-02-30", "-o", "x.pdf"} << 1 << "无效";
    // Only three recipients exist, so row 4 is past the end.
    QTest::newRow("row past the end") << QStringList{"--row", "4", "-o", "x.pdf"} << 1 << "没有第 4 行";
    // --date as the last argument has no value to take.
    QTest::newRow("a date without its value") << QStringList{"-o", "x.pdf", "--date"} << 2 << "用法：kelvaro";
    QTest::newRow("a date given twice") << QStringList{"--date", "2026-03-05", "--date", "2026-03-06", "-o", "x.pdf"} << 2
                                        << "用法：kelvaro";
    // render() already passes --thermal once, so this row gives it twice.
    QTest::newRow("--thermal given twice") << QStringList{"--thermal", "-o", "x.pdf"} << 2 << "用法：kelvaro";
}

void TestThermalRender::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QString, message);
    const ProcessResult r = render(arguments);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // No failure may leave an output file behind.
    QVERIFY(!QFile::exists(out(QStringLiteral("x.pdf"))));
    // --date belongs to the labels alone.
    const ProcessResult waybill = kelvaro::test::runProgram(
        qEnvironmentVariable("KELVARO_EXECUTABLE"), {"render", "--template", "1", "--date", "2026-03-05", "-o", "y.pdf"}, m_db.folder());
    // Exit code 2 because this command has no --thermal; it runs once for every data row.
    QCOMPARE(waybill.code, 2);
}

QTEST_MAIN(TestThermalRender)
#include "tst_thermalrender.moc"
