/*
 * Reads a TSPL byte stream command by command, keeping each command's text and drawing BITMAP data
 * onto a greyscale page that CLS resets to white. Each PRINT appends the page as it stands to the
 * labels. The first malformed input stops reading, leaving what was read so far together with a
 * failure message.
 */
#include "tsplreader.h"

namespace kelvaro::test {

TsplJob readTspl(const QByteArray& bytes, QSize page)
{
    TsplJob job;
    QImage current;
    qsizetype at = 0;
    while (at < bytes.size()) {
        // Every command, the last included, must end in CRLF.
        const qsizetype end = bytes.indexOf("\r\n", at);
        if (end < 0) {
            job.failure = QStringLiteral("a command without CRLF at %1").arg(at);
            return job;
        }
        QByteArray line = bytes.mid(at, end - at);
        if (line.startsWith("BITMAP ")) {
            // BITMAP x,y,width in bytes,height,mode,data
            const QList<QByteArray> fields = line.mid(7).split(',');
            if (fields.size() < 6) {
                job.failure = QStringLiteral("a short BITMAP");
                return job;
            }
            const int x = fields[0].toInt(), y = fields[1].toInt(), w = fields[2].toInt(), h = fields[3].toInt();
            // The data is located by field lengths, since its bytes may hold commas or CRLF: it
            // starts after "BITMAP ", the first five fields and their five commas. For "BITMAP
            // 0,0,2,1,0," that is 7 + 1+1+1+1+1 + 5 = 17 bytes past the line start.
            const qsizetype dataAt = at + 7 + fields[0].size() + fields[1].size() + fields[2].size() + fields[3].size() +
                                     fields[4].size() + 5;
            // CRLF must follow exactly w*h data bytes on, and a CLS must have made a page first.
            if (current.isNull() || dataAt + qsizetype(w) * h + 2 > bytes.size() ||
                bytes.mid(dataAt + qsizetype(w) * h, 2) != "\r\n") {
                job.failure = QStringLiteral("a BITMAP's data does not end where its size says, or no CLS before it");
                return job;
            }
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < w * 8; ++col) {
                    const uchar byte = uchar(bytes[dataAt + qsizetype(row) * w + col / 8]);
                    // A 0 bit prints a dot, and dots outside the page are dropped. Byte 0x7F at
                    // columns 0 to 7 prints only column 0.
                    if (!(byte & (0x80 >> (col % 8))) && current.rect().contains(x + col, y + row))
                        current.setPixel(x + col, y + row, 0);
                }
            job.commands << QStringLiteral("BITMAP %1,%2,%3,%4,%5").arg(x).arg(y).arg(w).arg(h).arg(QString::fromLatin1(fields[4]));
            // Moves past the data and its CRLF, not to the first CRLF found, which may lie inside
            // the data.
            at = dataAt + qsizetype(w) * h + 2;
            continue;
        }
        job.commands << QString::fromLatin1(line);
        if (line == "CLS") {
            current = QImage(page, QImage::Format_Grayscale8);
            current.fill(255);
        } else if (line.startsWith("PRINT ")) {
            job.labels << current;
        }
        at = end + 2;
    }
    return job;
}

} // namespace kelvaro::test
