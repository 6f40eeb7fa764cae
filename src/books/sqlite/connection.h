#pragma once

#include <QString>

#include <memory>

struct sqlite3;

namespace kelvaro::sqlite {

class StepBudget;

// One connection to an SQLite database file, open for as long as the object lives; it never
// creates the file. A connection is used by one thread at a time (SQLite's multi-thread mode):
// work on another thread opens a connection of its own to the same file, and SQLite's locks
// keep the two apart. A statement that finds the file locked by another connection or program
// waits for it, up to the busy timeout, then fails with SQLITE_BUSY. Errors come as Error,
// with SQLite's extended result codes.
class Connection {
public:
    enum class Access { ReadWrite, ReadOnly };
    // A file from elsewhere (a backup, a file chosen for 数据恢复) is opened in SQLite's
    // defensive mode, where SQL cannot deliberately corrupt it, and its schema (views,
    // triggers) may call only functions SQLite marks as harmless.
    enum class Trust { OwnFile, Foreign };

    static constexpr int kBusyTimeoutMs = 5000;

    // Throws Error with SQLite's code and words when the file cannot be opened.
    Connection(const QString& path, Access access, Trust trust = Trust::OwnFile);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs SQL that returns no rows: one statement or several separated by semicolons.
    // Only the program's own SQL goes here; user text is bound to a Statement.
    void execute(const QString& sql);

    // The rowid of the last row inserted, and the rows the last INSERT, UPDATE or DELETE
    // changed (not counting those its triggers changed), on this connection.
    qint64 lastInsertRowid() const;
    qint64 changes() const;
    // Whether a transaction is open (BEGIN without its COMMIT or ROLLBACK yet).
    bool inTransaction() const;

    // How long a statement waits for a lock another connection holds (kBusyTimeoutMs unless set).
    void setBusyTimeout(int milliseconds);
    // Any one statement past this many of SQLite's virtual machine steps stops as interrupted
    // (SQLITE_INTERRUPT), so that nothing in a file can hang the program.
    void limitSteps(qint64 steps);

private:
    friend class Statement;
    friend void copyDatabase(Connection& source, Connection& destination);

    sqlite3* m_db = nullptr;
    std::unique_ptr<StepBudget> m_budget;
};

} // namespace kelvaro::sqlite
