#pragma once

#include "sheetsink.h"

#include <QByteArrayView>
#include <QList>
#include <QStringList>

namespace kelvaro::workbook {

enum class Format { Xls, Xlsx, Csv };

// The format by the file's first bytes, never by its name: a compound document is an
// .xls, a zip archive an .xlsx, anything else is read as text.
Format detectFormat(QByteArrayView head);

// Reads the named worksheet of the workbook at path (.csv has one sheet, whatever its name)
// into sink. Throws WorkbookError.
void readWorkbook(const QString& path, const QString& sheetName, SheetSink& sink, const Limits& limits = {});

// A whole sheet in memory, rows as read (empty rows left out), for small files and tests.
struct SheetRow {
    qint64 number;
    QStringList cells;
};
QList<SheetRow> readSheet(const QString& path, const QString& sheetName, const Limits& limits = {});

} // namespace kelvaro::workbook
