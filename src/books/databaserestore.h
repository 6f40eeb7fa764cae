#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

class QTemporaryFile;

namespace kelvaro {

// A file chosen for 数据恢复, copied into the database's folder and checked there: an SQLite
// database that passes its integrity check and holds the three books as tables with all
// their columns. Until install(), the database is untouched; a candidate that is dropped
// leaves nothing behind.
class RestoreCandidate {
public:
    // Throws FileError with the reason when the file is the database itself, cannot be
    // read or copied, or is not such a database.
    RestoreCandidate(const QString& chosenFile, const QString& databasePath);
    ~RestoreCandidate();
    RestoreCandidate(const RestoreCandidate&) = delete;
    RestoreCandidate& operator=(const RestoreCandidate&) = delete;

    // Keeps the current database as a dated copy beside it and renames the checked copy over
    // it: at every moment the database's name holds either the old file or the new one,
    // whole. Every connection to the database must be closed first. Returns the kept copy's
    // name (empty when there was no database). Throws FileError when the database cannot be
    // replaced; it is then as it was.
    QString install(const QDateTime& now = QDateTime::currentDateTime());

private:
    QString m_databasePath;
    std::unique_ptr<QTemporaryFile> m_copy;
};

} // namespace kelvaro
