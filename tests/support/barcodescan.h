#pragma once

// Barcodes read back by decoders we did not write: zxing-cpp on the image and zbarimg on the
// same image saved as a real file. A page of a PDF is rasterised with poppler's pdftoppm.

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace kelvaro::test {

struct BarcodeScan {
    QImage grey;        // the page, 8-bit grey
    QStringList zxing;  // Code 128 texts found by zxing-cpp, top to bottom
    QStringList zbar;   // Code 128 texts found by zbarimg, part by part, each part's sorted
};

// Page `page` (1-based) of a PDF at `dpi`, scanned by both decoders. zbar reports a text once
// per image however often it appears, so it reads the page in parts cut at `cutsMm` from the
// top. Empty image when pdftoppm failed.
BarcodeScan scanPdfPage(const QString& pdf, int page, int dpi = 203, const QList<double>& cutsMm = {});
// A label's image at `dpi`, scanned the same way.
BarcodeScan scanImage(const QImage& image, int dpi, const QList<double>& cutsMm = {});
// The same for a PDF sent to a printer of `dpi`, turned into dots as its driver does.
BarcodeScan scanPrintedPage(const QString& pdf, int page, int dpi, const QList<double>& cutsMm = {});

// The Code 128 symbols in a grey image (zxing-cpp), top to bottom.
QStringList decodeWithZxing(const QImage& image);
// The Code 128 symbols in image files (zbarimg), file by file, each file's sorted.
QStringList decodeWithZbar(const QStringList& imageFiles);

} // namespace kelvaro::test
