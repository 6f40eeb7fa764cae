// 打印机 and 直接打印 of the thermal windows with a label printer: the dialog keeps the choice in
// the computer's settings on 确定 only, and a batch goes out in TSPL to a network printer (a
// listener on 127.0.0.1) as one job with a PRINT per row, every barcode of it read back by
// zxing-cpp and zbar; a printer that is not there is told.
#include "printwindowfixture.h"

#include "support/barcodescan.h"
#include "support/rawlistener.h"
#include "support/tsplreader.h"

#include "app/printwindows/labelprinterjob.h"
#include "app/printwindows/thermalprintwindow.h"
#include "printing/labelprinter/labeldots.h"
#include "printing/labelprinter/printertexts.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

using namespace kelvaro;

namespace {

// What the dialog is to be set to.
struct DialogInput {
    int method = 1; // TSPL
    int connection = 0; // network
    QString address;
    int dpi = 0;
    int darkness = 8;
    int speed = 4;
    double gap = 2.0;
};

} // namespace

class TestLabelPrinterWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup() { f.stop(); }
    void setupButtonStandsClearOfThePositionGroup();
    void dialogSavesOnConfirmOnly();
    void batchGoesToTheNetworkPrinter_data();
    void batchGoesToTheNetworkPrinter();
    void unreachablePrinterIsTold();
    void cancelStopsSendingToAStalledPrinter();

private:
    ThermalPrintWindow* open(TemplateWindow kind)
    {
        auto* w = qobject_cast<ThermalPrintWindow*>(f.startup->window(thermalWindowName(kind)));
        w->prepare(QStringLiteral("热敏快递单模板"));
        w->show();
        QApplication::setActiveWindow(w);
        if (!QTest::qWaitForWindowExposed(w))
            QTest::qFail("window not exposed", __FILE__, __LINE__);
        return w;
    }
    // Opens 打印机, fills the dialog and presses 确定 (or 取消).
    void setUp(ThermalPrintWindow* w, const DialogInput& input, bool confirm)
    {
        const QString name = test::whileModal(
            [w] { test::inWindow<QToolButton>(w, QStringLiteral("PrinterSetupButton"))->click(); },
            [&](QWidget* dialog) {
                test::inWindow<QComboBox>(dialog, QStringLiteral("MethodBox"))->setCurrentIndex(input.method);
                test::inWindow<QComboBox>(dialog, QStringLiteral("ConnectionBox"))->setCurrentIndex(input.connection);
                test::inWindow<QLineEdit>(dialog, QStringLiteral("AddressEdit"))->setText(input.address);
                test::inWindow<QComboBox>(dialog, QStringLiteral("DpiBox"))->setCurrentIndex(input.dpi);
                test::inWindow<QSpinBox>(dialog, QStringLiteral("DarknessBox"))->setValue(input.darkness);
                test::inWindow<QSpinBox>(dialog, QStringLiteral("SpeedBox"))->setValue(input.speed);
                test::inWindow<QDoubleSpinBox>(dialog, QStringLiteral("GapBox"))->setValue(input.gap);
                test::inWindow<QPushButton>(dialog, confirm ? QStringLiteral("OkButton") : QStringLiteral("CancelButton"))
                    ->click();
            });
        QCOMPARE(name, QStringLiteral("LabelPrinterDialog"));
    }

    QTemporaryDir m_settings;
    test::ProgramFixture f;
};

