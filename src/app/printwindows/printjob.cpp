#include "printjob.h"

#include "printtexts.h"

#include "app/messageservice.h"
#include "printing/pagepainter.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrintEngine>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QScopedValueRollback>

#ifdef KELVARO_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace kelvaro {

namespace {

// The options Qt's CUPS engine hands to the scheduler with the job (a private property key
// of the engine, stable since Qt 5).
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Throws away a job that is being painted. Qt's CUPS engine cannot abort: whatever was
// painted is sent when the painter ends. So the job goes out asking for no copies, which
// the scheduler refuses, and nothing prints.
void discardJob(QPrinter& printer)
{
    if (printer.abort())
        return;
    QPrintEngine* engine = printer.printEngine();
    QStringList options = engine->property(kCupsOptions).toStringList();
    options << QStringLiteral("copies") << QStringLiteral("0");
    engine->setProperty(kCupsOptions, options);
}

// Qt's CUPS engine does not look at the scheduler's answer when it hands over a job, so a
// queue that refuses jobs would pass for a printed page. Asked right after the painter
// ends, on the same thread, CUPS still holds that answer.
bool schedulerRefusedJob(const QPrinter& printer)
{
#ifdef KELVARO_HAVE_CUPS
    return printer.outputFormat() == QPrinter::NativeFormat && cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE;
#else
    Q_UNUSED(printer);
    return false;
#endif
}

} // namespace

void configurePrinter(QPrinter& printer, const QSizeF& paperMm, const QString& documentName)
{
    // The job sets the page again for each page; set here too, so the printer set-up dialog
    // shows the waybill's paper. A custom size goes in as width x length with portrait
    // orientation: a landscape custom size comes out rotated and clipped on some drivers.
    printer.setPageSize(QPageSize(paperMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    printer.setFullPage(true);
    printer.setCopyCount(1);
    printer.setDuplex(QPrinter::DuplexNone);
    printer.setPaperSource(QPrinter::Auto);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setDocName(documentName);
}

bool printWithProgress(QWidget* parent, MessageService& messages, QPrinter& printer, const PrintSource& pages)
{
    // The progress window lets events through: a second press, in this window or another,
    // must not start a job inside the running one. The flag falls back however the job ends.
    static bool printing = false;
    if (printing)
        return false;
    const QScopedValueRollback<bool> running(printing, true);

    const int pageCount = pages.pageCount;
    QProgressDialog progress(printtexts::printing(1, pageCount), printtexts::cancel(), 0, pageCount, parent);
    progress.setObjectName(QStringLiteral("PrintProgress"));
    progress.setWindowTitle(printtexts::printTitle());
    progress.setWindowModality(Qt::WindowModal);
    // Shown at once, even for one waybill, and kept up until the job has gone to the
    // printer: the last page is spooled after it is drawn.
    progress.setMinimumDuration(0);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setValue(0);
    PrintHooks hooks;
    hooks.pageDone = [&](int done) {
        progress.setValue(done);
        progress.setLabelText(printtexts::printing(std::min(done + 1, pageCount), pageCount));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    hooks.abandon = [&printer] { discardJob(printer); };
    // A discarded job leaves its "no copies" on the printer: the next job must not inherit it.
    const QVariant options = printer.printEngine()->property(kCupsOptions);
    const PrintOutcome outcome = printPages(printer, pages, PaintOptions{PageMode::Print, std::nullopt, nullptr}, hooks);
    if (options.isValid())
        printer.printEngine()->setProperty(kCupsOptions, options);
    switch (outcome) {
    case PrintOutcome::Printed:
        if (!schedulerRefusedJob(printer))
            return true;
        break;
    case PrintOutcome::Stopped:
        return false;
    case PrintOutcome::CannotStart:
    case PrintOutcome::PageFailed:
        break;
    }
    messages.prompt(parent, printtexts::printFailed(printer.printerName()));
    return false;
}

bool printToDefaultPrinter(QWidget* parent, MessageService& messages, const QString& documentName, const QSizeF& paperMm,
                           const PrintSource& pages)
{
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (defaultPrinter.isNull()) {
        messages.prompt(parent, printtexts::noDefaultPrinter());
        return false;
    }
    QPrinter printer(defaultPrinter, QPrinter::HighResolution);
    configurePrinter(printer, paperMm, documentName);
    return printWithProgress(parent, messages, printer, pages);
}

} // namespace kelvaro
