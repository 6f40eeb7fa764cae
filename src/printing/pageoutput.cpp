#include "pageoutput.h"

#include "outputtexts.h"
#include "pagetarget.h"
#include "labelprinter/printerlanguage.h"

#include "books/exporttexts.h"
#include "books/outputfile.h"

#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>
#include <variant>

namespace kelvaro {

namespace {

void setError(QString* error, const QString& message)
{
    if (error)
        *error = message;
}

// The temporary file beside the target; false with the reason when it cannot be made.
bool openOutput(OutputFile& file, QString* error)
{
    if (file.open())
        return true;
    const QString target = QFileInfo(file.target()).absoluteFilePath();
    setError(error, file.errorNumber() == EISDIR ? exporttexts::targetIsFolder(target)
                                                 : exporttexts::cannotCreate(target, exporttexts::systemReason(file.errorNumber())));
    return false;
}

// Throws the output away and says why: the write that failed (a full disk, no permission),
// else that the pages could not be made.
bool failOutput(OutputFile& file, const QString& notMade, QString* error)
{
    const QString target = QFileInfo(file.target()).absoluteFilePath();
    setError(error, exporttexts::cannotWrite(target, file.errorNumber() ? exporttexts::systemReason(file.errorNumber()) : notMade));
    file.discard();
    return false;
}

// The one page loop of every job: each page at its paper size, its origin at the paper's. A
// job that stops early is abandoned with the painter still open, so that ending it throws
// the pages away (a PDF of ours gets no fonts and no trailer, a printer no job).
PrintOutcome paintPages(PageTarget& target, const PrintSource& source, const PaintOptions& options, const PrintHooks& hooks)
{
    if (source.pageCount < 1)
        return PrintOutcome::CannotStart;
    PrintPage page = source.page(0);
    QSizeF paper = paperSizeMm(page);
    target.setPaper(paper);
    QPainter painter;
    if (!painter.begin(&target.device()))
        return PrintOutcome::CannotStart;
    const auto stop = [&](PrintOutcome outcome) {
        if (hooks.abandon)
            hooks.abandon();
        target.abandon();
        painter.end();
        return outcome;
    };
    for (int i = 0;;) {
        painter.save();
        painter.translate(-target.paperOrigin());
        paintPage(painter, page, options);
        painter.restore();
        if (target.failed())
            return stop(PrintOutcome::PageFailed);
        if (++i == source.pageCount)
            break;
        if (hooks.pageDone && !hooks.pageDone(i))
            return stop(PrintOutcome::Stopped);
        page = source.page(i);
        if (paperSizeMm(page) != paper) {
            paper = paperSizeMm(page);
            target.setPaper(paper);
        }
        if (!target.newPage())
            return stop(PrintOutcome::PageFailed);
    }
    if (hooks.pageDone && !hooks.pageDone(source.pageCount))
        return stop(PrintOutcome::Stopped);
    return painter.end() && !target.failed() ? PrintOutcome::Printed : PrintOutcome::PageFailed;
}

} // namespace

PageSource singlePage(PageLayout page)
{
    return {1, [page = std::move(page)](int) { return page; }};
}

PrintSource::PrintSource(PageSource waybills) : pageCount(waybills.pageCount)
{
    if (waybills.page)
        page = [make = std::move(waybills.page)](int index) -> PrintPage { return make(index); };
}

PrintOutcome printPages(QPagedPaintDevice& device, const PrintSource& source, const PaintOptions& options,
                        const PrintHooks& hooks)
{
    const std::unique_ptr<PageTarget> target = pagedDeviceTarget(device);
    return paintPages(*target, source, options, hooks);
}

bool printPages(QPagedPaintDevice& device, const PrintSource& source, const PaintOptions& options)
{
    return printPages(device, source, options, {}) == PrintOutcome::Printed;
}

QImage renderPageImage(const PrintPage& page, const PaintOptions& options, int dpi)
{
    const QSizeF paper = paperSizeMm(page);
    const QSize size(static_cast<int>(std::lround(paper.width() / units::kMmPerInch * dpi)),
                     static_cast<int>(std::lround(paper.height() / units::kMmPerInch * dpi)));
    QImage image(size, QImage::Format_RGB32);
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / units::kMmPerInch * 1000.0));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintOptions scaled = options;
    scaled.scale = dpi / units::kPxPerInch;
    paintPage(painter, page, scaled);
    painter.end();
    return image;
}

// Labels go to our own PDF device: their texts are shaped glyphs, which it writes as they are.
PrintOutcome writeLabelPdf(QIODevice& out, const PrintSource& source, const PrintHooks& hooks, const PaintOptions& options)
{
    const std::unique_ptr<PageTarget> target = pdfWriterTarget(out);
    return paintPages(*target, source, options, hooks);
}

bool writePdf(const QString& path, const PrintSource& source, QString* error, const PaintOptions& options)
{
    OutputFile file(path);
    if (!openOutput(file, error))
        return false;
    PrintOutcome outcome = PrintOutcome::CannotStart;
    // The first page tells a job of labels from one of waybills; it is made once.
    std::optional<PrintPage> first;
    if (source.pageCount > 0)
        first = source.page(0);
    const PrintSource pages(source.pageCount, [&](int index) { return index == 0 && first ? *first : source.page(index); });
    const bool labels = first && std::holds_alternative<LabelLayout>(*first);
    // Once a write has failed (a full disk), the rest of a batch is not rendered for nothing.
    PrintHooks hooks;
    hooks.pageDone = [&file](int) { return file.errorNumber() == 0; };
    if (labels) {
        outcome = writeLabelPdf(file, pages, hooks, options);
    } else {
        // Qt's writer does not look at what its writes return: the file keeps the failure.
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Kelvaro"));
        writer.setResolution(1200);
        outcome = printPages(writer, pages, options, hooks);
    }
    if (outcome == PrintOutcome::Printed && file.commit())
        return true;
    return failOutput(file, outputtexts::pdfNotMade(), error);
}

bool writePrinterFile(const QString& path, const PrintSource& labels, const LabelPrinterSettings& settings, QString* error)
{
    OutputFile file(path);
    if (!openOutput(file, error))
        return false;
    PrintHooks hooks;
    hooks.pageDone = [&file](int) { return file.errorNumber() == 0; };
    if (writePrinterLanguage(file, labels, settings, hooks) == PrintOutcome::Printed && file.commit())
        return true;
    return failOutput(file, outputtexts::printerDataNotMade(), error);
}

bool writePng(const QString& path, const QImage& image, QString* error)
{
    OutputFile file(path);
    if (!openOutput(file, error))
        return false;
    if (image.save(&file, "PNG") && file.commit())
        return true;
    return failOutput(file, outputtexts::pngNotMade(), error);
}

} // namespace kelvaro
