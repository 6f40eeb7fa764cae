#pragma once

#include "sheetsink.h"

#include <QByteArray>

namespace kelvaro::workbook {

// Comma- or tab-separated text as shop platforms export it: UTF-8 with or without a byte
// order mark, UTF-16 with one, or else GB18030 (which covers GBK; see textencoding.h);
// quoted fields may hold separators, doubled quotes and line breaks. The first line decides
// the separator: tab when it has more tabs than commas outside quotes. A NUL character is no
// text, so no workbook; a byte the encoding cannot read fails with Failure::BadEncoding, on
// its row, with its place in the file (1-based) as the detail.
class CsvReader {
public:
    static void read(const QByteArray& bytes, SheetSink& sink, const Limits& limits = {});
};

} // namespace kelvaro::workbook
