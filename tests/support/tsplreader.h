#pragma once

// TSPL as a label printer reads it, for the tests: the format is plain text commands, each
// ended by CRLF, and BITMAP x,y,width in bytes,height,mode, followed by that many bytes of
// rows, one bit a dot, the most significant first, a dot printed where its bit is 0.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

namespace kelvaro::test {

struct TsplJob {
    QStringList commands; // every command but the bitmaps' data, as written
    QList<QImage> labels; // each PRINT's page, Format_Grayscale8, a printed dot 0, else 255
    QString failure;      // what a printer could not read; empty when all of it
};

// The job's commands, and each label's dots as its BITMAP commands draw them on a page of
// `page` dots cleared by CLS.
TsplJob readTspl(const QByteArray& bytes, QSize page);

} // namespace kelvaro::test
