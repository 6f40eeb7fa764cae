/*
 * Reads Code 128 symbols back from page images with two external decoders. scanPdfPage, scanImage
 * and scanPrintedPage each produce an 8-bit grey image and pass it to scanPage. scanPage runs
 * zxing-cpp over the whole image and zbarimg over pieces cut at given millimetre heights. zxing
 * reads overlapping horizontal strips, one symbol each, then drops repeats and sorts by height.
 * zbar texts come piece by piece, each piece's sorted.
 */
#include "barcodescan.h"
#include "poppler.h"

#include <QTemporaryDir>

#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>

namespace kelvaro::test {

QStringList decodeWithZxing(const QImage& image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Code128);
    hints.setTryHarder(true);
    hints.setTryRotate(false);
    // zxing-cpp 1.4 asserts when it merges the rows of several linear symbols found in one
    // image: the page is read in overlapping strips, one symbol from each.
    hints.setMaxNumberOfSymbols(1);
    struct Found {
        QString text;
        int y;
    };
    std::vector<Found> found;
    // A strip is at least 40 rows, else a tenth of the height, and strips advance by half a strip.
    // For 1440 rows: strip 144, tops 0, 72, 144 and so on, with the last strip cut to the rows
    // that remain.
    const int strip = std::max(40, grey.height() / 10);
    for (int top = 0; top < grey.height(); top += strip / 2) {
        const int height = std::min(strip, grey.height() - top);
        // The view points into the grey image's own rows with its stride, so no pixels are copied.
        const ZXing::ImageView view(grey.constScanLine(top), grey.width(), height, ZXing::ImageFormat::Lum,
                                    int(grey.bytesPerLine()));
        const ZXing::Result r = ZXing::ReadBarcode(view, hints);
        if (!r.isValid())
            continue;
        // The symbol's top in page rows is the strip top plus its top inside the strip.
        const Found f{QString::fromStdString(r.text()), top + r.position().topLeft().y};
        // The same symbol seen again from the next strip.
        const bool seen = std::any_of(found.begin(), found.end(),
                                      [&](const Found& g) { return g.text == f.text && std::abs(g.y - f.y) < strip * 2; });
        if (!seen)
            found.push_back(f);
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.y < b.y; });
    QStringList texts;
    for (const Found& f : found)
        texts << f.text;
    return texts;
}

QStringList decodeWithZbar(const QStringList& imageFiles)
{
    QStringList texts;
    for (const QString& file : imageFiles) {
        const ProcessResult zbar = runProgram(QStringLiteral("zbarimg"), {QStringLiteral("--nodbus"), QStringLiteral("-q"),
                                                                          QStringLiteral("-Sdisable"),
                                                                          QStringLiteral("-Scode128.enable"), file});
        QStringList found;
        // zbarimg prefixes each result with CODE-128:, and mid(9) drops those nine characters.
        for (const QString& line : zbar.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (line.startsWith(QLatin1String("CODE-128:")))
                found << line.mid(9);
        // Sorting each file's texts keeps the order independent of zbarimg's own order.
        found.sort();
        texts += found;
    }
    return texts;
}

namespace {

BarcodeScan scanPage(const QImage& grey, int dpi, const QList<double>& cutsMm)
{
    BarcodeScan scan;
    scan.grey = grey;
    // A failed rasterisation gives a null image and empty result lists.
    if (scan.grey.isNull())
        return scan;
    scan.zxing = decodeWithZxing(scan.grey);
    // zbarimg reads real files only.
    QTemporaryDir dir;
    QStringList parts;
    int top = 0;
    QList<double> cuts = cutsMm;
    // The page height in millimetres is added as a last cut so the final piece reaches the bottom.
    // At 203 dpi a cut at 90 mm falls at row lround(719.29) = 719.
    cuts << scan.grey.height() * 25.4 / dpi;
    for (double cut : cuts) {
        const int bottom = std::min(scan.grey.height(), int(std::lround(cut / 25.4 * dpi)));
        // Cuts below the height already covered, and cuts past the bottom once it is reached, give
        // no piece. Each bottom is clamped to the image height.
        if (bottom <= top)
            continue;
        // The piece files live in the temporary folder, removed when scanPage returns, after
        // zbarimg has read them.
        const QString part = dir.filePath(QStringLiteral("part%1.png").arg(parts.size()));
        scan.grey.copy(0, top, scan.grey.width(), bottom - top).save(part);
        parts << part;
        top = bottom;
    }
    scan.zbar = decodeWithZbar(parts);
    return scan;
}

} // namespace

BarcodeScan scanPdfPage(const QString& pdf, int page, int dpi, const QList<double>& cutsMm)
{
    return scanPage(poppler::rasterise(pdf, page, dpi), dpi, cutsMm);
}

BarcodeScan scanImage(const QImage& image, int dpi, const QList<double>& cutsMm)
{
    return scanPage(image.convertToFormat(QImage::Format_Grayscale8), dpi, cutsMm);
}

BarcodeScan scanPrintedPage(const QString& pdf, int page, int dpi, const QList<double>& cutsMm)
{
    return scanPage(poppler::rasteriseAsPrinter(pdf, page, dpi), dpi, cutsMm);
}

} // namespace kelvaro::test
