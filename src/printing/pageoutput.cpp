#include "pageoutput.h"

#include "outputtexts.h"
#include "pagetarget.h"

#include "books/exporttexts.h"
#include "books/outputfile.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <cerrno>
#include <cmath>
#include <optional>
#include <variant>

namespace kelvaro {

namespace {

QPageLayout paperLayout(const QSizeF& paperMm)
{
    // A custom size goes in as width x length, portrait: a landscape custom size comes out
    // rotated. ExactMatch keeps a size near a standard one from being snapped to it.
    const QPageSize size(paperMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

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
    if (source.pageCount < 1)
        return PrintOutcome::CannotStart;
    PrintPage page = source.page(0);
    QSizeF paper = paperSizeMm(page);
    device.setPageLayout(paperLayout(paper));
    QPainter painter;
    if (!painter.begin(&device))
        return PrintOutcome::CannotStart;
    const auto stop = [&](PrintOutcome outcome) {
        if (hooks.abandon)
            hooks.abandon();
        painter.end();
        return outcome;
    };
    for (int i = 0;;) {
        // Whatever margins the device keeps, the page's origin is the paper's origin.
        const QRect paintRect = device.pageLayout().paintRectPixels(device.logicalDpiX());
        painter.save();
        painter.translate(-paintRect.topLeft());
        paintPage(painter, page, options);
        painter.restore();
        if (++i == source.pageCount)
            break;
        if (hooks.pageDone && !hooks.pageDone(i))
            return stop(PrintOutcome::Stopped);
        page = source.page(i);
        if (paperSizeMm(page) != paper) {
            paper = paperSizeMm(page);
            device.setPageLayout(paperLayout(paper));
        }
        if (!device.newPage())
            return stop(PrintOutcome::PageFailed);
    }
    if (hooks.pageDone && !hooks.pageDone(source.pageCount))
        return stop(PrintOutcome::Stopped);
    return painter.end() ? PrintOutcome::Printed : PrintOutcome::PageFailed;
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
PrintOutcome writeLabelPdf(QIODevice& out, const PrintSource& source, const PrintHooks& hooks)
{
    if (source.pageCount < 1)
        return PrintOutcome::CannotStart;
    PrintPage page = source.page(0);
    QSizeF paper = paperSizeMm(page);
    const std::unique_ptr<PageTarget> device = pdfWriterTarget(out);
    device->setPaper(paper);
    QPainter painter;
    if (!painter.begin(&device->device()))
        return PrintOutcome::CannotStart;
    for (int i = 0;;) {
        paintPage(painter, page, {});
        if (device->failed())
            return PrintOutcome::PageFailed;
        if (++i == source.pageCount)
            break;
        if (hooks.pageDone && !hooks.pageDone(i))
            return PrintOutcome::Stopped;
        page = source.page(i);
        if (paperSizeMm(page) != paper) {
            paper = paperSizeMm(page);
            device->setPaper(paper);
        }
        if (!device->newPage())
            return PrintOutcome::PageFailed;
    }
    if (!painter.end())
        return PrintOutcome::PageFailed;
    if (hooks.pageDone && !hooks.pageDone(source.pageCount))
        return PrintOutcome::Stopped;
    return PrintOutcome::Printed;
}

bool writePdf(const QString& path, const PrintSource& source, QString* error)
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
        outcome = writeLabelPdf(file, pages, hooks);
    } else {
        // Qt's writer does not look at what its writes return: the file keeps the failure.
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Kelvaro"));
        writer.setResolution(1200);
        outcome = printPages(writer, pages, {}, hooks);
    }
    if (outcome == PrintOutcome::Printed && file.commit())
        return true;
    return failOutput(file, outputtexts::pdfNotMade(), error);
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
