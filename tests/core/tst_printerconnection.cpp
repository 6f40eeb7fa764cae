// The ways to a label printer: the bytes a network printer (a listener on 127.0.0.1) and a
// device file receive are the bytes of the job; a printer that stops reading, one that drops
// the connection and one that is not there are told, each in its own words.
#include "support/rawlistener.h"

#include "printing/fontmap.h"
#include "printing/labelprinter/labelprinterchoice.h"
#include "printing/labelprinter/printerconnection.h"
#include "printing/labelprinter/printerlanguage.h"
#include "printing/labelprinter/printertexts.h"
#include "printing/windowpages.h"
#include "templates/thermallabel.h"

#include <QBuffer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

using namespace kelvaro;
using test::RawListener;

namespace {

// Builds a job of count labels that lay out the same on every call, which lets expectedBytes
// produce the reference bytes from a second, independent call. Label i gets recipient number i + 1
// and waybill 770144272514 + i, so the third label (i = 2) carries 770144272516.
PrintSource labels(int count)
{
    // The fixed date is copied into the lambda with the rest of the state, so the pages never
    // depend on when the test runs.
    LabelState state;
    state.date = QStringLiteral("2026-03-05");
    return PrintSource(count, [state](int i) -> PrintPage {
        const RowValues sender = {{"姓名", "王小明"}, {"手机", "13900001111"}, {"地址", "浙江省杭州市西湖区文三路 100 号"}};
        const RowValues recipient = {{"姓名", QStringLiteral("收件人%1").arg(i + 1)},
                                     {"城市", "深圳"},
                                     {"地址", "广东省深圳市南山区科技园 7 栋"},
                                     {"运单号", QString::number(770144272514LL + i)}};
        return layoutLabel(thermalLabel(), sender, recipient, state);
    });
}

// Writes the same job into memory to get the bytes a printer should receive. It returns an empty
// array whenever the outcome is not Printed, which is why networkPrinterReceivesTheJob checks that
// the reference is non-empty.
QByteArray expectedBytes(int count, const LabelPrinterSettings& settings)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (writePrinterLanguage(buffer, labels(count), settings) != PrintOutcome::Printed)
        return {};
    return buffer.data();
}

// The whole job through a connection: open, write, finish.
struct JobResult {
    bool opened = false;
    PrintOutcome outcome = PrintOutcome::CannotStart;
    bool finished = false;
    QString failure;
};

// Each step runs only if the one before it succeeded. A connection that does not open is never
// written, and finish is called only after a Printed outcome, so finished stays false when a page
// fails. The failure text is read in every case, including after a failed open.
JobResult runJob(PrinterConnection& connection, int count, const LabelPrinterSettings& settings,
                 const PrintHooks& hooks = {})
{
    JobResult result;
    result.opened = connection.open(QIODevice::WriteOnly);
    if (result.opened) {
        result.outcome = writePrinterLanguage(connection, labels(count), settings, hooks);
        if (result.outcome == PrintOutcome::Printed)
            result.finished = connection.finish();
    }
    result.failure = connection.failure();
    return result;
}

// Every other field keeps its default; callers pick only the language and resolution.
LabelPrinterSettings settingsFor(PrinterLanguage language, int dpi)
{
    LabelPrinterSettings settings;
    settings.language = language;
    settings.dpi = dpi;
    return settings;
}

} // namespace

class TestPrinterConnection : public QObject {
    Q_OBJECT
private slots:
    // Font substitutions are installed before any label is laid out. The FIFO made here in m_dir
    // is the target of the "a pipe is no printer" row. mkfifo returns 0 only when it created the
    // pipe.
    void initTestCase()
    {
        fonts::installSubstitutions();
        QVERIFY(m_dir.isValid());
        QCOMPARE(::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
    }
    void networkPrinterReceivesTheJob_data();
    void networkPrinterReceivesTheJob();
    void deviceFileReceivesTheJob();
    void printerThatStopsReadingIsTold();
    void printerThatDropsTheConnectionIsTold();
    void cancelEndsAWaitingJob();
    void unreachableDestinationsAreTold_data();
    void unreachableDestinationsAreTold();
    void choiceIsKeptInTheSettings_data();
    void choiceIsKeptInTheSettings();
    void nonsenseInTheSettingsReadsAsDefaults();

private:
    // Lives as long as the test object, so the FIFO stays in place for every data row that names
    // it.
    QTemporaryDir m_dir;
};

// Covers both languages at both resolutions, each with a single label and with a batch of four.
void TestPrinterConnection::networkPrinterReceivesTheJob_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("count");
    QTest::newRow("TSPL 203 dpi, one label") << int(PrinterLanguage::Tspl) << 203 << 1;
    QTest::newRow("TSPL 300 dpi, a batch") << int(PrinterLanguage::Tspl) << 300 << 4;
    QTest::newRow("ZPL 203 dpi, a batch") << int(PrinterLanguage::Zpl) << 203 << 4;
    QTest::newRow("ZPL 300 dpi, one label") << int(PrinterLanguage::Zpl) << 300 << 1;
}

