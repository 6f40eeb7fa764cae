#pragma once

#include <QIODevice>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace kelvaro {

// Where a label printer takes its bytes.
struct PrinterDestination {
    enum class Kind {
        Queue,   // a queue of the system's print service, the bytes handed over as a raw job
        Device,  // a device file such as /dev/usb/lp0
        Network, // HOST:PORT, the printer's raw port (9100)
    };
    Kind kind = Kind::Network;
    QString target;

    // How a message names it: "网络打印机 192.168.1.100:9100".
    QString displayName() const;
    bool operator==(const PrinterDestination&) const = default;
};

// How long a printer may keep us waiting.
struct PrinterTimeouts {
    int connectMs = 10000;
    // Without a single byte taken: a printer out of paper or with its cover open.
    int stallMs = 30000;
};

// One job's way to a printer, written by the job's thread: open() reaches the printer,
// write() sends (a slow printer holds the writer, never longer than the stall timeout),
// finish() ends the job. A failure leaves the sentence for the user in failure(); cancel(),
// from any thread, makes the write under way fail at once and throws the job away.
class PrinterConnection : public QIODevice {
public:
    explicit PrinterConnection(QString printerName);
    ~PrinterConnection() override;

    bool isSequential() const override { return true; }
    bool open(OpenMode mode) override;
    // True once every byte went to the printer (or its queue took the whole job).
    bool finish();
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    QString failure() const { return m_failure; }
    const QString& printerName() const { return m_printerName; }

protected:
    virtual bool connectPrinter() = 0;
    virtual bool send(const char* data, qint64 size) = 0;
    virtual bool complete() = 0;
    // From cancel(), on any thread: wakes a send that waits.
    virtual void interrupt() {}
    // Keeps the first failure and returns false.
    bool fail(const QString& sentence);

    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override;

private:
    QString m_printerName;
    QString m_failure;
    std::atomic<bool> m_cancelled = false;
};

// A device file; a regular file takes the job in place of its old contents.
std::unique_ptr<PrinterConnection> deviceFilePrinter(const QString& path, const PrinterTimeouts& timeouts = {});
// HOST:PORT, or HOST alone for port 9100; [v6 address]:PORT.
std::unique_ptr<PrinterConnection> networkPrinter(const QString& address, const PrinterTimeouts& timeouts = {});

// The system's print queues are reached through the platform layer.
using QueuePrinterFactory = std::function<std::unique_ptr<PrinterConnection>(const QString& queue, const QString& jobName)>;
std::unique_ptr<PrinterConnection> printerConnection(const PrinterDestination& destination, const QString& jobName,
                                                     const QueuePrinterFactory& queues,
                                                     const PrinterTimeouts& timeouts = {});

} // namespace kelvaro
