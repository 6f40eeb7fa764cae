#include "bookreader.h"
#include "databaseerror.h"
#include "sqlitehandle.h"
#include "sqltext.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace kelvaro::bookreader {

using sqltext::quoted;

namespace {

// A prepared statement on a connection's handle, finalized when it goes.
class Prepared {
public:
    Prepared(DatabaseConnection& connection, const QString& sql) : m_db(sqliteHandle(connection))
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &m_statement, nullptr) != SQLITE_OK)
            throw failure();
    }
    ~Prepared() { sqlite3_finalize(m_statement); }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    void bind(qint64 value)
    {
        if (sqlite3_bind_int64(m_statement, ++m_bound, value) != SQLITE_OK)
            throw failure();
    }
    void bind(const QString& text)
    {
        if (sqlite3_bind_text16(m_statement, ++m_bound, text.utf16(), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT)
            != SQLITE_OK)
            throw failure();
    }
    // True for a row, false at the end.
    bool step()
    {
        const int result = sqlite3_step(m_statement);
        if (result == SQLITE_ROW)
            return true;
        if (result == SQLITE_DONE)
            return false;
        throw failure();
    }
    sqlite3_stmt* get() const { return m_statement; }

private:
    DatabaseError failure() const { return sqltext::engineError(sqlite3_extended_errcode(m_db), sqliteMessage(m_db)); }

    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    int m_bound = 0;
};

// UTF-8 as SQLite stores it, to UTF-16, decoded the way SQLite's own conversion
// decodes it (so both readings of a malformed text agree): a lead byte takes every
// continuation byte after it; a surrogate, U+FFFE/U+FFFF or an overlong ASCII becomes U+FFFD.
// Writes at most length units to `to`; returns the end.
char16_t* decodeUtf8(char16_t* to, const unsigned char* text, int length)
{
    static constexpr unsigned char kLeadBits[] = {0x1F, 0x0F, 0x07, 0x03, 0x01, 0x00};
    for (int i = 0; i < length;) {
        char32_t c = text[i++];
        if (c >= 0xC0) {
            c &= c < 0xE0 ? kLeadBits[0] : c < 0xF0 ? kLeadBits[1] : c < 0xF8 ? kLeadBits[2]
                 : c < 0xFC ? kLeadBits[3] : c < 0xFE ? kLeadBits[4] : kLeadBits[5];
            while (i < length && (text[i] & 0xC0) == 0x80)
                c = (c << 6) + (text[i++] & 0x3F);
            if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE)
                c = 0xFFFD;
        }
        if (c <= 0xFFFF) {
            *to++ = static_cast<char16_t>(c);
        } else {
            *to++ = static_cast<char16_t>(0xD800 + (((c - 0x10000) >> 10) & 0x3FF));
            *to++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
    return to;
}

// A row's cells after the rowid, decoded into one buffer with views into it: no allocation
// per cell. A row never needs more UTF-16 units than it has UTF-8 bytes.
class RowDecoder {
public:
    explicit RowDecoder(int width)
        : m_bytes(static_cast<size_t>(width)), m_lengths(static_cast<size_t>(width)), m_cells(static_cast<size_t>(width))
    {
    }

    // The cells of the statement's current row; valid until the next call.
    const QStringView* decode(sqlite3_stmt* statement)
    {
        size_t total = 0;
        for (size_t c = 0; c < m_cells.size(); ++c) {
            m_bytes[c] = sqlite3_column_text(statement, static_cast<int>(c) + 1);
            m_lengths[c] = sqlite3_column_bytes(statement, static_cast<int>(c) + 1);
            total += static_cast<size_t>(m_lengths[c]);
        }
        if (total > m_capacity) {
            m_capacity = std::max(total, m_capacity * 2);
            m_text = std::make_unique_for_overwrite<char16_t[]>(m_capacity);
        }
        char16_t* at = m_text.get();
        for (size_t c = 0; c < m_cells.size(); ++c) {
            char16_t* end = decodeUtf8(at, m_bytes[c], m_lengths[c]);
            m_cells[c] = QStringView(at, static_cast<qsizetype>(end - at));
            at = end;
        }
        return m_cells.data();
    }

private:
    std::unique_ptr<char16_t[]> m_text;
    size_t m_capacity = 0;
    std::vector<const unsigned char*> m_bytes;
    std::vector<int> m_lengths;
    std::vector<QStringView> m_cells;
};

QString table(BookTable book)
{
    return quoted(tableName(book));
}

std::vector<qint64> collect(Prepared& query)
{
    std::vector<qint64> rowids;
    while (query.step())
        rowids.push_back(sqlite3_column_int64(query.get(), 0));
    return rowids;
}

} // namespace

