#include "printjob.h"

#include "jobprogress.h"
#include "printerresolution.h"
#include "printtexts.h"

#include "app/messageservice.h"
#include "app/workerthread.h"
#include "books/exporttexts.h"
#include "books/outputfile.h"
#include "printing/pagepainter.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrintEngine>
#include <QPrinterInfo>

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

bool printWithProgress(QWidget* parent, MessageService& messages, QPrinter& printer, const JobPages& pages)
{
    if (printJobRunning())
        return false;
    const PrintJobMark running;

    JobProgress progress(parent, pages.pageCount);
    // A discarded job leaves its "no copies" on the printer: the next job must not inherit it.
    const QVariant options = printer.printEngine()->property(kCupsOptions);
    PrintOutcome outcome = PrintOutcome::CannotStart;
    bool refused = false;
    runOffWindowThread([&] {
        PrintHooks hooks = progress.hooks();
        hooks.abandon = [&printer] { discardJob(printer); };
        // Bars narrowed for the printer's dots, as 直接打印 of a label does.
        const std::optional<int> dpi = printer.outputFormat() == QPrinter::NativeFormat
                                           ? defaultPrinterDpi(printer.printerName())
                                           : std::nullopt;
        outcome = printPages(printer, pages.make(), PaintOptions{PageMode::Print, std::nullopt, nullptr, dpi, false}, hooks);
        // CUPS keeps the scheduler's answer for the thread that handed over the job.
        refused = outcome == PrintOutcome::Printed && schedulerRefusedJob(printer);
    });
    if (options.isValid())
        printer.printEngine()->setProperty(kCupsOptions, options);
    switch (outcome) {
    case PrintOutcome::Printed:
        if (!refused)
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

bool printLabelsToDefaultPrinter(QWidget* parent, MessageService& messages, const QString& documentName,
                                 const QSizeF& paperMm, const JobPages& labels)
{
#ifdef KELVARO_HAVE_CUPS
    if (printJobRunning())
        return false;
    const QPrinterInfo defaultPrinter = QPrinterInfo::defaultPrinter();
    if (defaultPrinter.isNull()) {
        messages.prompt(parent, printtexts::noDefaultPrinter());
        return false;
    }
    const PrintJobMark running;
    const QString printer = defaultPrinter.printerName();

    // The labels as our own PDF in a file of its own, handed to the scheduler in one job once
    // complete; a cancelled or failed job leaves nothing to hand over. Written and handed over
    // on the job's thread: the upload of a large batch takes a while too.
    OutputFile file(QDir::temp().filePath(QStringLiteral("kelvaro-labels.pdf")));
    enum class End { Handed, Stopped, Failed, DiskFailed };
    End end = End::Failed;
    if (!file.open()) {
        if (file.errorNumber())
            end = End::DiskFailed;
    } else {
        JobProgress progress(parent, labels.pageCount);
        runOffWindowThread([&] {
            PrintHooks hooks = progress.hooks();
            const auto pageDone = hooks.pageDone;
            hooks.pageDone = [&](int done) { return pageDone(done) && file.errorNumber() == 0; };
            // The bars narrowed for the printer's dots; a label printer's 203 dpi when the
            // queue does not say.
            PaintOptions forPrinter;
            forPrinter.printerDpi = defaultPrinterDpi(printer).value_or(203);
            PrintOutcome outcome = writeLabelPdf(file, labels.make(), hooks, forPrinter);
            if (file.errorNumber()) {
                end = End::DiskFailed;
                return;
            }
            if (outcome == PrintOutcome::Stopped) {
                end = End::Stopped;
                return;
            }
            if (outcome != PrintOutcome::Printed || !file.complete()) {
                end = file.errorNumber() ? End::DiskFailed : End::Failed;
                return;
            }
            // The paper is the label's own size, portrait, as the page of the PDF is.
            cups_option_t* options = nullptr;
            int count = 0;
            const QByteArray media = "Custom." + QByteArray::number(paperMm.width(), 'f', 2) + 'x' +
                                     QByteArray::number(paperMm.height(), 'f', 2) + "mm";
            count = cupsAddOption("media", media.constData(), count, &options);
            count = cupsAddOption("orientation-requested", "3", count, &options);
            const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(),
                                           QFile::encodeName(file.temporaryPath()).constData(),
                                           documentName.toUtf8().constData(), count, options);
            cupsFreeOptions(count, options);
            end = job > 0 ? End::Handed : End::Failed;
        });
    }
    switch (end) {
    case End::Handed:
        return true;
    case End::Stopped:
        return false;
    case End::DiskFailed:
        // A full disk is not the printer's fault: say what it is.
        messages.prompt(parent, printtexts::cannotSpool(QDir::toNativeSeparators(QDir::tempPath()),
                                                        exporttexts::systemReason(file.errorNumber())));
        return false;
    case End::Failed:
        break;
    }
    messages.prompt(parent, printtexts::printFailed(printer));
    return false;
#else
    return printToDefaultPrinter(parent, messages, documentName, paperMm, labels);
#endif
}

bool printToDefaultPrinter(QWidget* parent, MessageService& messages, const QString& documentName, const QSizeF& paperMm,
                           const JobPages& pages)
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
