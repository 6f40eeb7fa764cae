// Labels in a label printer's own language: the bytes are read back as a printer would (TSPL by
// the small reader below, the format being plain; ZPL by zpl-renderer-js, a renderer others
// wrote), and every barcode in what comes out is decoded by zxing-cpp and zbar. The bars stand
// on whole dots: every bar and space a whole number of modules.
#include "support/barcodescan.h"
#include "support/process.h"
#include "support/tsplreader.h"

#include "printing/barcode.h"
#include "printing/fontmap.h"
#include "printing/labellayout.h"
#include "printing/labelprinter/labeldots.h"
#include "printing/labelprinter/printerlanguage.h"
#include "printing/pageoutput.h"
#include "templates/thermallabel.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace kelvaro;

namespace {

// The same sender is used on every label, and the signature field is filled in.
RowValues senderRow()
{
    return {{"姓名", "张三"}, {"手机", "13800000000"}, {"地址", "上海市浦东新区"}, {"签名", "张"}};
}

// Only the waybill changes between calls; the remark is left empty.
RowValues recipientRow(const QString& waybill)
{
    return {{"姓名", "李四"},     {"城市", "乌鲁木齐"}, {"手机", "13912345678"}, {"地址", "新疆乌鲁木齐市天山区"},
            {"内件品名", "衣服"}, {"数量", "1"},       {"备注", ""},            {"运单号", waybill}};
}

// Gives one page per waybill. The list is copied into the lambda, so page i reads waybills[i] even
// after the caller's list is gone.
PrintSource labelsOf(const QStringList& waybills)
{
    return PrintSource(int(waybills.size()), [waybills](int i) {
        return PrintPage(layoutLabel(thermalLabel(), senderRow(), recipientRow(waybills[i])));
    });
}

// Both decoders on one label; zbar reads the two symbols from the two parts above and below
// 80 mm, as it names a text once per image.
struct Decoded {
    // Everything zxing-cpp found in the whole label, in the order it reports.
    QStringList zxing;
    // Everything zbar found across the top and bottom images together.
    QStringList zbar;
};

Decoded decode(const QImage& label, int dpi, const QString& folder)
{
    Decoded d;
    d.zxing = test::decodeWithZxing(label);
    // The cut sits 80 mm down, truncated to whole dots: 80 / 25.4 × 203 = 639.37 gives 639, and at
    // 300 dpi 944.88 gives 944.
    const int cut = int(80.0 / 25.4 * dpi);
    const QString top = QDir(folder).filePath(QStringLiteral("top.png"));
    const QString bottom = QDir(folder).filePath(QStringLiteral("bottom.png"));
    // The top part covers rows 0 to cut − 1 and the bottom part everything from cut onward. Both
    // files are overwritten on each call.
    label.copy(0, 0, label.width(), cut).save(top);
    label.copy(0, cut, label.width(), label.height() - cut).save(bottom);
    d.zbar = test::decodeWithZbar({top, bottom});
    return d;
}

// The widths of the dark and light runs across a row of a symbol, from its first bar to its
// last.
QList<int> runsAcross(const QImage& grey, int y, int left, int right)
{
    // Leading and trailing light pixels (value 128 and above) are skipped, so the first and last
    // runs are dark and a symbol gives an odd number of runs. A row of light, light, dark, dark,
    // light, dark, light yields 2, 1, 1. A row with no dark pixel yields an empty list.
    QList<int> runs;
    int x = left;
    while (x < right && grey.pixelColor(x, y).value() >= 128)
        ++x;
    int end = right;
    while (end > x && grey.pixelColor(end - 1, y).value() >= 128)
        --end;
    while (x < end) {
        const bool dark = grey.pixelColor(x, y).value() < 128;
        int n = 0;
        while (x < end && (grey.pixelColor(x, y).value() < 128) == dark) {
            ++n;
            ++x;
        }
        runs << n;
    }
    return runs;
}

QString zplRenderer()
{
    // Empty when the variable is unset; each test that needs the renderer checks for this.
    return qEnvironmentVariable("KELVARO_ZPL_RENDERER");
}

} // namespace

