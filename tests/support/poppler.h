#pragma once

// PDF output judged by poppler's own tools (pdftotext -bbox, pdfinfo, pdftoppm), for every
// test that reads a PDF back.

#include "process.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace kelvaro::test {

namespace poppler {

struct Word {
    QString text;
    QRectF box; // pt from the page's top-left corner
};

// The words of every page, as pdftotext -bbox reads them; empty when it cannot read the file.
QList<QList<Word>> words(const QString& pdf);

// The size of every page in pt, as pdfinfo reports it.
QList<QSizeF> pageSizes(const QString& pdf);

// One page (1-based) as an 8-bit grey image at `dpi`, from pdftoppm; null on failure. With a
// crop (in pixels at that resolution, from the page's top-left corner), only that part.
QImage rasterise(const QString& pdf, int page, int dpi, const QRect& crop = {});
// The same as a printer's driver makes it: black or white dots, every dot a shape touches
// black.
QImage rasteriseAsPrinter(const QString& pdf, int page, int dpi);
// The same in colour (RGB32).
QImage rasteriseColour(const QString& pdf, int page, int dpi);

} // namespace poppler
} // namespace kelvaro::test
