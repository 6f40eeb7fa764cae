/*
 * Opens a plain SQLite connection to an existing file, hardened against what a foreign schema
 * might run, and offers simple statement runs, single-column text queries, a whole-database copy
 * through SQLite's backup interface, and a mapping of a few engine errors to system wording.
 * copyDatabase works on the handles of two SqliteFile objects, which must both be open.
 */
#include "sqlitefile.h"
#include "exporttexts.h"

#include <QFile>
#include <QStringList>
#include <QElapsedTimer>
#include <QThread>

#include <cerrno>

#include <sqlite3.h>

namespace kelvaro {

SqliteFile::SqliteFile(const QString& path, Mode mode)
{
    // Without SQLITE_OPEN_CREATE a missing file fails to open; NOMUTEX leaves the connection
    // unserialized, so one thread at a time must use it.
    const int flags = (mode == Mode::ReadWrite ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
    // SQLite can hand back a handle even when opening fails, which is why ok() checks both values
    // and the destructor always closes.
    m_openCode = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
    if (m_db) {
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, 5000);
        // A file from elsewhere is not trusted: its schema runs no functions of ours.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    }
}

SqliteFile::~SqliteFile()
{
    sqlite3_close_v2(m_db);
}

int SqliteFile::errorCode() const
{
    // A null handle after sqlite3_open_v2 means SQLite could not allocate one.
    return m_db ? sqlite3_extended_errcode(m_db) : SQLITE_NOMEM;
}

QString SqliteFile::errorText() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(SQLITE_NOMEM));
}

bool SqliteFile::exec(const char* sql)
{
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool SqliteFile::texts(const char* sql, QStringList& rows, const QString& parameter)
{
    rows.clear();
    sqlite3_stmt* statement = nullptr;
    if (!m_db || sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
        return false;
    // The text is bound only when the statement has a parameter; the byte length is two per UTF-16
    // unit, and SQLITE_TRANSIENT makes SQLite keep its own copy.
    if (sqlite3_bind_parameter_count(statement) > 0)
        sqlite3_bind_text16(statement, 1, parameter.utf16(), static_cast<int>(parameter.size() * 2), SQLITE_TRANSIENT);
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto* text = static_cast<const QChar*>(sqlite3_column_text16(statement, 0));
        // A NULL column gives a null QString.
        rows << (text ? QString(text, sqlite3_column_bytes16(statement, 0) / 2) : QString());
    }
    sqlite3_finalize(statement);
    // A failure midway returns false with the rows read so far left in rows.
    return step == SQLITE_DONE;
}

int copyDatabase(SqliteFile& source, SqliteFile& destination)
{
    // Each step waits out the busy timeout first; then it is tried again until this long has gone.
    constexpr qint64 kPatienceMs = 10000;
    constexpr unsigned long kPauseMs = 50;
    sqlite3_backup* backup = sqlite3_backup_init(destination.handle(), "main", source.handle(), "main");
    if (!backup)
        return destination.errorCode();
    QElapsedTimer clock;
    clock.start();
    int step;
    // -1 copies every remaining page in one step.
    while ((step = sqlite3_backup_step(backup, -1)) != SQLITE_DONE) {
        // Masking to the low byte turns extended codes into their primary code, so every variant
        // of BUSY and LOCKED is retried.
        const bool busy = (step & 0xFF) == SQLITE_BUSY || (step & 0xFF) == SQLITE_LOCKED;
        // Any other result ends the loop at once; at most 10000 ms of retries, with 50 ms pauses
        // between them.
        if (!busy || clock.elapsed() >= kPatienceMs)
            break;
        QThread::msleep(kPauseMs);
    }
    // The backup object is released on every path; the step's code, not finish's, is returned.
    sqlite3_backup_finish(backup);
    return step;
}

QString sqliteReason(int code, const QString& engineText)
{
    switch (code & 0xFF) {
    case SQLITE_FULL: return exporttexts::systemReason(ENOSPC);
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return exporttexts::systemReason(EACCES);
    default: return engineText;
    }
}

} // namespace kelvaro
