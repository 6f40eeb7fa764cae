// A raw job through CUPS: a scheduler of the test's own (its own folder, socket and port,
// never the machine's) with a raw queue whose device is CUPS's socket backend pointed at a
// listener of the test. The listener receives exactly the job's bytes, streamed through the
// scheduler's spool and its backend.
#include "support/process.h"
#include "support/rawlistener.h"

#include "app/platform/rawprintqueue.h"
#include "printing/fontmap.h"
#include "printing/labelprinter/printerlanguage.h"
#include "printing/labelprinter/printertexts.h"
#include "printing/windowpages.h"
#include "templates/thermallabel.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cups/cups.h>
#include <unistd.h>

using namespace kelvaro;

namespace {

// Builds a source of count labels, each page laid out only when asked for by its index i. For i =
// 0 the recipient is 收件人1 with waybill 770144272514, and for i = 2 it is 收件人3 with 770144272516.
PrintSource labels(int count)
{
    // Captured by value with a fixed date, so the two calls to labels() in queueReceivesTheJob lay
    // out the same pages and the bytes can be compared one for one.
    LabelState state;
    state.date = QStringLiteral("2026-03-05");
    return PrintSource(count, [state](int i) -> PrintPage {
        const RowValues sender = {{"姓名", "王小明"}, {"地址", "浙江省杭州市西湖区文三路 100 号"}};
        const RowValues recipient = {{"姓名", QStringLiteral("收件人%1").arg(i + 1)},
                                     {"运单号", QString::number(770144272514LL + i)}};
        return layoutLabel(thermalLabel(), sender, recipient, state);
    });
}

} // namespace

// Runs a private CUPS scheduler for the whole test case, then sends jobs through raw queues added
// to it.
class TestRawQueue : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void queueReceivesTheJob_data();
    void queueReceivesTheJob();
    void missingQueueIsTold();

private:
    // Runs lpadmin against the scheduler's socket; output, when given, receives the merged
    // standard output and error.
    bool runAdmin(const QStringList& arguments, QString* output = nullptr);

    // Root of the scheduler's config, spool, cache, state, log and socket; it lives and goes with
    // the test object.
    QTemporaryDir m_dir;
    QProcess m_scheduler;
    // Path of the scheduler's socket, empty until initTestCase sets it.
    QString m_socket;
};

bool TestRawQueue::runAdmin(const QStringList& arguments, QString* output)
{
    QProcess admin;
    // Merged channels make a failure's message part of what the caller prints.
    admin.setProcessChannelMode(QProcess::MergedChannels);
    // -h goes first, so every call reaches this test's scheduler and not the machine's.
    admin.start(QStringLiteral("lpadmin"), QStringList{QStringLiteral("-h"), m_socket} + arguments);
    // True only when lpadmin ends within 30 seconds, by itself, with exit code 0.
    const bool ok = admin.waitForFinished(30000) && admin.exitStatus() == QProcess::NormalExit && admin.exitCode() == 0;
    // The output is read even when ok is false, so a caller can show why lpadmin refused.
    if (output)
        *output = QString::fromLocal8Bit(admin.readAll());
    return ok;
}

void TestRawQueue::initTestCase()
{
    // Font substitutions go in before any label is laid out, because the expected bytes and the
    // sent bytes both come from layouts.
    fonts::installSubstitutions();
    const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/sbin"});
    if (cupsd.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {"/usr/sbin"}).isEmpty())
        QSKIP("cupsd or lpadmin is not installed (Debian cups, cups-client)");
    // The scheduler runs its backends as the user lp and refuses an unprivileged lpadmin.
    if (::geteuid() != 0)
        QSKIP("a scheduler of the test's own needs root to run its backends as lp");
    QVERIFY(m_dir.isValid());
    // The backend, running as lp, reads the spooled job from inside this folder.
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                            QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::ExeOther);
    const QDir root(m_dir.path());
    for (const char* sub : {"spool", "cache", "state", "log", "run"})
        QVERIFY(root.mkpath(QString::fromLatin1(sub)));
    // Inside run, which sits under the 0755 root.
    m_socket = root.filePath(QStringLiteral("run/cups.sock"));
    // True only when the file opens and every byte of the UTF-8 text is written.
    const auto write = [](const QString& path, const QString& text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
    };
    const QString base = m_dir.path();
    // Listen takes the socket path, so the scheduler opens no network port, and the Location block
    // lets any local client in.
    QVERIFY(write(root.filePath(QStringLiteral("cupsd.conf")),
                  QStringLiteral("Listen %1\nLogLevel info\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                      .arg(m_socket)));
    // Every %1 takes the temporary folder, keeping all of the scheduler's files inside it.
    // FileDevice Yes is what lets the Probe queue below use a file: device.
    QVERIFY(write(root.filePath(QStringLiteral("cups-files.conf")),
                  QStringLiteral("FileDevice Yes\nServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                                 "StateDir %1/state\nTempDir %1/spool\nErrorLog %1/log/error_log\n"
                                 "AccessLog %1/log/access_log\nPageLog %1/log/page_log\nPrintcap %1/printcap\n"
                                 "User lp\nGroup lp\nSystemGroup root\n")
                      .arg(base)));
    m_scheduler.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground as a child of m_scheduler, which cleanupTestCase can then
    // stop; -c and -s name the two files written above.
    m_scheduler.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), root.filePath(QStringLiteral("cupsd.conf")),
                              QStringLiteral("-s"), root.filePath(QStringLiteral("cups-files.conf"))});
    // Only says the process was launched; whether it serves requests is found out below.
    QVERIFY2(m_scheduler.waitForStarted(10000), qPrintable(m_scheduler.errorString()));
    // Up once its socket answers.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_socket) && runAdmin({QStringLiteral("-p"), QStringLiteral("Probe"),
                                                                  QStringLiteral("-v"), QStringLiteral("file:///dev/null"),
                                                                  QStringLiteral("-m"), QStringLiteral("raw")}),
                             20000);
    // Every CUPS call of this thread goes to our own scheduler.
    cupsSetServer(QFile::encodeName(m_socket).constData());
}

