#include "bookreader.h"
#include "databaseerror.h"
#include "sqlitehandle.h"
#include "sqltext.h"

#include <sqlite3.h>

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
    return {static_cast<int>(sqlite3_column_int64(query.get(), 0)), sqlite3_column_int64(query.get(), 1)};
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

std::vector<qint64> rowids(DatabaseConnection& connection, const Statement& statement, qint64 after, qint64 last,
                           int limit)
{
    QString sql = QStringLiteral("SELECT rowid FROM %1 WHERE rowid > ? AND rowid <= ?").arg(table(statement.table));
    if (!statement.listsEveryRow())
        sql += QStringLiteral(" AND (") + statement.filter + QLatin1Char(')');
    Prepared query(connection, sql + QStringLiteral(" ORDER BY rowid LIMIT ?"));
    query.bind(after);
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
    const bool range = static_cast<quint64>(last - first) < 4 * static_cast<quint64>(rowids.size());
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

    sqlite3_stmt* statement = query.get();
    const int width = sqlite3_column_count(statement) - 1;
    std::vector<QStringView> cells(static_cast<size_t>(width));
    auto wanted = rowids.begin();
    while (query.step()) {
        const qint64 rowid = sqlite3_column_int64(statement, 0);
        // A range also holds rows the listing leaves out.
        while (wanted != rowids.end() && *wanted < rowid)
            ++wanted;
        if (wanted == rowids.end())
            break;
        if (*wanted != rowid)
            continue;
        for (int c = 0; c < width; ++c) {
            const auto* text = static_cast<const QChar*>(sqlite3_column_text16(statement, c + 1));
            cells[static_cast<size_t>(c)] = text ? QStringView(text, sqlite3_column_bytes16(statement, c + 1) / 2) : QStringView();
        }
        onRow(rowid, cells.data());
    }
}

} // namespace kelvaro::bookreader
