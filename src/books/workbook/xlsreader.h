#pragma once

#include "sheetsink.h"

namespace kelvaro::workbook {

// Excel 97-2003 workbooks (BIFF8, and the BIFF5/7 that FreeXL reads), through FreeXL.
// Every FreeXL call is checked; its codes become WorkbookError.
class XlsReader {
public:
    // Reads the worksheet named sheetName (case-insensitive) into sink.
    static void read(const QString& path, const QString& sheetName, SheetSink& sink, const Limits& limits = {});
};

} // namespace kelvaro::workbook
