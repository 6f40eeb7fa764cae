/*
 * Reads one worksheet of an .xls through FreeXL and hands its rows to a sink. read opens the file
 * into a Handle whose destructor closes it on every exit, refuses encrypted workbooks, finds the
 * sheet by name without regard to case, and checks the sheet's dimensions against the limits
 * before reading any cell. It then walks every cell row by row and turns each one into text with
 * cellText. Every FreeXL status goes through check, which turns any code but FREEXL_OK into a
 * WorkbookError through fail.
 */
#include "xlsreader.h"
#include "cellformat.h"

#include <QFile>

#include <freexl.h>

namespace kelvaro::workbook {

namespace {

// The handle is closed whatever happens; FreeXL leaves it null when the open failed.
struct Handle {
    const void* xls = nullptr;
    ~Handle()
    {
        if (xls)
            freexl_close(xls);
    }
};

// Maps a FreeXL status to the Failure a caller acts on: a missing file is unreadable, a bad header
// or BOF means the file is no workbook, and every other code reads as damage. The detail keeps the
// call's name and the raw code.
[[noreturn]] void fail(int code, const char* call)
{
    const QString detail = QStringLiteral("FreeXL %1: %2").arg(QLatin1String(call)).arg(code);
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        throw WorkbookError(Failure::Unreadable, detail);
    case FREEXL_INSUFFICIENT_MEMORY: // in the helper, past its address space
        throw WorkbookError(Failure::ReaderStopped, detail);
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
    case FREEXL_BIFF_INVALID_BOF:
        throw WorkbookError(Failure::NotWorkbook, detail);
    default:
        throw WorkbookError(Failure::Damaged, detail);
    }
}

void check(int code, const char* call)
{
    if (code != FREEXL_OK)
        fail(code, call);
}

// A failing call throws inside check, so the zero default is never handed back as if it were a
// real value.
unsigned int info(const void* xls, unsigned short what, const char* call)
{
    unsigned int value = 0;
    check(freexl_get_info(xls, what, &value), call);
    return value;
}

QString cellText(const FreeXL_CellValue& cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return numberText(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return numberText(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        // Dates come as yyyy-mm-dd, date-times with " hh:mm:ss", times as hh:mm:ss.
        return cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
    case FREEXL_CELL_NULL:
    default:
        return {};
    }
}

} // namespace

void XlsReader::read(const QString& path, const QString& sheetName, SheetSink& sink, const Limits& limits)
{
    Handle handle;
    const QByteArray name = QFile::encodeName(path);
    check(freexl_open(name.constData(), &handle.xls), "open");

    if (info(handle.xls, FREEXL_BIFF_PASSWORD, "password") != FREEXL_BIFF_PLAIN)
        throw WorkbookError(Failure::Encrypted);
    const unsigned int sheets = info(handle.xls, FREEXL_BIFF_SHEET_COUNT, "sheet count");
    int wanted = -1;
    // The loop stops at the first match, so of two names that differ only in case, the lower index
    // wins.
    for (unsigned int i = 0; i < sheets && wanted < 0; ++i) {
        const char* utf8 = nullptr;
        check(freexl_get_worksheet_name(handle.xls, static_cast<unsigned short>(i), &utf8), "sheet name");
        if (utf8 && QString::fromUtf8(utf8).compare(sheetName, Qt::CaseInsensitive) == 0)
            wanted = static_cast<int>(i);
    }
    if (wanted < 0)
        throw WorkbookError(Failure::NoSheet, sheetName);
    check(freexl_select_active_worksheet(handle.xls, static_cast<unsigned short>(wanted)), "select sheet");

    unsigned int rows = 0;
    unsigned short columns = 0;
    check(freexl_worksheet_dimensions(handle.xls, &rows, &columns), "dimensions");
    // These tests use the declared dimensions, so an oversized sheet fails before the cell loop
    // starts.
    if (rows > limits.maxXlsRows)
        throw WorkbookError(Failure::TooManyRows, QString::number(limits.maxXlsRows));
    if (columns > limits.maxColumns)
        throw WorkbookError(Failure::TooManyColumns, QString::number(limits.maxColumns));

    QList<QString> cells;
    for (unsigned int r = 0; r < rows; ++r) {
        // Progress goes out at rows 0, 1024, 2048 and so on, so a cancel is heard within 1024
        // rows.
        if (r % 1024 == 0 && !sink.progress(r, rows))
            throw WorkbookError(Failure::Cancelled);
        cells.clear();
        // Trailing empty cells are cut: for cells "a", "", "b", "", "" lastFilled is 2 and the row
        // keeps three cells. A row with no filled cell is left out. Row numbers given to the sink
        // are 1-based.
        int lastFilled = -1;
        qint64 rowCharacters = 0;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            check(freexl_get_cell_value(handle.xls, r, c, &cell), "cell");
            QString text = cellText(cell);
            // The length limits throw with the 1-based row number, so the failure can point at the
            // row.
            if (text.size() > limits.maxCellLength)
                throw WorkbookError(Failure::CellTooLong, {}, r + 1);
            rowCharacters += text.size();
            if (rowCharacters > limits.maxRowCharacters)
                throw WorkbookError(Failure::RowTooLong, QString::number(limits.maxRowCharacters), r + 1);
            if (!text.isEmpty())
                lastFilled = c;
            cells.append(std::move(text));
        }
        if (lastFilled < 0)
            continue;
        cells.resize(lastFilled + 1);
        sink.row(r + 1, cells);
    }
    // The closing report of rows out of rows fills the bar, and it is the sink's last chance to
    // cancel.
    if (!sink.progress(rows, rows))
        throw WorkbookError(Failure::Cancelled);
}

} // namespace kelvaro::workbook