void TestLabelPrinterWindow::initTestCase()
{
    // The computer's settings of this run live in a folder of the test.
    QVERIFY(m_settings.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
}

void TestLabelPrinterWindow::init()
{
    saveLabelPrinterChoice(LabelPrinterChoice{});
}

void TestLabelPrinterWindow::setupButtonStandsClearOfThePositionGroup()
{
    f.start({{{"姓名", "寄件人甲"}}}, {});
    for (TemplateWindow kind : {TemplateWindow::RecipientSingle, TemplateWindow::RecipientBatch,
                                TemplateWindow::ImportSingle, TemplateWindow::ImportBatch}) {
        ThermalPrintWindow* w = open(kind);
        auto* panel = test::inWindow<QFrame>(w, QStringLiteral("Panel1"));
        const QRect button = test::inWindow<QToolButton>(w, QStringLiteral("PrinterSetupButton"))->geometry();
        const QRect group = test::inWindow<QWidget>(w, QStringLiteral("GroupBox1"))->geometry();
        QVERIFY2(button.right() < group.left(), qPrintable(QStringLiteral("button ends at %1, group starts at %2")
                                                               .arg(button.right())
                                                               .arg(group.left())));
        QVERIFY2(panel->contentsRect().contains(group),
                 qPrintable(QStringLiteral("group ends at %1 of %2").arg(group.right()).arg(panel->contentsRect().right())));
        w->close();
    }
}

void TestLabelPrinterWindow::dialogSavesOnConfirmOnly()
{
    f.start({{{"姓名", "寄件人甲"}}}, {{{"姓名", "收件人"}, {"运单号", "771234567890"}}});
    ThermalPrintWindow* w = open(TemplateWindow::RecipientSingle);
    setUp(w, {2, 1, QStringLiteral("/dev/usb/lp0"), 1, 13, 5, 3.5}, false);
    QVERIFY(savedLabelPrinterChoice() == LabelPrinterChoice{});
    setUp(w, {2, 1, QStringLiteral("/dev/usb/lp0"), 1, 13, 5, 3.5}, true);
    const LabelPrinterChoice saved = savedLabelPrinterChoice();
    QCOMPARE(saved.method, LabelPrinterChoice::Method::Zpl);
    QCOMPARE(saved.destination, (PrinterDestination{PrinterDestination::Kind::Device, QStringLiteral("/dev/usb/lp0")}));
    QCOMPARE(saved.settings.dpi, 300);
    QCOMPARE(saved.settings.darkness, 13);
    QCOMPARE(saved.settings.speed, 5);
    QCOMPARE(saved.settings.gapMm, 3.5);
    // The file holds the printer and nothing of the window's shift.
    QSettings file(QSettings::UserScope, QStringLiteral("Kelvaro"), QStringLiteral("Kelvaro"));
    QCOMPARE(file.childGroups(), QStringList{QStringLiteral("labelprinter")});
    QVERIFY(QFileInfo(file.fileName()).absoluteFilePath().startsWith(QDir(m_settings.path()).absolutePath()));
}

void TestLabelPrinterWindow::batchGoesToTheNetworkPrinter_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("rows");
    QTest::newRow("TPrdForm, recipients") << int(TemplateWindow::RecipientBatch) << 20;
    QTest::newRow("TPerdForm, imports") << int(TemplateWindow::ImportBatch) << 3;
}

void TestLabelPrinterWindow::batchGoesToTheNetworkPrinter()
{
    QFETCH(int, kind);
    QFETCH(int, rows);
    QList<QHash<QString, QString>> book;
    for (int i = 0; i < rows; ++i)
        book.push_back({{"姓名", QStringLiteral("收件人%1").arg(i + 1)}, {"运单号", QString::number(771234567890LL + i)}});
    const bool imports = TemplateWindow(kind) == TemplateWindow::ImportBatch;
    f.start({{{"姓名", "寄件人甲"}}}, imports ? QList<QHash<QString, QString>>{} : book,
            imports ? book : QList<QHash<QString, QString>>{});
    test::RawListener printer;
    QVERIFY(printer.listening());
    ThermalPrintWindow* w = open(TemplateWindow(kind));
    setUp(w, {1, 0, printer.address(), 0, 8, 4, 2.0}, true);
    test::inWindow<QToolButton>(w, QStringLiteral("SpeedButton5"))->click();
    QVERIFY2(f.messages.shown().isEmpty(), qPrintable(f.messages.texts().join('\n')));
    const QList<QByteArray> jobs = printer.received(1);
    QCOMPARE(jobs.size(), 1);
    const QByteArray& job = jobs[0];
    QVERIFY(job.startsWith("SIZE "));
    QCOMPARE(job.count("\r\nPRINT 1,1\r\n"), rows);
    QCOMPARE(job.count("\r\nCLS\r\n"), rows);
    QVERIFY(job.endsWith("PRINT 1,1\r\n"));
    // Every barcode of every label the printer got reads in both decoders.
    const test::TsplJob printed = test::readTspl(job, labelDotsSize(203));
    QVERIFY2(printed.failure.isEmpty(), qPrintable(printed.failure));
    QCOMPARE(printed.labels.size(), rows);
    for (int i = 0; i < rows; ++i) {
        const QString waybill = book[i].value(QStringLiteral("运单号"));
        const test::BarcodeScan scan = test::scanImage(printed.labels[i], 203, {80.0});
        QCOMPARE(scan.zxing, (QStringList{waybill, waybill}));
        QCOMPARE(scan.zbar, (QStringList{waybill, waybill}));
    }
}

