#pragma once

#include "booktables.h"
#include "databaseerror.h"

#include <QString>

#include <memory>
#include <vector>

namespace kelvaro {

namespace sqlite {
class Connection;
}

// The file every book lives in. It is never created by the program.
inline constexpr auto kDatabaseFileName = "data.mdb";

// SQLite's virtual machine steps one statement may take: a full read of a 100,000-row book
// takes about 1.4 million, so this is some 200 times any real book, and a few seconds here.
inline constexpr qint64 kDefaultStepLimit = 300'000'000;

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
// A connection is used by one thread at a time: work on another thread opens its own with
// openAnother().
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
                       qint64 stepLimit = kDefaultStepLimit);
    ~DatabaseConnection();
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;

    // Unique in the process: the purpose given, a # and a number.
    const QString& name() const { return m_name; }
    const QString& filePath() const { return m_filePath; }
    Access access() const { return m_access; }

    // The SQLite connection the books' statements run on. Throws DatabaseError when the
    // connection is closed.
    sqlite::Connection& sqlite();

    // A connection of its own to the same file, with the same access and statement limit,
    // opened and checked as this one was (for work on another thread). Throws StartupError.
    std::unique_ptr<DatabaseConnection> openAnother(const QString& connectionName) const;

    void close();
    bool isOpen() const { return m_sqlite != nullptr; }
    // Opens the file again after close(), as it was opened; false, and still closed, when it
    // cannot be opened.
    bool reopen();

    // Every connection of the program at this moment, open or closed.
    static std::vector<DatabaseConnection*> all();

private:
    void openAndCheck();
    void openEngine(bool writing);
    void checkStructure();
    void recoverCutOffWrite();

    QString m_filePath;
    QString m_name;
    Access m_access;
    qint64 m_stepLimit;
    std::unique_ptr<sqlite::Connection> m_sqlite;
};

} // namespace kelvaro
