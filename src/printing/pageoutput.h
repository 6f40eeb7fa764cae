#pragma once

#include "pagelayout.h"
#include "pagepainter.h"
#include "printpage.h"

#include <QImage>
#include <QString>

#include <functional>

class QIODevice;
class QPagedPaintDevice;

namespace kelvaro {

// The pages of one print job, made one at a time as the device asks for them, so a batch
// of thousands of rows never holds more than one page.
struct PageSource {
    int pageCount = 0;
    std::function<PageLayout(int index)> page; // index 0..pageCount-1
};

// A single waybill.
PageSource singlePage(PageLayout page);

// The pages of a job of any kind, waybills or labels, made one at a time like PageSource's.
struct PrintSource {
    int pageCount = 0;
    std::function<PrintPage(int index)> page;

    PrintSource() = default;
    PrintSource(int count, std::function<PrintPage(int index)> make) : pageCount(count), page(std::move(make)) {}
    // Waybill pages print like any others.
    PrintSource(PageSource waybills);
};

// Hooks of a job that a person watches: progress after each page, and a way to throw the
// job away when it stops early.
struct PrintHooks {
    // After each page, with the number of pages done; false stops the job.
    std::function<bool(int done)> pageDone;
    // The job stops before its last page (stopped, or a page failed) and the device is
    // still open: the caller can discard what was painted.
    std::function<void()> abandon;
};

enum class PrintOutcome { Printed, CannotStart, PageFailed, Stopped };

// Paints every page of the source onto a printer or PDF writer: each page at its
// paper size, portrait, margins 0, the page origin at the paper's origin.
PrintOutcome printPages(QPagedPaintDevice& device, const PrintSource& source, const PaintOptions& options,
                        const PrintHooks& hooks);
// The same without hooks; false when the device cannot be painted on.
bool printPages(QPagedPaintDevice& device, const PrintSource& source, const PaintOptions& options = {});

// One page as an image at the given resolution, on white.
QImage renderPageImage(const PrintPage& page, const PaintOptions& options = {}, int dpi = 96);

// Writes the pages as a PDF, or one image as PNG. The file appears complete or not at all:
// it is written beside the target under a temporary name and renamed at the end. On
// failure the message says why, in the program's words.
bool writePdf(const QString& path, const PrintSource& source, QString* error = nullptr, const PaintOptions& options = {});
// Labels (pages that are all LabelLayout) as a PDF of our own device onto `out`, with the
// hooks of a watched job. A job that stops early writes nothing more once it stops (no fonts,
// no trailer): what it wrote is the caller's to throw away.
PrintOutcome writeLabelPdf(QIODevice& out, const PrintSource& labels, const PrintHooks& hooks, const PaintOptions& options = {});
bool writePng(const QString& path, const QImage& image, QString* error = nullptr);

struct LabelPrinterSettings;
// Labels as a label printer's job (writePrinterLanguage()), the file complete or not at all.
bool writePrinterFile(const QString& path, const PrintSource& labels, const LabelPrinterSettings& settings,
                      QString* error = nullptr);

} // namespace kelvaro