void TestLabelPrinterWindow::unreachablePrinterIsTold()
{
    quint16 closedPort = 0;
    {
        test::RawListener gone;
        closedPort = gone.port();
    }
    f.start({{{"姓名", "寄件人甲"}}}, {{{"姓名", "收件人"}, {"运单号", "771234567890"}}});
    ThermalPrintWindow* w = open(TemplateWindow::RecipientBatch);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(closedPort);
    setUp(w, {1, 0, address, 0, 8, 4, 2.0}, true);
    test::inWindow<QToolButton>(w, QStringLiteral("SpeedButton5"))->click();
    QCOMPARE(f.messages.texts(),
             QStringList{printertexts::cannotConnect(QStringLiteral("网络打印机 ") + address,
                                                     printertexts::connectionRefused())});
    QCOMPARE(f.messages.shown()[0].caption, QStringLiteral("提示"));
    QVERIFY(w->isVisible());
}

void TestLabelPrinterWindow::cancelStopsSendingToAStalledPrinter()
{
    // The printer takes the first 64 KiB and then nothing: the job waits on it, and 取消 ends
    // the wait and the connection at once, long before the printer would be called stalled.
    QList<QHash<QString, QString>> book;
    for (int i = 0; i < 30; ++i)
        book.push_back({{"姓名", QStringLiteral("收件人%1").arg(i + 1)}, {"运单号", QString::number(771234567890LL + i)}});
    f.start({{{"姓名", "寄件人甲"}}}, book);
    const qsizetype firstBytes = 64 * 1024;
    test::RawListener printer(test::RawListener::Mode::StallAfter, firstBytes);
    QVERIFY(printer.listening());
    ThermalPrintWindow* w = open(TemplateWindow::RecipientBatch);
    setUp(w, {1, 0, printer.address(), 0, 8, 4, 2.0}, true);
    // 取消 once the job waits on the printer: the printer has stopped taking data and the
    // progress window has stood still for a while (a cancel heard between two labels would
    // prove nothing about the wait).
    bool cancelled = false;
    int lastValue = -1, stillTicks = 0;
    QTimer watch;
    watch.setInterval(10);
    connect(&watch, &QTimer::timeout, w, [&] {
        auto* progress = w->findChild<QProgressDialog*>(QStringLiteral("PrintProgress"));
        if (cancelled || !progress || printer.taken() < firstBytes)
            return;
        stillTicks = progress->value() == lastValue ? stillTicks + 1 : 0;
        lastValue = progress->value();
        if (stillTicks >= 30) {
            cancelled = true;
            progress->cancel();
        }
    });
    watch.start();
    test::inWindow<QToolButton>(w, QStringLiteral("SpeedButton5"))->click();
    watch.stop();
    QVERIFY(cancelled);
    QVERIFY2(f.messages.shown().isEmpty(), qPrintable(f.messages.texts().join('\n')));
    // The printer sees the connection go: what it took is the start of the job, not all of it.
    const QList<QByteArray> jobs = printer.received(1);
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs[0].size(), firstBytes);
    QVERIFY(jobs[0].startsWith("SIZE "));
    QVERIFY(w->isVisible());
}

QTEST_MAIN(TestLabelPrinterWindow)
#include "tst_labelprinterwindow.moc"
