#pragma once

#include <QList>
#include <QString>

#include <stdexcept>

// What the workbook readers share: the limits an untrusted file is held to, the error they
// throw, and the sink that receives a sheet's rows.
namespace kelvaro::workbook {

enum class Failure {
    Unreadable,   // missing, a folder, no permission, a read error
    NotWorkbook,  // none of .xls, .xlsx, .csv
    BadEncoding,  // a .csv with a byte its encoding cannot read; detail: the byte's place in the file
    Damaged,      // a workbook of a kind we read, broken or truncated
    Encrypted,    // protected by a password
    NoSheet,      // no worksheet of the wanted name
    TooManyRows,
    TooManyColumns,
    CellTooLong,
    RowTooLong,   // the cells of one row together hold more text than we take
    TooLarge,     // more data than we take (file size, decompressed size: zip bombs)
    ReaderStopped, // the .xls reader used up the memory or time it is given
    MarkupTooLong, // one piece of XML markup (a tag, a comment) that never ends; detail: the limit in MB
    Cancelled,    // stays last: the helper's frames check a failure's number against it
};

class WorkbookError : public std::runtime_error {
public:
    WorkbookError(Failure failure, const QString& detail = {}, qint64 row = -1)
        : std::runtime_error(detail.toStdString()), m_failure(failure), m_detail(detail), m_row(row) {}
    Failure failure() const { return m_failure; }
    // Technical detail for the curious (the library's code, the part of the file).
    const QString& detail() const { return m_detail; }
    // 1-based row of the sheet the failure is on, or -1.
    qint64 row() const { return m_row; }

private:
    Failure m_failure;
    QString m_detail;
    qint64 m_row;
};

struct Limits {
    qint64 maxFileBytes = 512LL << 20;
    // Decompressed size of one part of an .xlsx (the sheet, the shared strings): zip bombs.
    qint64 maxPartBytes = 1LL << 30;
    qint64 maxSmallPartBytes = 32LL << 20; // workbook.xml, relationships, styles
    // The memory the shared strings may take when all are kept; past it only the strings the
    // sheet refers to are kept, found by reading the sheet once beforehand (and the shared
    // strings again). The unique texts of 400,000 order rows take about 20 MB.
    qint64 maxAllSharedStringsBytes = 64LL << 20;
    qint64 maxXlsRows = 65536;
    qint64 maxXlsxRows = 1048576;
    qint64 maxCsvRows = 1048576;
    int maxColumns = 16384;
    int maxCellLength = 32767; // a cell of Excel holds no more
    // The text of one row, all cells together (a row may have 16,384 cells of 32,767 characters):
    // hundreds of times an order list's row, and the memory a row takes.
    qint64 maxRowCharacters = 1LL << 20;
    // One token of XML (a start tag with its attributes, a comment, a processing instruction).
    // Text is handed over in pieces whatever its length, so only markup counts here; the longest
    // a spreadsheet program writes is a start tag of a few kilobytes (a sheet's root with its
    // namespaces, a selection of some thousand ranges). Past this the part is refused as damaged:
    // a token that never ends would otherwise be held and scanned whole.
    qint64 maxMarkupBytes = 16LL << 20;
};

// Receives the rows of one sheet, in order. Rows without any cell may be left out.
class SheetSink {
public:
    virtual ~SheetSink() = default;
    // number: 1-based row number in the sheet; cells by column from column A, trailing
    // empty cells possibly left out.
    virtual void row(qint64 number, const QList<QString>& cells) = 0;
    // How far the reading is, in any unit (done of total); false asks the reader to stop,
    // which it does by throwing Failure::Cancelled. Called now and then, never per cell.
    virtual bool progress(qint64 done, qint64 total)
    {
        Q_UNUSED(done);
        Q_UNUSED(total);
        return true;
    }
};

} // namespace kelvaro::workbook
