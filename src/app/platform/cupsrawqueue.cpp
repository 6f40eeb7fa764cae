// A raw job for a CUPS queue: created, its one document streamed to the scheduler as written.
#include "rawprintqueue.h"

#include "printing/labelprinter/printertexts.h"

#include <cups/cups.h>

#include <mutex>

namespace kelvaro {

namespace {

class CupsRawQueue : public PrinterConnection {
public:
    CupsRawQueue(const QString& queue, const QString& jobName)
        : PrinterConnection(PrinterDestination{PrinterDestination::Kind::Queue, queue}.displayName()),
          m_queue(queue.toUtf8()), m_title(jobName.toUtf8())
    {
    }

    ~CupsRawQueue() override
    {
        // A job that did not end well is taken off the queue: no half label batch prints.
        if (m_job > 0 && !m_finished)
            cupsCancelJob2(CUPS_HTTP_DEFAULT, m_queue.constData(), m_job, 0);
        std::lock_guard lock(m_mutex);
        if (m_http)
            httpClose(m_http);
    }

protected:
    bool connectPrinter() override
    {
        if (m_queue.trimmed().isEmpty())
            return fail(printertexts::cannotConnect(printerName(), printertexts::noDestination()));
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
        if (!http)
            return fail(printertexts::cannotConnect(printerName(), printertexts::schedulerUnreachable()));
        {
            std::lock_guard lock(m_mutex);
            m_http = http;
        }
        m_job = cupsCreateJob(http, m_queue.constData(), m_title.constData(), 0, nullptr);
        if (m_job <= 0)
            return fail(printertexts::cannotConnect(printerName(), schedulerReason()));
        if (cupsStartDocument(http, m_queue.constData(), m_job, m_title.constData(), CUPS_FORMAT_RAW, 1) !=
            HTTP_STATUS_CONTINUE)
            return fail(printertexts::cannotConnect(printerName(), schedulerReason()));
        return true;
    }

    bool send(const char* data, qint64 size) override
    {
        if (cupsWriteRequestData(m_http, data, size_t(size)) != HTTP_STATUS_CONTINUE) {
            if (isCancelled())
                return false;
            return fail(printertexts::sendFailed(printerName(), schedulerReason()));
        }
        return true;
    }

    bool complete() override
    {
        if (cupsFinishDocument(m_http, m_queue.constData()) > IPP_STATUS_OK_EVENTS_COMPLETE)
            return fail(printertexts::sendFailed(printerName(), schedulerReason()));
        m_finished = true;
        return true;
    }

    // The write under way fails at once; the job is cancelled when the connection goes.
    void interrupt() override
    {
        std::lock_guard lock(m_mutex);
        if (m_http)
            httpShutdown(m_http);
    }

private:
    static QString schedulerReason() { return printertexts::queueRefused(QString::fromUtf8(cupsLastErrorString())); }

    QByteArray m_queue;
    QByteArray m_title;
    std::mutex m_mutex; // m_http between the job's thread and a cancel
    http_t* m_http = nullptr;
    int m_job = 0;
    bool m_finished = false;
};

} // namespace

std::unique_ptr<PrinterConnection> rawPrintQueue(const QString& queue, const QString& jobName)
{
    return std::make_unique<CupsRawQueue>(queue, jobName);
}

} // namespace kelvaro
