#pragma once

#include <QDateTime>
#include <QString>

#include <memory>

namespace kelvaro {

class TempFile;

// A file chosen for 数据恢复, copied into the database's folder through SQLite (a consistent
// picture, its WAL included) and checked there: an SQLite database that passes its integrity
// check and holds the three books as the program itself would open and write them (the
// start-up's check, and nothing that would refuse or change what the program writes: see
// SchemaCheck::AsWritten). Until install(), the database is untouched; a candidate that is
// dropped leaves nothing behind, and the copies a killed restore left are removed first.
class RestoreCandidate {
public:
    // Throws FileError with the reason when the file is the database itself, not a regular
    // file, cannot be read or copied, or is not such a database.
    RestoreCandidate(const QString& chosenFile, const QString& databasePath);
    ~RestoreCandidate();
    RestoreCandidate(const RestoreCandidate&) = delete;
    RestoreCandidate& operator=(const RestoreCandidate&) = delete;

    // Rolls back a write a crash cut off in the current database, keeps it as a dated copy
    // beside it and renames the checked copy over it, holding the database meanwhile so that
    // no other program begins a write: at every moment the database's name holds either the
    // old file or the new one, whole. Every connection to the database must be closed first. Returns the kept copy's
    // name (empty when there was no database). Throws FileError when the database cannot be
    // replaced; it is then as it was.
    QString install(const QDateTime& now = QDateTime::currentDateTime());

private:
    QString m_databasePath;
    std::unique_ptr<TempFile> m_copy;
};

} // namespace kelvaro
