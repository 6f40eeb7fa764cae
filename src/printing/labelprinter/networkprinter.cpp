// A printer on the network, on its raw port: the job's bytes over one TCP connection.
#include "printerconnection.h"

#include "printertexts.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace kelvaro {

namespace {

constexpr quint16 kRawPort = 9100;
// What waits in our own buffer and the system's: a stalled printer is seen soon, and the
// progress window follows what the printer really took.
constexpr qint64 kBufferedBytes = 64 * 1024;
// How often a wait looks for a cancel.
constexpr int kSliceMs = 50;

bool splitAddress(const QString& address, QString& host, quint16& port)
{
    const QString text = address.trimmed();
    QString portText;
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))
            return false;
        portText = rest.mid(1);
    } else if (text.count(QLatin1Char(':')) == 1) {
        host = text.section(QLatin1Char(':'), 0, 0);
        portText = text.section(QLatin1Char(':'), 1);
    } else if (text.contains(QLatin1Char(':'))) {
        host = text; // a bare IPv6 address
    } else {
        host = text;
    }
    if (host.isEmpty())
        return false;
    if (portText.isEmpty()) {
        port = kRawPort;
        return !text.endsWith(QLatin1Char(':'));
    }
    bool ok = false;
    const uint value = portText.toUInt(&ok);
    if (!ok || value == 0 || value > 65535)
        return false;
    port = quint16(value);
    return true;
}

QString socketReason(const QTcpSocket& socket, int connectMs)
{
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError: return printertexts::connectionRefused();
    case QAbstractSocket::HostNotFoundError: return printertexts::hostNotFound();
    case QAbstractSocket::NetworkError: return printertexts::networkUnreachable();
    case QAbstractSocket::SocketTimeoutError: return printertexts::connectTimedOut((connectMs + 999) / 1000);
    default: return socket.errorString();
    }
}

// Closes the connection with a reset: what still waits in the system's buffer is thrown away
// rather than reaching the printer once it reads again, and the printer sees the job end now.
void dropAtOnce(QTcpSocket& socket)
{
    const qintptr fd = socket.socketDescriptor();
    if (fd != -1) {
        linger drop = {};
        drop.l_onoff = 1;
        drop.l_linger = 0;
#ifdef Q_OS_WIN
        ::setsockopt(SOCKET(fd), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&drop), sizeof drop);
#else
        ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &drop, sizeof drop);
#endif
    }
    socket.abort();
}

class NetworkPrinter : public PrinterConnection {
public:
    NetworkPrinter(const QString& address, const PrinterTimeouts& timeouts)
        : PrinterConnection(PrinterDestination{PrinterDestination::Kind::Network, address}.displayName()),
          m_address(address), m_timeouts(timeouts)
    {
    }
    // A job that did not finish is cut off.
    ~NetworkPrinter() override
    {
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            dropAtOnce(m_socket);
    }

protected:
    bool connectPrinter() override
    {
        QString host;
        quint16 port = 0;
        if (m_address.trimmed().isEmpty())
            return fail(printertexts::cannotConnect(printerName(), printertexts::noDestination()));
        if (!splitAddress(m_address, host, port))
            return fail(printertexts::cannotConnect(printerName(), printertexts::badAddress()));
        m_socket.connectToHost(host, port);
        if (!m_socket.waitForConnected(m_timeouts.connectMs))
            return fail(printertexts::cannotConnect(printerName(), socketReason(m_socket, m_timeouts.connectMs)));
        if (isCancelled()) {
            m_socket.abort();
            return false;
        }
        m_socket.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, int(kBufferedBytes));
        return true;
    }

    bool send(const char* data, qint64 size) override
    {
        if (m_socket.write(data, size) != size)
            return lost();
        return drain(kBufferedBytes);
    }

    bool complete() override
    {
        if (!drain(0))
            return false;
        m_socket.disconnectFromHost();
        return true;
    }

private:
    // Waits until at most `left` bytes wait in our buffer, as long as the printer keeps taking them.
    bool drain(qint64 left)
    {
        QElapsedTimer sinceTaken;
        sinceTaken.start();
        while (m_socket.bytesToWrite() > left) {
            if (isCancelled()) {
                dropAtOnce(m_socket);
                return false;
            }
            const qint64 before = m_socket.bytesToWrite();
            m_socket.waitForBytesWritten(kSliceMs);
            if (m_socket.state() != QAbstractSocket::ConnectedState)
                return lost();
            if (m_socket.bytesToWrite() < before)
                sinceTaken.restart();
            else if (sinceTaken.elapsed() >= m_timeouts.stallMs) {
                dropAtOnce(m_socket);
                return fail(printertexts::stalled(printerName(), (m_timeouts.stallMs + 999) / 1000));
            }
        }
        return true;
    }

    bool lost()
    {
        const bool closed = m_socket.error() == QAbstractSocket::RemoteHostClosedError ||
                            m_socket.state() != QAbstractSocket::ConnectedState;
        const QString reason = m_socket.errorString();
        m_socket.abort();
        if (isCancelled())
            return false;
        return fail(closed ? printertexts::closedMidJob(printerName()) : printertexts::sendFailed(printerName(), reason));
    }

    QString m_address;
    PrinterTimeouts m_timeouts;
    QTcpSocket m_socket;
};

} // namespace

std::unique_ptr<PrinterConnection> networkPrinter(const QString& address, const PrinterTimeouts& timeouts)
{
    return std::make_unique<NetworkPrinter>(address, timeouts);
}

} // namespace kelvaro
