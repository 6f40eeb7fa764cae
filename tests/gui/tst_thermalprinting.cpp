// 直接打印 of the thermal windows on the real default printer (CUPS, cups-pdf queue): every
// label of the job comes out at 100.01 x 180.45 mm and every barcode on it is read back by
// zxing-cpp and by zbarimg from a 203 dpi rasterisation of what the printer produced.
#include "cupsoutput.h"
#include "printwindowfixture.h"

#include "support/barcodescan.h"
#include "support/poppler.h"
#include "support/smalldisk.h"

#include "app/printwindows/printerresolution.h"
#include "app/printwindows/thermalprintwindow.h"
#include "printing/windowpages.h"

#include <QPrinterInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QTimer>

using namespace kelvaro;
namespace cups = kelvaro::test::cups;

class TestThermalPrinting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void everyBarcodeOfABatchScans();
    void singleLabelAndAPrintFromThePreview();
    void cancelledJobPrintsNothing();
    void refusingQueueIsReported();
    void fullTemporaryFolderIsToldAndNothingPrints();

private:
    ThermalPrintWindow* open(TemplateWindow kind, const QString& tag)
    {
        m_job = cups::uniqueJobName(tag);
        auto* w = qobject_cast<ThermalPrintWindow*>(f.startup->window(thermalWindowName(kind)));
        w->prepare(m_job + QStringLiteral(" 热敏快递单模板")); // the caption names the job
        w->show();
        QApplication::setActiveWindow(w);
        if (!QTest::qWaitForWindowExposed(w))
            QTest::qFail("window not exposed", __FILE__, __LINE__);
        return w;
    }
    // The first pages of a printed PDF: 100.01 x 180.45 mm, and both barcodes read the row's
    // number when the page is turned into the queue's dots as a printer's driver does.
    void expectLabels(const QString& pdf, const QStringList& waybills)
    {
        const cups::PdfInfo info = cups::pdfInfo(pdf);
        QVERIFY(info.pages >= int(waybills.size()));
        QVERIFY2(qAbs(info.pageSizePt.width() - 283.5) <= 1 && qAbs(info.pageSizePt.height() - 511.5) <= 1,
                 qPrintable(QStringLiteral("%1 x %2 pt").arg(info.pageSizePt.width()).arg(info.pageSizePt.height())));
        for (int i = 0; i < waybills.size(); ++i) {
            const test::BarcodeScan scan = test::scanPrintedPage(pdf, i + 1, queueDpi(), {80.0});
            const QStringList both = {waybills[i], waybills[i]};
            QVERIFY2(scan.zxing == both, qPrintable(QStringLiteral("page %1, zxing: %2").arg(i + 1).arg(scan.zxing.join(','))));
            QVERIFY2(scan.zbar == both, qPrintable(QStringLiteral("page %1, zbar: %2").arg(i + 1).arg(scan.zbar.join(','))));
        }
    }

    static int queueDpi() { return defaultPrinterDpi(QPrinterInfo::defaultPrinter().printerName()).value_or(203); }

    test::ProgramFixture f;
    QString m_job;
};

void TestThermalPrinting::initTestCase()
{
    if (!cups::schedulerRunning()) {
        if (qEnvironmentVariable("KELVARO_NO_CUPS") == QLatin1String("1"))
            QSKIP("CUPS is absent on purpose (KELVARO_NO_CUPS=1): the printing tests do not run");
        QFAIL("CUPS is not running: start it with scripts/cups-pdf.sh start (scripts/test.sh does)");
    }
    QVERIFY2(!QPrinterInfo::defaultPrinter().isNull(), "no default printer: run through ctest (LPDEST=PDF)");
}

void TestThermalPrinting::cleanup()
{
    f.stop();
    if (!m_job.isEmpty())
        for (const QString& pdf : cups::waitForPdfs(m_job, 0, 0))
            QFile::remove(pdf);
    m_job.clear();
}

void TestThermalPrinting::everyBarcodeOfABatchScans()
{
    // Numbers as couriers issue them, one that Code 128 cannot carry, and one missing: a batch
    // never stops for them.
    const QStringList waybills = {"771234567890", "SF1234567890", "YT9876543210123", "", "中通12345"};
    QList<QHash<QString, QString>> rows;
    for (int i = 0; i < waybills.size(); ++i)
        rows.push_back({{"姓名", QStringLiteral("收件人%1").arg(i + 1)}, {"城市", "北京"}, {"地址", "北京市朝阳区建国路 88 号"},
                        {"运单号", waybills[i]}});
    f.start({{{"姓名", "寄件人甲"}, {"手机", "13800000001"}, {"地址", "杭州市西湖区文三路 1 号"}, {"签名", "甲"}}}, rows);
    ThermalPrintWindow* w = open(TemplateWindow::RecipientBatch, QStringLiteral("labels"));
    test::inWindow<QToolButton>(w, QStringLiteral("SpeedButton5"))->click();
    const QStringList pdfs = cups::waitForPdfs(m_job, 1);
    QCOMPARE(pdfs.size(), 1);
    QVERIFY(f.messages.shown().isEmpty());
    QCOMPARE(cups::pdfInfo(pdfs[0]).pages, 5);
    expectLabels(pdfs[0], waybills.mid(0, 3));
    // The last two labels print without a symbol.
    for (int page : {4, 5}) {
        const test::BarcodeScan scan = test::scanPdfPage(pdfs[0], page, 203, {80.0});
        QVERIFY(scan.zxing.isEmpty() && scan.zbar.isEmpty());
        QVERIFY(cups::inkCount(scan.grey) > 1000); // the rest of the label is there
    }
}

