#include "connection.h"
#include "error.h"
#include "nowaitopen.h"
#include "stepbudget.h"

#include <QFile>

#include <sqlite3.h>

namespace kelvaro::sqlite {

Connection::Connection(const QString& path, Access access, Trust trust)
{
    keepSqliteFromWaitingOnPipes();
    // Without SQLITE_OPEN_CREATE: a file that vanished since the caller looked stays missing.
    const int flags = (access == Access::ReadWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
    if (opened != SQLITE_OK) {
        // A handle that failed to open still holds SQLite's words for why.
        const Error error = m_db ? Error(opened, QString::fromUtf8(sqlite3_errmsg(m_db))) : Error::ofCode(opened);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw error;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    if (trust == Trust::Foreign) {
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    }
}

Connection::~Connection()
{
    // A statement still alive keeps the handle until it is finalized.
    sqlite3_close_v2(m_db);
}

void Connection::execute(const QString& sql)
{
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw Error::lastOn(m_db);
}

qint64 Connection::lastInsertRowid() const
{
    return sqlite3_last_insert_rowid(m_db);
}

qint64 Connection::changes() const
{
    return sqlite3_changes64(m_db);
}

bool Connection::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

void Connection::setBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(m_db, milliseconds);
}

void Connection::limitSteps(qint64 steps)
{
    auto budget = std::make_unique<StepBudget>(steps);
    budget->install(m_db);
    m_budget = std::move(budget);
}

} // namespace kelvaro::sqlite