void TestPrinterConnection::networkPrinterReceivesTheJob()
{
    QFETCH(int, language);
    QFETCH(int, dpi);
    QFETCH(int, count);
    const LabelPrinterSettings settings = settingsFor(PrinterLanguage(language), dpi);
    RawListener printer;
    QVERIFY(printer.listening());
    // A connection to the listener's address, using the default timeouts.
    auto connection = networkPrinter(printer.address());
    const JobResult result = runJob(*connection, count, settings);
    QVERIFY2(result.opened && result.finished, qPrintable(result.failure));
    QCOMPARE(result.outcome, PrintOutcome::Printed);
    // The connection is destroyed before the listener's data is read, so nothing of the job is
    // still held on the sending side when the bytes are compared.
    connection.reset();
    const QList<QByteArray> received = printer.received(1);
    QCOMPARE(received.size(), 1);
    const QByteArray expected = expectedBytes(count, settings);
    QVERIFY(!expected.isEmpty());
    // The sizes are compared first, then the full contents.
    QCOMPARE(received[0].size(), expected.size());
    QVERIFY(received[0] == expected);
}

// The job goes into an ordinary file that stands in for the device, and the file must then hold
// exactly the job's bytes.
void TestPrinterConnection::deviceFileReceivesTheJob()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lp0"));
    // Longer than the job: what was there before must not hang on after it.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // 4 << 20 is 4194304 bytes of 'x'. Reading back exactly expectedBytes(2, …) shows that the
    // device connection does not leave any of this tail after the shorter job.
    old.write(QByteArray(4 << 20, 'x'));
    old.close();
    const LabelPrinterSettings settings = settingsFor(PrinterLanguage::Tspl, 203);
    auto connection = deviceFilePrinter(path);
    const JobResult result = runJob(*connection, 2, settings);
    QVERIFY2(result.opened && result.finished, qPrintable(result.failure));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll() == expectedBytes(2, settings));
}

void TestPrinterConnection::printerThatStopsReadingIsTold()
{
    RawListener printer(RawListener::Mode::StopReading);
    QVERIFY(printer.listening());
    // A second timeout of 400, far below the 20000 used when the printer drops the line, lets the
    // test end quickly once the listener stops reading.
    auto connection = networkPrinter(printer.address(), PrinterTimeouts{5000, 400});
    // The job is forty labels long, and the outcome must be PageFailed with no finish.
    const JobResult result = runJob(*connection, 40, settingsFor(PrinterLanguage::Tspl, 203));
    QVERIFY(result.opened);
    QCOMPARE(result.outcome, PrintOutcome::PageFailed);
    QVERIFY(!result.finished);
    // The message names the printer as the fixed prefix followed by the listener's address.
    QCOMPARE(result.failure, printertexts::stalled(QStringLiteral("网络打印机 ") + printer.address(), 1));
}

void TestPrinterConnection::printerThatDropsTheConnectionIsTold()
{
    // The listener takes exactly 20000 bytes and then closes; the last line confirms that this
    // many arrived.
    RawListener printer(RawListener::Mode::CloseAfter, 20000);
    QVERIFY(printer.listening());
    auto connection = networkPrinter(printer.address(), PrinterTimeouts{5000, 20000});
    // This case uses ZPL where the stalled case uses TSPL, so the two failure paths are seen with
    // both languages.
    const JobResult result = runJob(*connection, 40, settingsFor(PrinterLanguage::Zpl, 203));
    QVERIFY(result.opened);
    QCOMPARE(result.outcome, PrintOutcome::PageFailed);
    QCOMPARE(result.failure, printertexts::closedMidJob(QStringLiteral("网络打印机 ") + printer.address()));
    QCOMPARE(printer.received(1).value(0).size(), 20000);
}