QStringList columnsOf(DatabaseConnection& connection, BookTable book)
{
    // Prepared, never run: the names are known without reading a row.
    Prepared query(connection, QStringLiteral("SELECT * FROM ") + table(book));
    QStringList columns;
    const int width = sqlite3_column_count(query.get());
    for (int c = 0; c < width; ++c)
        columns << QString::fromUtf8(sqlite3_column_name(query.get(), c));
    return columns;
}

Extent extentOf(DatabaseConnection& connection, BookTable book)
{
    // count(*) alone counts the table's pages, without stepping through its rows; max(rowid)
    // is one descent of the table's tree. One statement, so both see the same table.
    Prepared query(connection, QStringLiteral("SELECT (SELECT count(*) FROM %1), (SELECT max(rowid) FROM %1)").arg(table(book)));
    query.step();
    // A listing is numbered in int; no file this program can hold comes near that.
    const qint64 count = std::min<qint64>(sqlite3_column_int64(query.get(), 0), std::numeric_limits<int>::max());
    return {static_cast<int>(count), sqlite3_column_int64(query.get(), 1)};
}

std::vector<qint64> rowids(DatabaseConnection& connection, const Statement& statement)
{
    QString sql = QStringLiteral("SELECT rowid FROM ") + table(statement.table);
    if (!statement.listsEveryRow())
        sql += QStringLiteral(" WHERE ") + statement.filter;
    Prepared query(connection, sql + QStringLiteral(" ORDER BY rowid"));
    for (const QString& parameter : statement.parameters)
        query.bind(parameter);
    return collect(query);
}

std::vector<qint64> rowids(DatabaseConnection& connection, const Statement& statement, std::optional<qint64> after,
                           qint64 last, int limit)
{
    QString sql = QStringLiteral("SELECT rowid FROM %1 WHERE ").arg(table(statement.table))
        + (after ? QStringLiteral("rowid > ? AND rowid <= ?") : QStringLiteral("rowid <= ?"));
    if (!statement.listsEveryRow())
        sql += QStringLiteral(" AND (") + statement.filter + QLatin1Char(')');
    Prepared query(connection, sql + QStringLiteral(" ORDER BY rowid LIMIT ?"));
    if (after)
        query.bind(*after);
    query.bind(last);
    query.bind(static_cast<qint64>(limit));
    for (const QString& parameter : statement.parameters)
        query.bind(parameter);
    return collect(query);
}

void readRows(DatabaseConnection& connection, BookTable book, const std::vector<qint64>& rowids,
              const std::function<void(qint64 rowid, const QStringView* cells)>& onRow)
{
    if (rowids.empty())
        return;
    // Rows close together (a block of a book, the usual case) are read as one range of the
    // table's tree; scattered ones (a block of a sparse search result) one by one by rowid.
    const qint64 first = rowids.front();
    const qint64 last = rowids.back();
    const bool range = static_cast<quint64>(last) - static_cast<quint64>(first) < 4 * static_cast<quint64>(rowids.size());
    QString sql = QStringLiteral("SELECT rowid, * FROM ") + table(book);
    if (range) {
        sql += QStringLiteral(" WHERE rowid BETWEEN ? AND ?");
    } else {
        sql += QStringLiteral(" WHERE rowid IN (?");
        for (size_t i = 1; i < rowids.size(); ++i)
            sql += QStringLiteral(",?");
        sql += QLatin1Char(')');
    }
    Prepared query(connection, sql + QStringLiteral(" ORDER BY rowid"));
    if (range) {
        query.bind(first);
        query.bind(last);
    } else {
        for (qint64 rowid : rowids)
            query.bind(rowid);
    }

    RowDecoder decoder(sqlite3_column_count(query.get()) - 1);
    auto wanted = rowids.begin();
    while (query.step()) {
        const qint64 rowid = sqlite3_column_int64(query.get(), 0);
        // A range also holds rows the listing leaves out.
        while (wanted != rowids.end() && *wanted < rowid)
            ++wanted;
        if (wanted == rowids.end())
            break;
        if (*wanted != rowid)
            continue;
        onRow(rowid, decoder.decode(query.get()));
    }
}

void streamRows(DatabaseConnection& connection, const Statement& statement,
                const std::function<void(const QStringList& columns)>& onColumns,
                const std::function<void(const QStringView* cells)>& onRow)
{
    Prepared query(connection, statement.sql());
    for (const QString& parameter : statement.parameters)
        query.bind(parameter);
    const int width = sqlite3_column_count(query.get()) - 1;
    QStringList columns;
    for (int c = 1; c <= width; ++c)
        columns << QString::fromUtf8(sqlite3_column_name(query.get(), c));
    onColumns(columns);
    RowDecoder decoder(width);
    while (query.step())
        onRow(decoder.decode(query.get()));
}

} // namespace kelvaro::bookreader
