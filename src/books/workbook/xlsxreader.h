#pragma once

#include "sheetsink.h"

#include <QByteArray>

namespace kelvaro::workbook {

// Office Open XML workbooks (.xlsx, Excel 2007 and later, WPS): a zip package of XML parts,
// read with libzip and QXmlStreamReader. The sheet is found by its name through
// workbook.xml and its relationships; cells become text by their type and number format
// (shared strings with rich runs, inline strings, numbers, booleans, dates in the 1900
// or 1904 system); a cell without a reference takes the place after the one before it.
class XlsxReader {
public:
    static void read(const QByteArray& bytes, const QString& sheetName, SheetSink& sink, const Limits& limits = {});
};

} // namespace kelvaro::workbook
