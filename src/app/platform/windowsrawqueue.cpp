// A raw job for a printer of the Windows spooler, through win32rawprint.
#include "rawprintqueue.h"
#include "win32rawprint.h"

#include "printing/labelprinter/printertexts.h"

namespace kelvaro {

namespace {

// Maps each PrinterConnection step onto one RawPrintJob call; interrupt() deletes the spooler job,
// so a send blocked on the printer returns.
class WindowsRawQueue : public PrinterConnection {
public:
    WindowsRawQueue(const QString& queue, const QString& jobName)
        : PrinterConnection(PrinterDestination{PrinterDestination::Kind::Queue, queue}.displayName()), m_queue(queue),
          m_title(jobName)
    {
    }

protected:
    bool connectPrinter() override
    {
        // A blank queue name fails before the spooler is asked.
        if (m_queue.trimmed().isEmpty())
            return fail(printertexts::cannotConnect(printerName(), printertexts::noDestination()));
        if (!m_job.start(m_queue.toStdWString(), m_title.toStdWString()))
            return fail(printertexts::cannotConnect(printerName(), reason()));
        return true;
    }
    bool send(const char* data, qint64 size) override
    {
        if (m_job.write(data, size_t(size)))
            return true;
        // A write that stops because of a cancel returns false without a failure message, since
        // the user asked for it.
        return isCancelled() ? false : fail(printertexts::sendFailed(printerName(), reason()));
    }
    // A failed end() leaves the job unended, so the RawPrintJob destructor deletes the spooled
    // document.
    bool complete() override { return m_job.end() || fail(printertexts::sendFailed(printerName(), reason())); }
    void interrupt() override { m_job.cancel(); }

private:
    // The system's text for the last failing call, taken from the job.
    QString reason() const { return QString::fromStdWString(m_job.lastErrorText()); }

    QString m_queue;
    QString m_title;
    win32::RawPrintJob m_job;
};

} // namespace

std::unique_ptr<PrinterConnection> rawPrintQueue(const QString& queue, const QString& jobName)
{
    return std::make_unique<WindowsRawQueue>(queue, jobName);
}

} // namespace kelvaro