void TestThermalPrinting::singleLabelAndAPrintFromThePreview()
{
    f.start({{{"姓名", "寄件人甲"}, {"签名", "甲"}}}, {}, {{{"姓名", "导入甲"}, {"运单号", "JD0012345678"}}});
    ThermalPrintWindow* w = open(TemplateWindow::ImportSingle, QStringLiteral("preview"));
    test::whileModal([w] { test::inWindow<QToolButton>(w, QStringLiteral("SpeedButton1"))->click(); },
                     [](QWidget* preview) { test::inWindow<QToolButton>(preview, QStringLiteral("PrintButton"))->click(); });
    test::inWindow<QToolButton>(w, QStringLiteral("SpeedButton5"))->click();
    const QStringList pdfs = cups::waitForPdfs(m_job, 2);
    QCOMPARE(pdfs.size(), 2);
    for (const QString& pdf : pdfs) {
        QCOMPARE(cups::pdfInfo(pdf).pages, 1);
        expectLabels(pdf, {QStringLiteral("JD0012345678")});
    }
    // Both jobs are the same label: 直接打印 sends the program's own PDF, the preview prints
    // through Qt's printer; the same marks in the queue's dots, within three of them (the two
    // writers place the page a dot apart), the bars narrowed alike.
    const QImage one = test::poppler::rasteriseAsPrinter(pdfs[0], 1, queueDpi());
    const QImage other = test::poppler::rasteriseAsPrinter(pdfs[1], 1, queueDpi());
    QCOMPARE(one.size(), other.size());
    const int ink = cups::inkCount(one), mismatch = cups::inkMismatch(one, other, 3);
    QVERIFY2(ink > 3000 && mismatch * 200 < ink, qPrintable(QStringLiteral("%1 of %2 dots of ink differ").arg(mismatch).arg(ink)));
}

void TestThermalPrinting::cancelledJobPrintsNothing()
{
    QList<QHash<QString, QString>> rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back({{"姓名", QStringLiteral("收件人%1").arg(i + 1)}, {"运单号", QString::number(771234567890LL + i)}});
    f.start({{{"姓名", "寄件人甲"}}}, rows);
    ThermalPrintWindow* w = open(TemplateWindow::RecipientBatch, QStringLiteral("cancel"));
    QVERIFY(cups::printAndCancel(w, test::inWindow<QToolButton>(w, QStringLiteral("SpeedButton5"))));
    QVERIFY(f.messages.shown().isEmpty());
    QVERIFY(cups::nothingPrinted(m_job));
    QVERIFY(w->isVisible());
}

void TestThermalPrinting::refusingQueueIsReported()
{
    const cups::RefusingQueue queue;
    QVERIFY(queue.refusing());
    f.start({{{"姓名", "寄件人甲"}}}, {{{"姓名", "收件人"}, {"运单号", "771234567890"}}});
    ThermalPrintWindow* w = open(TemplateWindow::RecipientSingle, QStringLiteral("refused"));
    test::inWindow<QToolButton>(w, QStringLiteral("SpeedButton5"))->click();
    // Told, not reported as printed.
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("打印机“%1”无法打印，请检查打印机！").arg(queue.name())});
    QCOMPARE(f.messages.shown()[0].caption, QStringLiteral("提示"));
    QVERIFY(w->isVisible());
}

void TestThermalPrinting::fullTemporaryFolderIsToldAndNothingPrints()
{
    // The job is written out before it goes to the printer: into a temporary folder on a
    // disk of 4 KiB, too small for five labels and their fonts (about 20 KB).
    test::SmallDisk disk(QStringLiteral("size=4k"));
    if (!disk.mounted())
        QSKIP(qPrintable(QStringLiteral("a tmpfs cannot be mounted here: ") + disk.error()));
    QList<QHash<QString, QString>> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back({{"姓名", QStringLiteral("收件人%1").arg(i + 1)}, {"地址", "北京市朝阳区建国路 88 号"},
                        {"运单号", QString::number(771234567890LL + i)}});
    f.start({{{"姓名", "寄件人甲"}}}, rows);
    ThermalPrintWindow* w = open(TemplateWindow::RecipientBatch, QStringLiteral("fulltmp"));
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(disk.path()));
    test::inWindow<QToolButton>(w, QStringLiteral("SpeedButton5"))->click();
    if (oldTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
    const QStringList texts = f.messages.texts();
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].startsWith(QStringLiteral("无法在临时文件夹“%1”中写入打印任务，没有发送到打印机：磁盘已满").arg(disk.path())),
             qPrintable(texts[0]));
    QVERIFY(cups::nothingPrinted(m_job));
    QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(w->isVisible());
}

QTEST_MAIN(TestThermalPrinting)
#include "tst_thermalprinting.moc"
