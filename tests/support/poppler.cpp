/*
 * Wraps poppler's command-line tools: pdftotext -bbox for each page's word boxes, pdfinfo for page
 * sizes and pdftoppm for page images. Each runs through runProgram and returns an empty result on
 * a non-zero exit. The three rasterising calls differ only in grey versus colour, antialiasing and
 * cropping. Their image files are written to a temporary folder that is deleted once the call
 * returns, after QImage has loaded the file.
 */
#include "poppler.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace kelvaro::test {

namespace poppler {

QList<QList<Word>> words(const QString& pdf)
{
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const ProcessResult result = runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QList<QList<Word>> pages;
    if (result.code != 0)
        return pages;
    // The text before the first page tag lands in chunk 0, so chunk i is page i. A page without
    // words still gets an empty list, which keeps the list indices in step with page numbers.
    const QStringList chunks = result.out.split(QStringLiteral("<page "));
    for (int i = 1; i < chunks.size(); ++i) {
        QList<Word> list;
        for (auto it = word.globalMatch(chunks[i]); it.hasNext();) {
            const auto m = it.next();
            list.push_back({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                                  QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
        }
        pages.push_back(list);
    }
    return pages;
}

QList<QSizeF> pageSizes(const QString& pdf)
{
    static const QRegularExpression size(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    const ProcessResult result = runProgram(
        QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("999999"), pdf});
    QList<QSizeF> sizes;
    if (result.code != 0)
        return sizes;
    for (auto it = size.globalMatch(result.out); it.hasNext();) {
        const auto m = it.next();
        sizes.push_back(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return sizes;
}

namespace {

QImage runPdftoppm(const QString& pdf, int page, int dpi, const QRect& crop, bool gray, bool antialias = true)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    QStringList arguments = {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page),
                             QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile")};
    if (gray)
        arguments.prepend(QStringLiteral("-gray"));
    if (!antialias)
        arguments << QStringLiteral("-aa") << QStringLiteral("no") << QStringLiteral("-aaVector") << QStringLiteral("no");
    if (!crop.isNull())
        arguments << QStringLiteral("-x") << QString::number(crop.x()) << QStringLiteral("-y") << QString::number(crop.y())
                  << QStringLiteral("-W") << QString::number(crop.width()) << QStringLiteral("-H") << QString::number(crop.height());
    const ProcessResult result = runProgram(QStringLiteral("pdftoppm"), arguments << pdf << prefix);
    if (result.code != 0)
        return {};
    return QImage(prefix + (gray ? QStringLiteral(".pgm") : QStringLiteral(".ppm")));
}

} // namespace

QImage rasterise(const QString& pdf, int page, int dpi, const QRect& crop)
{
    const QImage image = runPdftoppm(pdf, page, dpi, crop, true);
    // A format other than 8-bit grey is converted to it. A null image from a failed run stays
    // null.
    return image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_Grayscale8);
}

QImage rasteriseAsPrinter(const QString& pdf, int page, int dpi)
{
    const QImage image = runPdftoppm(pdf, page, dpi, {}, true, false);
    return image.format() == QImage::Format_Grayscale8 ? image : image.convertToFormat(QImage::Format_Grayscale8);
}

QImage rasteriseColour(const QString& pdf, int page, int dpi)
{
    const QImage image = runPdftoppm(pdf, page, dpi, {}, false);
    // Colour pages are returned as RGB32, while a null image is returned unchanged.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

} // namespace poppler
} // namespace kelvaro::test
