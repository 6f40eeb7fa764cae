/*
 * Runs one label job on a worker thread: it opens a printer connection for the chosen destination,
 * streams the labels to it in the printer's language while the progress window counts pages, and
 * turns the result into true, a silent false for a stop, or a prompt giving the reason. The cancel
 * action and the job share the connection pointer under a mutex, plus an atomic flag, so a cancel
 * pressed before the connection exists is still applied once it does.
 */
#include "labelprinterjob.h"

#include "jobprogress.h"
#include "printtexts.h"

#include "app/messageservice.h"
#include "app/platform/rawprintqueue.h"
#include "app/workerthread.h"
#include "printing/labelprinter/printerlanguage.h"

#include <QScopeGuard>

#include <atomic>
#include <mutex>

namespace kelvaro {

bool printLabelsToLabelPrinter(QWidget* parent, MessageService& messages, const QString& documentName,
                               const LabelPrinterChoice& choice, const JobPages& labels)
{
    if (printJobRunning())
        return false;
    // The mark keeps the running state set until this function returns, so a second call meanwhile
    // gets false at once.
    const PrintJobMark running;

    enum class End { Printed, Stopped, Failed };
    End end = End::Failed;
    QString failure;
    // The connection lives on the job's thread; a cancel reaches it from the window's thread.
    std::mutex liveMutex;
    PrinterConnection* live = nullptr;
    std::atomic<bool> cancelled = false;
    {
        JobProgress progress(parent, labels.pageCount);
        progress.setCancelAction([&] {
            cancelled = true;
            std::lock_guard lock(liveMutex);
            if (live)
                live->cancel();
        });
        runOffWindowThread([&] {
            std::unique_ptr<PrinterConnection> connection =
                printerConnection(choice.destination, documentName, rawPrintQueue);
            {
                std::lock_guard lock(liveMutex);
                live = connection.get();
            }
            // Clears live on every return path before the connection is destroyed, so a late
            // cancel never reaches a freed connection.
            const auto forget = qScopeGuard([&] {
                std::lock_guard lock(liveMutex);
                live = nullptr;
            });
            // A cancel pressed before live was published set only the flag; this applies it to the
            // new connection.
            if (cancelled)
                connection->cancel();
            if (!connection->open(QIODevice::WriteOnly)) {
                end = connection->isCancelled() ? End::Stopped : End::Failed;
                failure = connection->failure();
                return;
            }
            const PrintOutcome outcome =
                writePrinterLanguage(*connection, labels.make(), choice.jobSettings(), progress.hooks());
            // A cancelled connection counts as stopped whatever the writer reports, so no failure
            // prompt follows a cancel.
            if (connection->isCancelled() || outcome == PrintOutcome::Stopped) {
                end = End::Stopped;
                return;
            }
            if (outcome != PrintOutcome::Printed || !connection->finish()) {
                end = connection->isCancelled() ? End::Stopped : End::Failed;
                failure = connection->failure();
                return;
            }
            end = End::Printed;
        });
        // Drops the cancel action, which captures these locals by reference, before they go out of
        // scope.
        progress.setCancelAction({});
    }
    switch (end) {
    case End::Printed: return true;
    case End::Stopped: return false;
    case End::Failed: break;
    }
    // An empty reason falls back to the general message naming the destination.
    messages.prompt(parent, failure.isEmpty() ? printtexts::printFailed(choice.destination.displayName()) : failure);
    return false;
}

} // namespace kelvaro