class PrinterLanguageTest : public QObject {
    Q_OBJECT

private slots:
    // Fails at once if zbarimg cannot be found on the search path.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        fonts::installSubstitutions();
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty(), "zbarimg");
    }

    void paperInDots_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QSize>("dots");
        // At 203 dpi the paper is measured at 8 dots per mm: 100.01 × 8 = 800.08 gives 800, and
        // 180.45 × 8 = 1443.6 gives 1443, truncated rather than rounded. At 300 dpi it is 300 /
        // 25.4 per mm: 1181.2 gives 1181 and 2131.3 gives 2131.
        QTest::newRow("203 dpi") << 203 << QSize(800, 1443);
        QTest::newRow("300 dpi") << 300 << QSize(1181, 2131);
    }
    void paperInDots()
    {
        QFETCH(int, dpi);
        QFETCH(QSize, dots);
        QCOMPARE(labelDotsSize(dpi), dots);
    }

    void dotsOfABatchAsOfOneLabel()
    {
        // A job draws its labels on buffers kept from one to the next: each comes out as if it
        // were the only one, whatever the label before it left (long texts, a symbol, none).
        RowValues wide = recipientRow(QStringLiteral("773012345678901"));
        wide[QStringLiteral("地址")] = QStringLiteral("新疆维吾尔自治区乌鲁木齐市天山区解放北路一二三号四单元五楼");
        wide[QStringLiteral("姓名")] = QStringLiteral("欧阳晓玲欧阳晓玲");
        // An empty waybill leaves out the symbol, while the "1" row has a symbol with very little
        // text.
        RowValues narrow = recipientRow(QString());
        narrow[QStringLiteral("地址")] = QStringLiteral("北京");
        narrow[QStringLiteral("姓名")] = QStringLiteral("王");
        const QList<RowValues> rows = {wide, narrow, recipientRow(QStringLiteral("1")), wide, narrow};
        for (int dpi : {203, 300}) {
            // One LabelDots object is reused for all five labels at each resolution. Each draw
            // must equal a fresh labelDots of the same label, which shows that nothing carries
            // over from the label before.
            LabelDots batch(dpi);
            for (const RowValues& row : rows) {
                const LabelLayout label = layoutLabel(thermalLabel(), senderRow(), row);
                const QImage alone = labelDots(label, dpi);
                QVERIFY(batch.draw(label) == alone);
            }
        }
    }

    void tsplLabelsScan_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QString>("waybill");
        QTest::addColumn<QString>("scanned");
        const QString twelve = QStringLiteral("771234567890");
        // Each waybill is followed by the text both decoders must report. Line breaks, tabs and
        // spaces at either end are dropped, and full-width digits come out as ASCII digits.
        for (int dpi : {203, 300}) {
            const auto row = [&](const char* tag, const QString& waybill, const QString& scanned) {
                QTest::addRow("%d dpi, %s", dpi, tag) << dpi << waybill << scanned;
            };
            row("12 digits", twelve, twelve);
            row("15 digits", QStringLiteral("773012345678901"), QStringLiteral("773012345678901"));
            row("letters and digits", QStringLiteral("SF1234567890"), QStringLiteral("SF1234567890"));
            row("lower case", QStringLiteral("sf1234567890"), QStringLiteral("sf1234567890"));
            row("25 digits", QStringLiteral("1234567890123456789012345"), QStringLiteral("1234567890123456789012345"));
            row("40 digits", QString(QStringLiteral("1234567890")).repeated(4), QString(QStringLiteral("1234567890")).repeated(4));
            row("a trailing line break", twelve + QStringLiteral("\n"), twelve);
            row("a leading tab", QStringLiteral("\t") + twelve, twelve);
            row("spaces around", QStringLiteral(" ") + twelve + QStringLiteral("  "), twelve);
            row("full-width digits", QStringLiteral("７７１２３４５６７８９０"), twelve);
        }
    }
    // Writes two identical TSPL labels, reads them back as bitmaps of the label's dot size, and
    // decodes both symbols of each.
    void tsplLabelsScan()
    {
        QFETCH(int, dpi);
        QFETCH(QString, waybill);
        QFETCH(QString, scanned);
        LabelPrinterSettings settings;
        settings.language = PrinterLanguage::Tspl;
        settings.dpi = dpi;
        settings.darkness = 10;
        settings.speed = 3;
        settings.gapMm = 3;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QCOMPARE(writePrinterLanguage(out, labelsOf({waybill, waybill}), settings), PrintOutcome::Printed);

        const test::TsplJob job = test::readTspl(out.data(), labelDotsSize(dpi));
        QVERIFY2(job.failure.isEmpty(), qPrintable(job.failure));
        // The header mirrors the settings: the paper size, the 3 mm gap, density 10 and speed 3,
        // in that order.
        QCOMPARE(job.commands.mid(0, 4), (QStringList{"SIZE 100.01 mm,180.45 mm", "GAP 3 mm,0 mm", "DENSITY 10", "SPEED 3"}));
        // One CLS and one PRINT 1,1 for each of the two labels.
        QCOMPARE(job.commands.count(QStringLiteral("CLS")), 2);
        QCOMPARE(job.commands.count(QStringLiteral("PRINT 1,1")), 2);
        QCOMPARE(job.labels.size(), 2);
        for (const QImage& label : job.labels) {
            const Decoded d = decode(label, dpi, m_dir.path());
            // Each label carries two symbols, so each decoder must report the value twice.
            QCOMPARE(d.zxing, (QStringList{scanned, scanned}));
            QCOMPARE(d.zbar, (QStringList{scanned, scanned}));
        }
    }

    void barsOnWholeDots_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("module"); // dots
        // The expected module width in dots at each resolution.
        QTest::newRow("203 dpi") << 203 << 2;
        QTest::newRow("300 dpi") << 300 << 3;
    }
    void barsOnWholeDots()
    {
        // Every bar and every space of both symbols, across three rows of each, is a whole
        // number of modules of the same width, 1 to 4 modules as Code 128 has them.
        QFETCH(int, dpi);
        QFETCH(int, module);
        const LabelLayout label = layoutLabel(thermalLabel(), senderRow(), recipientRow(QStringLiteral("773012345678901")));
        const QImage grey = labelDots(label, dpi).convertToFormat(QImage::Format_Grayscale8);
        // The layout's pixels are 1/96 inch. At 203 dpi the dots are 8 per mm, so 8 × 25.4 / 96 ≈
        // 2.117 dots per layout pixel; at 300 dpi it is 300 / 96 = 3.125.
        const double dotsPerPx = (dpi == 203 ? 8.0 : dpi / 25.4) * 25.4 / 96.0;
        int symbols = 0;
        for (const LabelItem& item : label.items) {
            if (item.modules.empty())
                continue;
            ++symbols;
            // The layout asks for 2 dots per module at both resolutions, whatever the module width
            // in dots that the data row expects.
            QCOMPARE(item.dotsPerModule, 2);
            // The box runs horizontally across the quiet zone and vertically over the symbol's
            // height, converted to dots and truncated.
            const QRect zone(QPoint(int(item.quietZone.left() * dotsPerPx), int(item.symbol.top() * dotsPerPx)),
                             QPoint(int(item.quietZone.right() * dotsPerPx), int(item.symbol.bottom() * dotsPerPx)));
            for (double at : {0.2, 0.5, 0.8}) {
                // Rows are taken at 20%, 50% and 80% of the symbol's height.
                const int y = zone.top() + int(zone.height() * at);
                const QList<int> runs = runsAcross(grey, y, zone.left(), zone.right());
                QVERIFY(runs.size() > 20);
                QCOMPARE(runs.size() % 2, 1); // bars at both ends
                for (int run : runs) {
                    // A run of 6 dots at 203 dpi is 3 modules and passes. A run of 5, or one of 10
                    // (5 modules), fails.
                    QVERIFY2(run % module == 0 && run / module >= 1 && run / module <= 4,
                             qPrintable(QStringLiteral("a run of %1 dots").arg(run)));
                }
            }
        }
        QCOMPARE(symbols, 2);
    }

    void zplLabelsScan_data()
    {
        QTest::addColumn<QStringList>("waybills");
        QTest::addColumn<QStringList>("scanned");
        QTest::addColumn<double>("gap");
        const QString twelve = QStringLiteral("771234567890");
        QTest::newRow("three labels") << QStringList{twelve, QStringLiteral("SF1234567890"), QStringLiteral("773012345678901")}
                                      << QStringList{twelve, QStringLiteral("SF1234567890"), QStringLiteral("773012345678901")}
                                      << 2.0;
        // This row uses a CRLF ending, full-width lower-case letters and a 40-digit value, with a
        // gap of 0.
        QTest::newRow("odd values, continuous roll")
            << QStringList{twelve + QStringLiteral("\r\n"), QStringLiteral("ｓｆ１２３４５６７８９０"),
                           QString(QStringLiteral("1234567890")).repeated(4)}
            << QStringList{twelve, QStringLiteral("sf1234567890"), QString(QStringLiteral("1234567890")).repeated(4)} << 0.0;
    }
    // Writes the labels as ZPL, has the external renderer draw them, and requires every dot of
    // each drawing to match our own 203 dpi bitmap and both symbols to decode.
    void zplLabelsScan()
    {
        // What a Zebra would print, drawn by a renderer of ZPL we did not write: every dot as
        // our label's, and both symbols read.
        QFETCH(QStringList, waybills);
        QFETCH(QStringList, scanned);
        QFETCH(double, gap);
        const QString renderer = zplRenderer();
        QVERIFY2(!renderer.isEmpty() && QFileInfo::exists(renderer), "KELVARO_ZPL_RENDERER: the set-up installs it");
        LabelPrinterSettings settings;
        settings.language = PrinterLanguage::Zpl;
        settings.gapMm = gap;
        const QString zpl = m_dir.filePath(QStringLiteral("labels.zpl"));
        QFile file(zpl);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(writePrinterLanguage(file, labelsOf(waybills), settings), PrintOutcome::Printed);
        file.close();
        // The image for label 0 is removed first, so a file left by an earlier row cannot pass for
        // a new drawing.
        QFile::remove(zpl + QStringLiteral("-0.png"));

        // The ZPL path is passed as both the input and the output prefix. The renderer then writes
        // one PNG per label, named with a -index suffix, and prints the label count.
        const test::ProcessResult run = test::runProgram(QStringLiteral("node"), {renderer, zpl, zpl}, {}, 120000);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(run.out.trimmed(), QString::number(waybills.size()));
        for (int i = 0; i < waybills.size(); ++i) {
            QImage printed(zpl + QStringLiteral("-%1.png").arg(i));
            QVERIFY(!printed.isNull());
            printed = printed.convertToFormat(QImage::Format_Grayscale8);
            const QImage ours = labelDots(layoutLabel(thermalLabel(), senderRow(), recipientRow(waybills[i])), 203)
                                    .convertToFormat(QImage::Format_Grayscale8);
            // The drawing may be larger than our bitmap; only the area our bitmap covers is
            // compared.
            QVERIFY(printed.width() >= ours.width() && printed.height() >= ours.height());
            int differing = 0;
            for (int y = 0; y < ours.height(); ++y)
                for (int x = 0; x < ours.width(); ++x)
                    differing += (qGray(printed.pixel(x, y)) < 128) != (qGray(ours.pixel(x, y)) < 128);
            QCOMPARE(differing, 0);
            const Decoded d = decode(printed.copy(0, 0, ours.width(), ours.height()), 203, m_dir.path());
            QCOMPARE(d.zxing, (QStringList{scanned[i], scanned[i]}));
            QCOMPARE(d.zbar, (QStringList{scanned[i], scanned[i]}));
        }
    }

    // Runs twenty labels as a PDF through the CUPS Zebra driver chain into ZPL, draws the ZPL with
    // the renderer, and decodes each label.
    void pdfThroughTheZebraDriverScans()
    {
        // The system-printer path as a Zebra gets it: the label PDF through CUPS's own ZPL
        // driver chain (pdftopdf, gstoraster, rastertolabel, with the Zebra PPD of CUPS's sample
        // driver at 203 dpi), its ZPL drawn by the renderer, every barcode read by both decoders.
        const QString renderer = zplRenderer();
        QVERIFY2(!renderer.isEmpty() && QFileInfo::exists(renderer), "KELVARO_ZPL_RENDERER: the set-up installs it");
        // ppdc compiles the sample driver file into PPDs in m_dir, and the Zebra one must be named
        // zebra.ppd. Its stderr explains the failure if the file is missing.
        const test::ProcessResult ppdc = test::runProgram(QStringLiteral("ppdc"), {QStringLiteral("-d"), m_dir.path(),
                                                                                   QStringLiteral("/usr/share/cups/drv/sample.drv")});
        const QString ppd = m_dir.filePath(QStringLiteral("zebra.ppd"));
        QVERIFY2(QFileInfo::exists(ppd), qPrintable(ppdc.err));
        QStringList waybills;
        for (int i = 0; i < 20; ++i)
            waybills << QStringLiteral("77%1").arg(3012345678901LL + 7919LL * i);
        const QString pdf = m_dir.filePath(QStringLiteral("driver.pdf"));
        PaintOptions forPrinter;
        // The PDF is written for a 203 dpi printer to match the Resolution option given to the
        // driver.
        forPrinter.printerDpi = 203;
        QVERIFY(writePdf(pdf, labelsOf(waybills), nullptr, forPrinter));
        const QString zpl = m_dir.filePath(QStringLiteral("driver.zpl"));
        const QString cupsfilter = QStandardPaths::findExecutable(QStringLiteral("cupsfilter"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
        QVERIFY(!cupsfilter.isEmpty());
        // The paths reach the script as $0 to $3 instead of being pasted into its text.
        // cupsfilter's output is redirected into the ZPL file.
        const test::ProcessResult driver = test::runProgram(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("\"$0\" -p \"$1\" -e -m printer/foo -o media=Custom.100.01x180.45mm "
                                                                         "-o Resolution=203dpi \"$2\" > \"$3\""),
                                   cupsfilter, ppd, pdf, zpl},
            {}, 300000);
        // Only the last 2000 characters of the driver's stderr are shown.
        QVERIFY2(driver.code == 0, qPrintable(driver.err.right(2000)));
        const test::ProcessResult run = test::runProgram(QStringLiteral("node"), {renderer, zpl, zpl}, {}, 300000);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QCOMPARE(run.out.trimmed(), QString::number(waybills.size()));
        for (int i = 0; i < waybills.size(); ++i) {
            const QImage printed = QImage(zpl + QStringLiteral("-%1.png").arg(i)).convertToFormat(QImage::Format_Grayscale8);
            QVERIFY(!printed.isNull());
            // 800 × 1443 is the label's size in dots at 203 dpi, as paperInDots checks.
            const Decoded d = decode(printed.copy(0, 0, 800, 1443), 203, m_dir.path());
            QCOMPARE(d.zxing, (QStringList{waybills[i], waybills[i]}));
            QCOMPARE(d.zbar, (QStringList{waybills[i], waybills[i]}));
        }
    }

    void pdfBarsSurviveEveryRasteriser_data()
    {
        QTest::addColumn<QString>("rasteriser");
        QTest::addColumn<int>("dpi");
        // Three rasterisers at two resolutions give six rows; only plain "pdftoppm" antialiases.
        for (const char* tool : {"gs", "pdftoppm -aa no", "pdftoppm"})
            for (int dpi : {203, 300})
                QTest::addRow("%s, %d dpi", tool, dpi) << QString::fromLatin1(tool) << dpi;
    }
    void pdfBarsSurviveEveryRasteriser()
    {
        // The label PDF as printer drivers turn it into dots (every dot a shape touches, no
        // grey): written for a printer of that resolution, each bar and each space comes out
        // its modules' width within a dot, and both symbols read in both decoders. A PDF to be
        // looked at, its bars whole, reads in both through an antialiasing rasteriser.
        QFETCH(QString, rasteriser);
        QFETCH(int, dpi);
        const QString waybill = QStringLiteral("773012345678901");
        const LabelLayout label = layoutLabel(thermalLabel(), senderRow(), recipientRow(waybill));
        const QString pdf = m_dir.filePath(QStringLiteral("bars.pdf"));
        // For the antialiasing rasteriser the PDF is written without a printer resolution, as a
        // PDF meant for viewing.
        const bool antialiased = rasteriser == QLatin1String("pdftoppm");
        PaintOptions options;
        if (!antialiased)
            options.printerDpi = dpi;
        QVERIFY(writePdf(pdf, PrintSource(1, [&](int) { return PrintPage(label); }), nullptr, options));
        const QString png = m_dir.filePath(QStringLiteral("bars.png"));
        QFile::remove(png);
        const QString r = QString::number(dpi);
        test::ProcessResult run;
        if (rasteriser == QLatin1String("gs")) {
            // Setting both alpha-bit options to 1 turns off Ghostscript's antialiasing of text and
            // graphics.
            run = test::runProgram(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                                                          QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=pnggray"),
                                                          QStringLiteral("-r") + r, QStringLiteral("-dTextAlphaBits=1"),
                                                          QStringLiteral("-dGraphicsAlphaBits=1"), QStringLiteral("-sOutputFile=") + png, pdf});
        } else {
            QStringList args{QStringLiteral("-r"), r, QStringLiteral("-gray"), QStringLiteral("-png"), QStringLiteral("-singlefile")};
            if (rasteriser.contains(QLatin1String("-aa no")))
                args << QStringLiteral("-aa") << QStringLiteral("no") << QStringLiteral("-aaVector") << QStringLiteral("no");
            // With -singlefile, pdftoppm adds ".png" to the root it is given, so the root is the
            // PNG path without its last four characters.
            run = test::runProgram(QStringLiteral("pdftoppm"), args << pdf << png.chopped(4));
        }
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const QImage grey = QImage(png).convertToFormat(QImage::Format_Grayscale8);
        QVERIFY(!grey.isNull());
        const Decoded d = decode(grey, dpi, m_dir.path());
        QCOMPARE(d.zxing, (QStringList{waybill, waybill}));
        QCOMPARE(d.zbar, (QStringList{waybill, waybill}));
        if (antialiased)
            return; // grey edges: the decoders are the judges
        // The PDF is rasterised at its true resolution, so at 203 dpi this is 203 / 96, not the 8
        // dots per mm used for the label bitmap.
        const double pxPerLayoutPx = dpi / 96.0;
        // The width in dots of a module that spans two of the library's dots.
        const double module = 2 * barcode::kDotMm / 25.4 * dpi;
        for (const LabelItem& item : label.items) {
            if (item.modules.empty())
                continue;
            const int left = int(item.quietZone.left() * pxPerLayoutPx), right = int(item.quietZone.right() * pxPerLayoutPx);
            const int y = int(item.symbol.center().y() * pxPerLayoutPx);
            const QList<int> runs = runsAcross(grey, y, left, right);
            // Each bar gives a dark run and each gap between bars a light run, so n bars give 2n −
            // 1 runs.
            QCOMPARE(runs.size(), int(item.modules.size()) * 2 - 1);
            for (int i = 0; i < runs.size(); ++i) {
                const QRectF& bar = item.modules[size_t(i / 2)];
                // Even runs are bars, whose width is the bar's width in modules. Odd runs are the
                // space between bar i / 2 and the next bar's left edge.
                const double modules = i % 2 == 0 ? bar.width() : item.modules[size_t(i / 2 + 1)].left() - bar.right();
                const double expected = modules * module;
                // Each run may differ from its expected width by at most one dot.
                QVERIFY2(std::abs(runs[i] - expected) <= 1.0,
                         qPrintable(QStringLiteral("%1 %2 of %3 modules is %4 dots, not %5")
                                        .arg(i % 2 ? QStringLiteral("space") : QStringLiteral("bar"))
                                        .arg(i / 2)
                                        .arg(modules)
                                        .arg(runs[i])
                                        .arg(expected)));
            }
        }
    }

    void zplRowsCompressed_data()
    {
        // Rows that take each of ZPL's shorthands, decoded by the renderer above in the test
        // before; here their size: a blank row is one character, a row like the one before one.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("rows"); // one character a row: 0 white, 1 black, h half
        QTest::addColumn<QByteArray>("expected");
        // Each row is one character of the rows string, so "00110" gives a five-row image and a
        // five-character result.
        QTest::newRow("white, repeated, black") << 16 << QStringLiteral("00110") << QByteArray(",:!:,");
        QTest::newRow("left half black") << 16 << QStringLiteral("h") << QByteArray("HF,");
        // A width of 1600 gives 800 black dots in the row, against 8 in the 16-wide case.
        QTest::newRow("long run") << 1600 << QStringLiteral("h") << QByteArray("pF,");
    }
    void zplRowsCompressed()
    {
        QFETCH(int, width);
        QFETCH(QString, rows);
        QFETCH(QByteArray, expected);
        // Index 0 of the colour table is white and index 1 black, so setPixel with true paints a
        // dot black.
        QImage dots(width, int(rows.size()), QImage::Format_Mono);
        dots.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        for (int y = 0; y < rows.size(); ++y)
            for (int x = 0; x < width; ++x)
                dots.setPixel(x, y, rows[y] == QLatin1Char('1') || (rows[y] == QLatin1Char('h') && x < width / 2));
        QCOMPARE(zplCompressedRows(dots), expected);
    }

    void aFailedWriteStopsTheJob()
    {
        // A printer that takes no more (a closed device) ends the job at once as failed.
        QBuffer out;
        out.open(QIODevice::ReadOnly);
        // A buffer opened only for reading cannot take the job, so it fails with CannotStart
        // before any page.
        QCOMPARE(writePrinterLanguage(out, labelsOf({QStringLiteral("1")}), {}), PrintOutcome::CannotStart);
        int pagesDone = 0;
        bool abandoned = false;
        // /dev/full refuses every write. Unbuffered mode makes the refusal show on the write call
        // itself.
        QFile full(QStringLiteral("/dev/full"));
        QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        PrintHooks hooks;
        hooks.pageDone = [&](int) { return ++pagesDone, true; };
        hooks.abandon = [&] { abandoned = true; };
        QCOMPARE(writePrinterLanguage(full, labelsOf({QStringLiteral("1"), QStringLiteral("2")}), {}, hooks),
                 PrintOutcome::PageFailed);
        // The first label's write already fails, so pageDone is never called, but the abandon hook
        // is.
        QCOMPARE(pagesDone, 0);
        QVERIFY(abandoned);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(PrinterLanguageTest)
#include "tst_printerlanguage.moc"
