#include "bookreader.h"
#include "database.h"
#include "sqlite/statement.h"
#include "sqltext.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace kelvaro::bookreader {

using sqltext::quoted;

namespace {

// A statement on the connection's SQLite connection.
sqlite::Statement prepare(DatabaseConnection& connection, const QString& sql)
{
    return sqlite::Statement(connection.sqlite(), sql);
}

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
    const QStringView* decode(const sqlite::Statement& statement)
    {
        size_t total = 0;
        for (size_t c = 0; c < m_cells.size(); ++c) {
            const QByteArrayView text = statement.columnUtf8(static_cast<int>(c) + 1);
            m_bytes[c] = reinterpret_cast<const unsigned char*>(text.data());
            m_lengths[c] = static_cast<int>(text.size());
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

std::vector<qint64> collect(sqlite::Statement& query)
{
    std::vector<qint64> rowids;
    while (query.step())
        rowids.push_back(query.columnInt64(0));
    return rowids;
}

} // namespace

QStringList columnsOf(DatabaseConnection& connection, BookTable book)
{
    // Prepared, never run: the names are known without reading a row.
    const sqlite::Statement query = prepare(connection, QStringLiteral("SELECT * FROM ") + table(book));
    QStringList columns;
    const int width = query.columnCount();
    for (int c = 0; c < width; ++c)
        columns << query.columnName(c);
    return columns;
}

Extent extentOf(DatabaseConnection& connection, BookTable book)
{
    // count(*) alone counts the table's pages, without stepping through its rows; max(rowid)
    // is one descent of the table's tree. One statement, so both see the same table.
    sqlite::Statement query =
        prepare(connection, QStringLiteral("SELECT (SELECT count(*) FROM %1), (SELECT max(rowid) FROM %1)").arg(table(book)));
    query.step();
    // A listing is numbered in int; no file this program can hold comes near that.
    const Extent extent{static_cast<int>(std::min<qint64>(query.columnInt64(0), std::numeric_limits<int>::max())),
                        query.columnInt64(1)};
    query.reset();
    return extent;
}

std::vector<qint64> rowids(DatabaseConnection& connection, const Statement& statement)
{
    QString sql = QStringLiteral("SELECT rowid FROM ") + table(statement.table);
    if (!statement.listsEveryRow())
        sql += QStringLiteral(" WHERE ") + statement.filter;
    sqlite::Statement query = prepare(connection, sql + QStringLiteral(" ORDER BY rowid"));
    int index = 0;
    for (const QString& parameter : statement.parameters)
        query.bind(++index, parameter);
    return collect(query);
}

std::vector<qint64> rowids(DatabaseConnection& connection, const Statement& statement, std::optional<qint64> after,
                           qint64 last, int limit)
{
    QString sql = QStringLiteral("SELECT rowid FROM %1 WHERE ").arg(table(statement.table))
        + (after ? QStringLiteral("rowid > ? AND rowid <= ?") : QStringLiteral("rowid <= ?"));
    if (!statement.listsEveryRow())
        sql += QStringLiteral(" AND (") + statement.filter + QLatin1Char(')');
    sqlite::Statement query = prepare(connection, sql + QStringLiteral(" ORDER BY rowid LIMIT ?"));
    int index = 0;
    if (after)
        query.bind(++index, *after);
    query.bind(++index, last);
    query.bind(++index, static_cast<qint64>(limit));
    for (const QString& parameter : statement.parameters)
        query.bind(++index, parameter);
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
    sqlite::Statement query = prepare(connection, sql + QStringLiteral(" ORDER BY rowid"));
    if (range) {
        query.bind(1, first);
        query.bind(2, last);
    } else {
        int index = 0;
        for (qint64 rowid : rowids)
            query.bind(++index, rowid);
    }

    RowDecoder decoder(query.columnCount() - 1);
    auto wanted = rowids.begin();
    while (query.step()) {
        const qint64 rowid = query.columnInt64(0);
        // A range also holds rows the listing leaves out.
        while (wanted != rowids.end() && *wanted < rowid)
            ++wanted;
        if (wanted == rowids.end())
            break;
        if (*wanted != rowid)
            continue;
        onRow(rowid, decoder.decode(query));
    }
}

void streamRows(DatabaseConnection& connection, const Statement& statement,
                const std::function<void(const QStringList& columns)>& onColumns,
                const std::function<void(const QStringView* cells)>& onRow)
{
    sqlite::Statement query = prepare(connection, statement.sql());
    int index = 0;
    for (const QString& parameter : statement.parameters)
        query.bind(++index, parameter);
    const int width = query.columnCount() - 1;
    QStringList columns;
    for (int c = 1; c <= width; ++c)
        columns << query.columnName(c);
    onColumns(columns);
    RowDecoder decoder(width);
    while (query.step())
        onRow(decoder.decode(query));
}

} // namespace kelvaro::bookreader
