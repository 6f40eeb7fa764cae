#pragma once

#include <QByteArrayView>

// Which encoding a text file without a byte order mark is in, UTF-8 or GB18030 (which covers
// GBK), and where the first byte is that it cannot read.
namespace kelvaro::workbook {

struct TextEncoding {
    bool utf8 = true;
    qsizetype firstBad = -1; // offset of the first byte the encoding cannot read; -1: none
};

// UTF-8 when every byte reads as UTF-8, or when the file reads as UTF-8 far more than not: a
// damaged UTF-8 file (a stray byte, a last character cut off) is told as such, not taken for
// GBK and read as nonsense. Else GB18030. GBK text holds some byte pairs that are UTF-8 by
// chance, but several times as many that are not.
TextEncoding detectTextEncoding(QByteArrayView bytes);

// The offset of the first byte that does not begin a well-formed UTF-8 (or GB18030) sequence,
// a sequence cut off by the end included; -1 when there is none.
qsizetype firstBadUtf8(QByteArrayView bytes);
qsizetype firstBadGb18030(QByteArrayView bytes);

} // namespace kelvaro::workbook
