#include "bookquery.h"
#include "booktexts.h"
#include "database.h"
#include "databaseerror.h"
#include "snapshotreader.h"
#include "sqltext.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace kelvaro {

using sqltext::quoted;

namespace {

QSqlQuery prepared(DatabaseConnection& connection, const QString& sql)
{
    QSqlQuery query(connection.database());
    if (!connection.isOpen())
        throw DatabaseError(booktexts::connectionClosed());
    if (!query.prepare(sql))
        throw sqltext::engineError(query.lastError());
    return query;
}

// An empty edit stores an empty text, not NULL, so that it still matches a search.
QString stored(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

BookQuery::BookQuery(DatabaseConnection& connection, BookTable table, QObject* parent)
    : QObject(parent), m_connection(connection), m_table(table), m_columns(bookColumns(table))
{
}

void BookQuery::close()
{
    const bool hadRows = m_open || m_rows.count() > 0;
    if (hadRows)
        emit aboutToReset();
    m_open = false;
    m_rows = SnapshotRows(static_cast<int>(m_columns.size()));
    m_current = -1;
    if (hadRows) {
        emit reset();
        emit currentRowChanged(m_current);
    }
}

void BookQuery::reopen(const Statement& statement)
{
    close();
    m_statement = statement;
    Snapshot snapshot = readSnapshot(m_connection, statement);

    emit aboutToReset();
    m_columns = std::move(snapshot.columns);
    m_rows = std::move(snapshot.rows);
    m_open = true;
    m_current = m_rows.count() > 0 ? 0 : -1;
    emit reset();
    emit currentRowChanged(m_current);
}

void BookQuery::setCurrentRow(int row)
{
    if (row < -1 || row >= rowCount())
        row = rowCount() > 0 ? rowCount() - 1 : -1;
    if (row == m_current)
        return;
    m_current = row;
    emit currentRowChanged(m_current);
}

void BookQuery::first()
{
    setCurrentRow(m_rows.count() > 0 ? 0 : -1);
}

void BookQuery::next()
{
    if (m_current >= 0 && m_current < rowCount()) {
        // Past the last row the cursor sits on an end marker: eof() is true and no row is current.
        m_current = m_current + 1 < rowCount() ? m_current + 1 : rowCount();
        emit currentRowChanged(m_current < rowCount() ? m_current : -1);
    }
}

QString BookQuery::value(const QString& column) const
{
    if (eof())
        return {};
    const int index = columnIndex(column);
    return index < 0 ? QString() : value(m_current, index);
}

QString BookQuery::value(int row, int columnIndex) const
{
    return valueView(row, columnIndex).toString();
}

QStringView BookQuery::valueView(int row, int columnIndex) const
{
    const auto width = static_cast<size_t>(m_columns.size());
    if (row < 0 || row >= rowCount() || columnIndex < 0 || static_cast<size_t>(columnIndex) >= width)
        return {};
    return m_rows.cellView(row, columnIndex);
}

QHash<QString, QString> BookQuery::rowValues(int row) const
{
    QHash<QString, QString> values;
    if (row < 0 || row >= rowCount())
        return values;
    for (int c = 0; c < m_columns.size(); ++c)
        values.insert(m_columns[c], m_rows.cell(row, c));
    return values;
}

void BookQuery::checkWritable(const QHash<QString, QString>& values) const
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!bookColumns(m_table).contains(it.key()))
            throw DatabaseError(booktexts::noSuchColumn(tableName(m_table), it.key()));
}

void BookQuery::append(const QHash<QString, QString>& values)
{
    checkWritable(values);
    if (!m_open)
        throw DatabaseError(booktexts::bookNotOpen());
    QStringList names;
    QStringList marks;
    QStringList texts;
    for (const QString& column : bookColumns(m_table)) {
        if (!values.contains(column))
            continue;
        names << quoted(column);
        marks << QStringLiteral("?");
        texts << stored(values.value(column));
    }
    const QString sql = names.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(tableName(m_table)))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(quoted(tableName(m_table)), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    QSqlQuery query = prepared(m_connection, sql);
    for (const QString& text : texts)
        query.addBindValue(text);
    if (!query.exec())
        throw sqltext::engineError(query.lastError());

    const int row = rowCount();
    emit aboutToAppend(row);
    QStringList cells;
    for (const QString& column : m_columns)
        cells << values.value(column);
    m_rows.append(query.lastInsertId().toLongLong(), cells);
    emit appended(row);
    m_current = row;
    emit currentRowChanged(m_current);
}

void BookQuery::updateCurrent(const QHash<QString, QString>& values)
{
    checkWritable(values);
    if (eof())
        throw DatabaseError(booktexts::noCurrentRow());
    if (values.isEmpty())
        return;
    QStringList assignments;
    QStringList texts;
    for (const QString& column : bookColumns(m_table)) {
        if (!values.contains(column))
            continue;
        assignments << quoted(column) + QStringLiteral("=?");
        texts << stored(values.value(column));
    }
    QSqlQuery query = prepared(m_connection, QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?")
                                                 .arg(quoted(tableName(m_table)), assignments.join(QLatin1Char(','))));
    for (const QString& text : texts)
        query.addBindValue(text);
    query.addBindValue(m_rows.rowid(m_current));
    if (!query.exec())
        throw sqltext::engineError(query.lastError());
    // Another program may have deleted the row since it was read: nothing was written.
    if (query.numRowsAffected() != 1)
        throw DatabaseError(booktexts::rowGone());

    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int index = columnIndex(it.key());
        if (index >= 0)
            m_rows.setCell(m_current, index, it.value());
    }
    emit rowChanged(m_current);
}

void BookQuery::deleteRows(std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= rowCount(); }), rows.end());
    if (rows.empty())
        return;

    QSqlQuery query = prepared(m_connection, QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quoted(tableName(m_table))));
    QSqlDatabase db = m_connection.database();
    if (!db.transaction())
        throw sqltext::engineError(db.lastError());
    for (int row : rows) {
        query.addBindValue(m_rows.rowid(row));
        if (!query.exec()) {
            const DatabaseError error = sqltext::engineError(query.lastError());
            db.rollback();
            throw error;
        }
    }
    if (!db.commit()) {
        const DatabaseError error = sqltext::engineError(db.lastError());
        db.rollback();
        throw error;
    }

    emit aboutToReset();
    m_rows.remove(rows);
    // The cursor moves to the row that followed the first deleted one (or the new last row).
    const int first = rows.front();
    m_current = m_rows.count() == 0 ? -1 : std::min(first, rowCount() - 1);
    emit reset();
    emit currentRowChanged(m_current);
}

} // namespace kelvaro
