#pragma once

#include "sheetsink.h"

#include <QByteArray>

namespace kelvaro::workbook {

// Comma- or tab-separated text as shop platforms export it: UTF-8 with or without a byte
// order mark, UTF-16 with one, or else GB18030 (which covers GBK); quoted fields may hold
// separators, doubled quotes and line breaks. The first line decides the separator: tab
// when it has more tabs than commas outside quotes. Text that is neither (a NUL
// character, bytes no encoding reads) is not a workbook.
class CsvReader {
public:
    static void read(const QByteArray& bytes, SheetSink& sink, const Limits& limits = {});
};

} // namespace kelvaro::workbook