// Checks that a cancel from another thread ends the job with PageFailed and leaves the failure
// text empty.
void TestPrinterConnection::cancelEndsAWaitingJob()
{
    // The printer stops reading and would hold the job for a minute; a cancel from another
    // thread ends it, without a message.
    RawListener printer(RawListener::Mode::StopReading);
    QVERIFY(printer.listening());
    // Published by the job thread so the test thread can reach the connection. The thread clears
    // it before the connection goes out of scope.
    std::atomic<PrinterConnection*> live = nullptr;
    std::atomic<int> labelsOut = 0;
    PrintHooks hooks;
    // Records how many labels have gone out. Returning true lets the job carry on.
    hooks.pageDone = [&](int done) {
        labelsOut = done;
        return true;
    };
    // Written only on the job thread and read only after join, which orders those writes before
    // the reads.
    JobResult result;
    bool cancelled = false;
    // Made, written and dropped on a thread of its own, as a print job does.
    std::thread job([&] {
        auto connection = networkPrinter(printer.address(), PrinterTimeouts{5000, 60000});
        live = connection.get();
        result = runJob(*connection, 200, settingsFor(PrinterLanguage::Tspl, 203), hooks);
        cancelled = connection->isCancelled();
        live = nullptr;
    });
    // Cancelled once the job waits inside a label: none has gone out for a while.
    QTRY_VERIFY_WITH_TIMEOUT(labelsOut > 0, 30000);
    // Waits until labelsOut has stayed the same through 30 sleeps of 10 ms in a row, about 300 ms.
    // Any change resets the count, so a job that is still sending labels is not cancelled yet.
    for (int still = 0; still < 30; ++still) {
        const int before = labelsOut;
        QTest::qSleep(10);
        if (labelsOut != before)
            still = 0;
    }
    PrinterConnection* connection = live.load();
    // A null pointer here would mean the job already ended on its own before the cancel.
    QVERIFY(connection); // still waiting on the printer
    connection->cancel();
    job.join();
    QVERIFY(cancelled);
    QCOMPARE(result.outcome, PrintOutcome::PageFailed);
    // A cancelled job reports PageFailed but gives no message.
    QVERIFY(result.failure.isEmpty());
}

void TestPrinterConnection::unreachableDestinationsAreTold_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    // A port that was just free: nothing listens there.
    quint16 closedPort = 0;
    {
        RawListener gone;
        closedPort = gone.port();
    }
    const QString refused = QStringLiteral("127.0.0.1:%1").arg(closedPort);
    QTest::newRow("nothing listens") << int(PrinterDestination::Kind::Network) << refused
                                     << printertexts::connectionRefused();
    // Rows for an empty port, port 0, a port above 65535, a non-numeric port, an unclosed bracket
    // and a missing host.
    for (const char* address : {"printer:", "printer:0", "printer:70000", "printer:abc", "[::1", ":9100"})
        QTest::newRow(address) << int(PrinterDestination::Kind::Network) << QString::fromLatin1(address)
                               << printertexts::badAddress();
    // An empty target of either kind is reported as having no destination.
    QTest::newRow("no address") << int(PrinterDestination::Kind::Network) << QString() << printertexts::noDestination();
    QTest::newRow("no device") << int(PrinterDestination::Kind::Device) << QString() << printertexts::noDestination();
    QTest::newRow("a folder is no printer")
        << int(PrinterDestination::Kind::Device) << QDir::tempPath() << printertexts::notADevice();
    QTest::newRow("a pipe is no printer")
        << int(PrinterDestination::Kind::Device) << m_dir.filePath(QStringLiteral("fifo")) << printertexts::notADevice();
    // The expected reason carries the system's own text for ENOENT, decoded the same way as
    // std::strerror's local 8-bit output.
    QTest::newRow("no such device") << int(PrinterDestination::Kind::Device)
                                    << m_dir.filePath(QStringLiteral("lp9"))
                                    << printertexts::noSuchDevice(QString::fromLocal8Bit(std::strerror(ENOENT)));
}

void TestPrinterConnection::unreachableDestinationsAreTold()
{
    QFETCH(int, kind);
    QFETCH(QString, target);
    QFETCH(QString, reason);
    const PrinterDestination destination{PrinterDestination::Kind(kind), target};
    // The factory passed here returns an empty pointer instead of a connection.
    auto connection = printerConnection(destination, QStringLiteral("job"), [](const QString&, const QString&) {
        return std::unique_ptr<PrinterConnection>();
    });
    QVERIFY(!connection->open(QIODevice::WriteOnly));
    // Every failure, whatever its reason, must begin with the fixed prefix and the destination's
    // display name.
    QVERIFY(connection->failure().startsWith(QStringLiteral("无法连接打印机“%1”：").arg(destination.displayName())));
    // The full text is compared only when the row gives a reason.
    if (!reason.isEmpty())
        QCOMPARE(connection->failure(), printertexts::cannotConnect(destination.displayName(), reason));
}

