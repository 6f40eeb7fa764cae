/*
 * Holds the shared part of a printer connection. open, write, finish and cancel pass through here
 * and hand the real work to a subclass's connectPrinter, send, complete and interrupt. A cancel
 * flag and the first failure sentence gate each step, so after either of them, writes and finish
 * refuse. printerConnection picks the subclass from the destination's kind.
 */
#include "printerconnection.h"

#include "printertexts.h"

namespace kelvaro {

QString PrinterDestination::displayName() const
{
    switch (kind) {
    case Kind::Queue: return printertexts::queueName(target);
    case Kind::Device: return printertexts::deviceName(target);
    case Kind::Network: break;
    }
    return printertexts::networkName(target);
}

PrinterConnection::PrinterConnection(QString printerName) : m_printerName(std::move(printerName)) {}

PrinterConnection::~PrinterConnection() = default;

bool PrinterConnection::open(OpenMode mode)
{
    // A cancel before open skips the connection attempt. Opening unbuffered makes each write reach
    // send directly.
    if (m_cancelled || !connectPrinter())
        return false;
    return QIODevice::open(mode | QIODevice::Unbuffered);
}

bool PrinterConnection::finish()
{
    // The device is closed even when complete fails.
    if (!isOpen() || m_cancelled || !m_failure.isEmpty())
        return false;
    const bool done = complete();
    QIODevice::close();
    return done;
}

void PrinterConnection::cancel()
{
    m_cancelled = true;
    interrupt();
}

bool PrinterConnection::fail(const QString& sentence)
{
    // Later failures do not overwrite the first sentence.
    if (m_failure.isEmpty()) {
        m_failure = sentence;
        setErrorString(sentence);
    }
    return false;
}

qint64 PrinterConnection::writeData(const char* data, qint64 size)
{
    if (m_cancelled || !m_failure.isEmpty())
        return -1;
    return send(data, size) ? size : -1;
}

std::unique_ptr<PrinterConnection> printerConnection(const PrinterDestination& destination, const QString& jobName,
                                                     const QueuePrinterFactory& queues, const PrinterTimeouts& timeouts)
{
    switch (destination.kind) {
    case PrinterDestination::Kind::Queue: return queues(destination.target, jobName);
    case PrinterDestination::Kind::Device: return deviceFilePrinter(destination.target, timeouts);
    case PrinterDestination::Kind::Network: break;
    }
    return networkPrinter(destination.target, timeouts);
}

} // namespace kelvaro
