// A printer as a device file (/dev/usb/lp0): the job's bytes written to it.
#include "printerconnection.h"

#include "printertexts.h"

#include "books/exporttexts.h"

#include <QElapsedTimer>
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvaro {

namespace {

#ifdef Q_OS_UNIX

// How often a wait looks for a cancel.
constexpr int kSliceMs = 50;

// Turns an errno from open() into the reason shown: a missing or absent device and a refused
// permission get their own texts with the system's message inside, and any other error gets the
// general system reason.
QString openReason(int error)
{
    const QString system = QString::fromLocal8Bit(std::strerror(error));
    switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV: return printertexts::noSuchDevice(system);
    case EACCES:
    case EPERM: return printertexts::noPermission(system);
    default: return exporttexts::systemReason(error);
    }
}

// Written without blocking, so a printer that stops taking data is seen and a cancel is heard.
class DeviceFilePrinter : public PrinterConnection {
public:
    // The connection takes the display name of a device destination for this path; nothing is
    // opened until connectPrinter().
    DeviceFilePrinter(const QString& path, const PrinterTimeouts& timeouts)
        : PrinterConnection(PrinterDestination{PrinterDestination::Kind::Device, path}.displayName()), m_path(path),
          m_timeouts(timeouts)
    {
    }
    ~DeviceFilePrinter() override
    {
        // complete() sets the descriptor to -1 before it closes it, so a finished job is not
        // closed a second time here.
        if (m_fd >= 0)
            ::close(m_fd);
    }

protected:
    bool connectPrinter() override
    {
        if (m_path.trimmed().isEmpty())
            return fail(printertexts::cannotConnect(printerName(), printertexts::noDestination()));
        const QByteArray path = QFile::encodeName(m_path);
        // A pipe or a socket would take a job that no printer sees; one without a reader would
        // not even open. Refused before it is opened.
        struct stat before = {};
        // A path that does not exist yet passes this check, since stat fails; open then reports
        // why.
        if (::stat(path.constData(), &before) == 0 && !S_ISCHR(before.st_mode) && !S_ISREG(before.st_mode))
            return fail(printertexts::cannotConnect(printerName(), printertexts::notADevice()));
        // O_NONBLOCK makes write() return at once instead of hanging on a printer that stops
        // taking data, which lets send() watch for a stall and a cancel.
        m_fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (m_fd < 0)
            return fail(printertexts::cannotConnect(printerName(), openReason(errno)));
        struct stat status = {};
        if (::fstat(m_fd, &status) != 0)
            return fail(printertexts::cannotConnect(printerName(), exporttexts::systemReason(errno)));
        // Checked again on the open descriptor, since what the path names may have changed between
        // stat and open.
        if (!S_ISCHR(status.st_mode) && !S_ISREG(status.st_mode))
            return fail(printertexts::cannotConnect(printerName(), printertexts::notADevice()));
        // A regular file is emptied so that this job replaces whatever an earlier one left in it.
        if (S_ISREG(status.st_mode) && ::ftruncate(m_fd, 0) != 0)
            return fail(printertexts::cannotConnect(printerName(), exporttexts::systemReason(errno)));
        return true;
    }

    bool send(const char* data, qint64 size) override
    {
        // Measures the time since the printer last took a byte, not since the job began: each
        // partial write restarts it, so a slow but steady printer never counts as stalled.
        QElapsedTimer sinceTaken;
        sinceTaken.start();
        while (size > 0) {
            if (isCancelled())
                return false;
            const ssize_t written = ::write(m_fd, data, size_t(size));
            if (written > 0) {
                data += written;
                size -= written;
                sinceTaken.restart();
                continue;
            }
            // EAGAIN, EWOULDBLOCK and EINTR mean only that nothing was taken this time, and they
            // fall through to the stall check and a wait, as a write of zero bytes does.
            if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return fail(printertexts::sendFailed(printerName(), exporttexts::systemReason(errno)));
            // The limit is shown in whole seconds rounded up: 2500 ms shows as 3.
            if (sinceTaken.elapsed() >= m_timeouts.stallMs)
                return fail(printertexts::stalled(printerName(), (m_timeouts.stallMs + 999) / 1000));
            // Waits at most kSliceMs for room, so a cancel is checked about every 50 ms; the poll
            // result is not looked at, since write is simply tried again.
            pollfd wait = {m_fd, POLLOUT, 0};
            ::poll(&wait, 1, kSliceMs);
        }
        return true;
    }

    bool complete() override
    {
        // Cleared before closing, so the destructor leaves it alone whatever close returns.
        const int fd = m_fd;
        m_fd = -1;
        // EINTR from close is not counted as a failure.
        if (::close(fd) != 0 && errno != EINTR)
            return fail(printertexts::sendFailed(printerName(), exporttexts::systemReason(errno)));
        return true;
    }

private:
    QString m_path;
    PrinterTimeouts m_timeouts;
    int m_fd = -1;
};

#else

// Where device files are not the way to a printer, a plain file write.
class DeviceFilePrinter : public PrinterConnection {
public:
    DeviceFilePrinter(const QString& path, const PrinterTimeouts&)
        : PrinterConnection(PrinterDestination{PrinterDestination::Kind::Device, path}.displayName()), m_file(path)
    {
    }

protected:
    bool connectPrinter() override
    {
        if (m_file.fileName().trimmed().isEmpty())
            return fail(printertexts::cannotConnect(printerName(), printertexts::noDestination()));
        if (!m_file.open(QIODevice::WriteOnly))
            return fail(printertexts::cannotConnect(printerName(), m_file.errorString()));
        return true;
    }
    bool send(const char* data, qint64 size) override
    {
        if (m_file.write(data, size) != size)
            return fail(printertexts::sendFailed(printerName(), m_file.errorString()));
        return true;
    }
    bool complete() override
    {
        // Closing follows only when the buffered bytes were written out.
        if (!m_file.flush())
            return fail(printertexts::sendFailed(printerName(), m_file.errorString()));
        m_file.close();
        return true;
    }

private:
    QFile m_file;
};

#endif

} // namespace

// One factory for both platforms; the timeouts are used only on Unix.
std::unique_ptr<PrinterConnection> deviceFilePrinter(const QString& path, const PrinterTimeouts& timeouts)
{
    return std::make_unique<DeviceFilePrinter>(path, timeouts);
}

} // namespace kelvaro
