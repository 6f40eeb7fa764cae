#pragma once

#include "rowtexts.h"

#include <QString>

#include <stdexcept>

namespace kelvaro {

class DatabaseConnection;

// How far a long import is, and the way to cancel it. report() is called now and then, on
// the thread that started the import: the reading's reports first, then one for the writing;
// returning false cancels the import, which then changes nothing.
class ImportProgress {
public:
    enum class Stage { Reading, Writing };
    virtual ~ImportProgress() = default;
    virtual bool report(Stage stage, qint64 done, qint64 total) = 0;
};

// Why an import failed: reason() is the second line under "批量导入EXCEL失败！".
class ImportError : public std::runtime_error {
public:
    explicit ImportError(const QString& reason) : std::runtime_error(reason.toStdString()), m_reason(reason) {}
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

// The worksheet the import reads.
inline constexpr auto kImportSheet = "Sheet1";

// Replaces the import book with the rows of a workbook (.xls, .xlsx or .csv, by content): the
// sheet Sheet1, its first row with all eleven titles of the import book in any order (other
// columns are ignored), then one book row per sheet row, each cell into the column of its
// title; rows whose eleven cells are all empty are left out. All in one transaction: after a
// failure, a cancel or a crash the book is exactly as it was. Throws ImportError.
void importRows(DatabaseConnection& connection, const QString& path, ImportProgress* progress = nullptr);

// The whole import as 开始导入 runs it: the message to show (one line on success, two on
// failure) and whether it succeeded.
struct ImportOutcome {
    bool succeeded = false;
    QString message;
};
ImportOutcome importWorkbook(DatabaseConnection& connection, const QString& path, ImportProgress* progress = nullptr);

// The path as 开始导入 takes it from the edit: blanks and control characters around it
// removed, those inside kept.
QString trimmedImportPath(const QString& text);

// Both lines of a failure.
QString importFailureMessage(const QString& reason);

} // namespace kelvaro
