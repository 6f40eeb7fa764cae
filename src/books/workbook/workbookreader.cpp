/*
 * Opens a workbook file and sends one sheet's rows to a sink. readWorkbook checks the path and
 * size, opens it as a plain file and tells the format from its first 8 bytes. An .xls is handed to
 * readXls by path; any other file is read whole, in 1 MiB pieces under maxFileBytes, and passed to
 * XlsxReader or CsvReader. readSheet collects every row into a list.
 */
#include "workbookreader.h"
#include "csvreader.h"
#include "xlshelper.h"
#include "xlsxreader.h"
#include "books/plainfiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace kelvaro::workbook {

Format detectFormat(QByteArrayView head)
{
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return Format::Xls;
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        return Format::Xlsx;
    // Anything matching neither prefix, an empty or short head included, is read as CSV.
    return Format::Csv;
}

void readWorkbook(const QString& path, const QString& sheetName, SheetSink& sink, const Limits& limits)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        throw WorkbookError(Failure::Unreadable, path);
    if (info.size() > limits.maxFileBytes)
        throw WorkbookError(Failure::TooLarge, QString::number(info.size()));
    // Not a pipe or a device, whatever took the name since it was asked: the open does not wait.
    QFile file;
    if (const PlainOpen opened = openPlainFile(path, file); opened != PlainOpen::Opened)
        throw WorkbookError(Failure::Unreadable, opened == PlainOpen::Failed ? qt_error_string(errno) : path);
    const QByteArray head = file.read(8);
    const Format format = detectFormat(head);
    if (format == Format::Xls) {
        // The .xls reader is given the path, not bytes.
        file.close();
        readXls(path, sheetName, sink, limits);
        return;
    }
    // Read in pieces up to the limit: the size may have changed since it was asked.
    QByteArray bytes = head;
    bytes.reserve(std::min(info.size(), limits.maxFileBytes));
    while (!file.atEnd()) {
        // Nothing to show yet but a cancel is heard.
        if (!sink.progress(0, 1))
            throw WorkbookError(Failure::Cancelled);
        const QByteArray piece = file.read(1 << 20);
        // An empty piece is a read error only when the file reports one; otherwise it is the end.
        if (piece.isEmpty() && file.error() != QFileDevice::NoError)
            throw WorkbookError(Failure::Unreadable, file.errorString());
        if (piece.isEmpty())
            break;
        bytes += piece;
        // The head counts too, and the check holds whatever size was reported earlier.
        if (bytes.size() > limits.maxFileBytes)
            throw WorkbookError(Failure::TooLarge, path);
    }
    file.close();
    if (format == Format::Xlsx)
        XlsxReader::read(bytes, sheetName, sink, limits);
    else
        CsvReader::read(bytes, sink, limits);
}

namespace {

class CollectingSink : public SheetSink {
public:
    // Rows are kept in the order the reader sends them.
    void row(qint64 number, const QList<QString>& cells) override { rows.append({number, cells}); }
    QList<SheetRow> rows;
};

} // namespace

QList<SheetRow> readSheet(const QString& path, const QString& sheetName, const Limits& limits)
{
    CollectingSink sink;
    readWorkbook(path, sheetName, sink, limits);
    return sink.rows;
}

} // namespace kelvaro::workbook
