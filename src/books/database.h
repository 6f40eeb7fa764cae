#pragma once

#include "booktables.h"
#include "databaseerror.h"
#include "statementbudget.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace kelvaro {

// The file every book lives in. It is never created by the program.
inline constexpr auto kDatabaseFileName = "data.mdb";

// Why data.mdb could not be opened at start-up, in the program's own words: the
// message names the file, the folder and what is wrong.
class StartupError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// A database error met while the program starts, told with the file and its folder: a
// file that another program holds locked is told apart from one that is not a database.
StartupError startupError(const QString& filePath, const DatabaseError& error);

// One named connection to data.mdb. Several may be open at once (the main window's and
// each batch window's); they share the file through SQLite's locking with a busy timeout.
class DatabaseConnection {
public:
    // The program edits the books; the command line only reads them, and leaves the file
    // exactly as it was (a read-only copy can be listed and rendered).
    enum class Access { ReadWrite, ReadOnly };

    // Opens the file and checks that it holds the three tables with all their columns.
    // Throws StartupError when the file is missing, is a folder or another thing than a
    // plain file, cannot be read, is not a database, lacks a table or column, holds a book
    // that is not a plain table, or (for ReadWrite) cannot be written; for ReadOnly also
    // when it is in WAL mode. A write that a crash cut off is rolled back first, also for
    // ReadOnly (only that recovery writes). No statement on the connection runs for ever:
    // past stepLimit steps it fails as interrupted.
    DatabaseConnection(const QString& filePath, const QString& connectionName, Access access = Access::ReadWrite,
                       qint64 stepLimit = StatementBudget::kDefaultSteps);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    const QString& name() const { return m_name; }
    const QString& filePath() const { return m_filePath; }
    QSqlDatabase database() const;

    void close();
    bool isOpen() const;

private:
    void openAndCheck();
    void openEngine(bool writing);
    void checkStructure();
    void recoverCutOffWrite();
    void drop();

    QString m_filePath;
    QString m_name;
    Access m_access;
    std::unique_ptr<StatementBudget> m_budget;
};

} // namespace kelvaro