void TestPrinterConnection::choiceIsKeptInTheSettings_data()
{
    QTest::addColumn<int>("method");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("darkness");
    QTest::addColumn<int>("speed");
    QTest::addColumn<double>("gap");
    using M = LabelPrinterChoice::Method;
    using K = PrinterDestination::Kind;
    // Four rows, one per method and destination kind: the system-printer row has no target, and
    // the gaps range from 0 to 10 mm.
    QTest::newRow("system printer") << int(M::SystemPrinter) << int(K::Network) << QString() << 203 << 8 << 4 << 2.0;
    QTest::newRow("TSPL on the network") << int(M::Tspl) << int(K::Network) << "192.168.1.100:9100" << 300 << 12 << 3 << 3.5;
    QTest::newRow("ZPL on USB") << int(M::Zpl) << int(K::Device) << "/dev/usb/lp0" << 203 << 0 << 6 << 0.0;
    QTest::newRow("TSPL on a queue") << int(M::Tspl) << int(K::Queue) << "标签 Label" << 203 << 15 << 2 << 10.0;
}

void TestPrinterConnection::choiceIsKeptInTheSettings()
{
    QFETCH(int, method);
    QFETCH(int, kind);
    QFETCH(QString, target);
    QFETCH(int, dpi);
    QFETCH(int, darkness);
    QFETCH(int, speed);
    QFETCH(double, gap);
    LabelPrinterChoice choice;
    choice.method = LabelPrinterChoice::Method(method);
    choice.destination = {PrinterDestination::Kind(kind), target};
    choice.settings.dpi = dpi;
    choice.settings.darkness = darkness;
    choice.settings.speed = speed;
    choice.settings.gapMm = gap;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kelvaro.ini"));
    {
        QSettings settings(file, QSettings::IniFormat);
        writeLabelPrinterChoice(settings, choice);
    }
    QSettings settings(file, QSettings::IniFormat);
    const LabelPrinterChoice read = readLabelPrinterChoice(settings);
    QVERIFY(read == choice);
    // ZPL is chosen only by the Zpl method; Tspl and SystemPrinter both give TSPL.
    QCOMPARE(read.jobSettings().language,
             choice.method == LabelPrinterChoice::Method::Zpl ? PrinterLanguage::Zpl : PrinterLanguage::Tspl);
    // Nothing but the printer is kept.
    QCOMPARE(settings.childGroups(), QStringList{QStringLiteral("labelprinter")});
}

// Every stored value is invalid. The method and destination kind are unknown strings, the speed is
// not a number, and the dpi, darkness and gap are numbers outside what is accepted.
void TestPrinterConnection::nonsenseInTheSettingsReadsAsDefaults()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("kelvaro.ini")), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("labelprinter"));
    settings.setValue(QStringLiteral("method"), QStringLiteral("epl"));
    settings.setValue(QStringLiteral("destinationKind"), QStringLiteral("carrier pigeon"));
    settings.setValue(QStringLiteral("dpi"), 600);
    settings.setValue(QStringLiteral("darkness"), 99);
    settings.setValue(QStringLiteral("speed"), QStringLiteral("fast"));
    settings.setValue(QStringLiteral("gapMm"), -3);
    settings.endGroup();
    const LabelPrinterChoice read = readLabelPrinterChoice(settings);
    const LabelPrinterChoice defaults;
    // An unknown method falls back to the system printer.
    QCOMPARE(read.method, LabelPrinterChoice::Method::SystemPrinter);
    QCOMPARE(read.destination.kind, defaults.destination.kind);
    // 600 is not taken as a resolution and reads as 203.
    QCOMPARE(read.settings.dpi, 203);
    // Darkness 99 is clamped to the maximum instead of being replaced by the default.
    QCOMPARE(read.settings.darkness, LabelPrinterSettings::kMaxDarkness);
    QCOMPARE(read.settings.speed, defaults.settings.speed);
    // A negative gap of -3 reads as 0.
    QCOMPARE(read.settings.gapMm, 0.0);
}

QTEST_MAIN(TestPrinterConnection)
#include "tst_printerconnection.moc"