void TestRawQueue::cleanupTestCase()
{
    // The CUPS default server comes back before the scheduler goes away.
    cupsSetServer(nullptr);
    // Nothing to stop when initTestCase skipped or failed before starting cupsd.
    if (m_scheduler.state() != QProcess::NotRunning) {
        // A polite stop first, a kill only after 10 seconds, then a short wait so the process is
        // reaped.
        m_scheduler.terminate();
        if (!m_scheduler.waitForFinished(10000))
            m_scheduler.kill();
        m_scheduler.waitForFinished(5000);
    }
}

void TestRawQueue::queueReceivesTheJob_data()
{
    // The language is carried as an int and cast back to PrinterLanguage in the test.
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("count");
    QTest::newRow("TSPL, three labels") << int(PrinterLanguage::Tspl) << 3;
    QTest::newRow("ZPL, one label") << int(PrinterLanguage::Zpl) << 1;
}

void TestRawQueue::queueReceivesTheJob()
{
    QFETCH(int, language);
    QFETCH(int, count);
    // A fresh listener for each data row.
    test::RawListener printer;
    QVERIFY(printer.listening());
    // The listener's port goes into the queue name, so each row adds its own queue.
    const QString queue = QStringLiteral("KelvaroRaw%1").arg(printer.port());
    QString said;
    // After -p, -E enables the queue and lets it accept jobs. The socket: device sends the job to
    // the listener, and the raw model applies no filter, so the bytes arrive unchanged.
    QVERIFY2(runAdmin({QStringLiteral("-p"), queue, QStringLiteral("-E"), QStringLiteral("-v"),
                       QStringLiteral("socket://%1").arg(printer.address()), QStringLiteral("-m"), QStringLiteral("raw")},
                      &said),
             qPrintable(said));
    LabelPrinterSettings settings;
    settings.language = PrinterLanguage(language);
    // The reference: the same labels and settings written into memory, with no queue involved.
    QBuffer expected;
    expected.open(QIODevice::WriteOnly);
    QCOMPARE(writePrinterLanguage(expected, labels(count), settings), PrintOutcome::Printed);

    // The job goes through the platform's raw queue object, which is opened, written with the
    // printer language, and finished in that order.
    auto connection = rawPrintQueue(queue, QStringLiteral("kelvaro-raw-test"));
    QVERIFY2(connection->open(QIODevice::WriteOnly), qPrintable(connection->failure()));
    QCOMPARE(writePrinterLanguage(*connection, labels(count), settings), PrintOutcome::Printed);
    QVERIFY2(connection->finish(), qPrintable(connection->failure()));
    // The connection is released before the listener is asked for what arrived.
    connection.reset();
    // Asks the listener for the single stream the job should have produced.
    const QList<QByteArray> received = printer.received(1);
    QCOMPARE(received.size(), 1);
    // Lengths go through QCOMPARE, so a mismatch prints both sizes. The contents go through
    // QVERIFY, so a mismatch does not print the whole job.
    QCOMPARE(received[0].size(), expected.data().size());
    QVERIFY(received[0] == expected.data());
}

void TestRawQueue::missingQueueIsTold()
{
    // No queue of this name was ever added to the test's scheduler.
    auto connection = rawPrintQueue(QStringLiteral("NoSuchQueue"), QStringLiteral("kelvaro-raw-test"));
    QVERIFY(!connection->open(QIODevice::WriteOnly));
    // Only the beginning of the message is fixed: the text that cannotConnect gives for the queue
    // name with an empty second argument.
    QVERIFY2(connection->failure().startsWith(
                 printertexts::cannotConnect(printertexts::queueName(QStringLiteral("NoSuchQueue")), QString())),
             qPrintable(connection->failure()));
}

// QTEST_MAIN creates the application object that QProcess, QBuffer and the test slots run under.
QTEST_MAIN(TestRawQueue)
#include "tst_rawqueue.moc"
