#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kelvaro::test {

// A workbook as an outside reader saw it: each sheet's name and its rows of texts.
struct ReadWorkbook {
    QStringList sheetNames;
    QList<QList<QStringList>> sheets;
    // Cells that were not text (numbers, dates, ...), as "Sheet1!B3"; empty cells do not count.
    QStringList nonTextCells;
    QStringList textFormats; // number formats of the text cells (xlrd)
    QString error;           // what went wrong reading it, empty when it was read

    // Every sheet's rows below its title row, one after the other.
    QList<QStringList> rowsBelowTitles() const;
};

// Read by FreeXL (the C library).
ReadWorkbook readWithFreeXL(const QString& path);
// Read by xlrd under Debian's /usr/bin/python3.
ReadWorkbook readWithXlrd(const QString& path);
// Converted by gnumeric's ssconvert, one .csv per sheet.
ReadWorkbook readWithSsconvert(const QString& path);

// Parses comma-separated text with quoted fields (quotes doubled, line breaks inside quotes).
QList<QStringList> parseCsv(const QString& text);

} // namespace kelvaro::test
