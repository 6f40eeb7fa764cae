/*
 * Wraps one prepared SQLite statement, covering binding, stepping and reading columns, and turns
 * every failure into an Error read from the connection's handle. step() resets the statement
 * itself when a run ends, whether done or failed, so a caller calls reset() only for a run it
 * leaves early.
 */
#include "statement.h"
#include "connection.h"
#include "error.h"

#include <sqlite3.h>

#include <utility>

namespace kelvaro::sqlite {

namespace {
// What an empty text binds to: a text of no characters, which SQLite tells from NULL.
constexpr char16_t kEmpty[] = u"";

// An empty QStringView may carry a null pointer, and a null pointer binds as NULL, so empty text
// points at kEmpty instead.
const void* textData(QStringView text)
{
    return text.isEmpty() ? static_cast<const void*>(kEmpty) : static_cast<const void*>(text.utf16());
}

// Bytes, not characters: two per UTF-16 unit, as sqlite3_bind_text16 expects.
int byteLength(QStringView text)
{
    return static_cast<int>(text.size() * 2);
}
} // namespace

Statement::Statement(Connection& connection, const QString& sql) : m_db(connection.m_db)
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &m_statement, nullptr) != SQLITE_OK)
        throw Error::lastOn(m_db);
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

// The moved-from object keeps a null statement, so its destructor finalizes nothing.
Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db), m_statement(std::exchange(other.m_statement, nullptr))
{
}

void Statement::check(int result) const
{
    if (result != SQLITE_OK)
        throw Error::lastOn(m_db);
}

void Statement::bind(int index, qint64 value)
{
    check(sqlite3_bind_int64(m_statement, index, value));
}

void Statement::bind(int index, QStringView text)
{
    check(sqlite3_bind_text16(m_statement, index, textData(text), byteLength(text), SQLITE_TRANSIENT));
}

void Statement::bindUncopied(int index, QStringView text)
{
    // SQLITE_STATIC tells SQLite not to copy, which is why the text must outlive the next step.
    check(sqlite3_bind_text16(m_statement, index, textData(text), byteLength(text), SQLITE_STATIC));
}

void Statement::bindBlob(int index, QByteArrayView bytes)
{
    // A blob of no bytes is still a blob, not NULL.
    check(sqlite3_bind_blob64(m_statement, index, bytes.isEmpty() ? static_cast<const void*>(kEmpty) : bytes.data(),
                              static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT));
}

void Statement::bindNull(int index)
{
    check(sqlite3_bind_null(m_statement, index));
}

bool Statement::step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE) {
        // Resetting at the end lets go of the file without the caller asking.
        sqlite3_reset(m_statement);
        return false;
    }
    // The words are taken before the reset, which ends the failed run.
    const Error error = Error::lastOn(m_db);
    sqlite3_reset(m_statement);
    throw error;
}

void Statement::reset()
{
    sqlite3_reset(m_statement);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

qint64 Statement::columnInt64(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

QString Statement::columnText(int column) const
{
    // The pointer is taken before the byte count so the count is of the UTF-8 form; a NULL cell
    // gives a null pointer and so a null QString.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_statement, column)) : QString();
}

QByteArrayView Statement::columnUtf8(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(m_statement, column)) : QByteArrayView();
}

QList<QStringList> textRows(Connection& connection, const QString& sql)
{
    // Reads every row before returning; an error in any row throws, and the rows read so far are
    // lost.
    Statement statement(connection, sql);
    const int width = statement.columnCount();
    QList<QStringList> rows;
    while (statement.step()) {
        QStringList row;
        row.reserve(width);
        for (int c = 0; c < width; ++c)
            row << statement.columnText(c);
        rows << row;
    }
    return rows;
}

} // namespace kelvaro::sqlite
