#include "printjob.h"

#include "printtexts.h"

#include "app/messageservice.h"
#include "printing/pagepainter.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>

namespace kelvaro {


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
    QPainter painter;
    if (!painter.begin(&printer)) {
        messages.prompt(parent, printtexts::printFailed(printer.printerName()));
        return false;
    }
    QProgressDialog progress(printtexts::printing(1, pageCount), printtexts::cancel(), 0, pageCount, parent);
    progress.setObjectName(QStringLiteral("PrintProgress"));
    progress.setWindowTitle(printtexts::printTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    bool cancelled = false;
    for (int i = 0; i < pageCount; ++i) {
        if (i > 0 && !printer.newPage()) {
            painter.end();
            messages.prompt(parent, printtexts::printFailed(printer.printerName()));
            return false;
        }
        paintPage(painter, pages.page(i), PaintOptions{PageMode::Print, std::nullopt, nullptr});
        progress.setValue(i + 1);
        progress.setLabelText(printtexts::printing(std::min(i + 2, pageCount), pageCount));
        QCoreApplication::processEvents();
        if (progress.wasCanceled()) {
            cancelled = true;
            break;
        }
    }
    if (cancelled) {
        printer.abort();
        painter.end();
        return false;
    }
    return painter.end();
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
