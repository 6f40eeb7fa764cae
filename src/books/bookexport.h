#pragma once

#include <QString>

namespace kelvaro {

class BookQuery;
class DatabaseConnection;
struct Statement;

// The file 数据导出 writes: the chosen name with ".xls" appended, unless it already ends in
// ".xls" (in any case).
QString exportFileName(const QString& chosenName);

struct ExportResult {
    QString fileName;
    int sheets = 1;
};

// Writes the rows the query lists, in its order, with all its columns under a title row, to
// an .xls workbook. The workbook is written to a temporary file beside it (what a killed
// export to the same name left there is removed first) and takes its name only when complete. Throws FileError (nothing is left under the name) when the name
// is the database itself, a folder, or cannot be written.
ExportResult exportBook(const BookQuery& query, const QString& chosenName, const QString& databasePath);

// The same for the rows a statement on the recipient book lists (the command line), read
// straight from the database rather than held in a book query first.
ExportResult exportStatement(DatabaseConnection& connection, const Statement& statement, const QString& chosenName);

} // namespace kelvaro
