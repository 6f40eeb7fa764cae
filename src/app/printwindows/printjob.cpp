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

} // namespace

void configurePrinter(QPrinter& printer, const QSizeF& paperMm, const QString& documentName)
{
    // A custom size goes in as width x length with portrait orientation: a landscape custom
    // size comes out rotated and clipped on some drivers.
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

bool printWithProgress(QWidget* parent, MessageService& messages, QPrinter& printer, const PageSource& pages)
{
    const int pageCount = pages.pageCount;
    QProgressDialog progress(printtexts::printing(1, pageCount), printtexts::cancel(), 0, pageCount, parent);
    progress.setObjectName(QStringLiteral("PrintProgress"));
    progress.setWindowTitle(printtexts::printTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    PrintHooks hooks;
    hooks.pageDone = [&](int done) {
        progress.setValue(done);
        progress.setLabelText(printtexts::printing(std::min(done + 1, pageCount), pageCount));
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
    };
    hooks.abandon = [&printer] { discardJob(printer); };
    switch (printPages(printer, pages, PaintOptions{PageMode::Print, std::nullopt, nullptr}, hooks)) {
    case PrintOutcome::Printed:
        return true;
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
                           const PageSource& pages)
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
