/*
 * Builds SQLite test databases from the repository's schema file and reads them back with plain
 * statements. schemaStatements splits the schema text into statements, createFromSchema runs them
 * through a PlainConnection in Create mode, and TestDatabase then reopens the same file read-write
 * for inserting, querying and counting. Read errors and failed TestDatabase statements end the
 * process through qFatal, while PlainConnection::exec only warns and returns false.
 */
#include "testdatabase.h"

#include <QFile>
#include <QtTest>

#include "books/sqlite/connection.h"
#include "books/sqlite/error.h"
#include "books/sqlite/statement.h"

namespace kelvaro::test {

namespace {

// A statement ends at the first line whose trimmed text ends in ';', so every terminator must
// close its line. Text after the last such line is dropped, and an unreadable file gives an empty
// list.
QStringList schemaStatements()
{
    QFile file(QStringLiteral(KELVARO_SCHEMA_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList statements;
    QString current;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // Only whole-line comments are skipped; a comment after code on the same line stays in the
        // statement.
        if (line.trimmed().startsWith(QLatin1String("--")))
            continue;
        current += line + QLatin1Char('\n');
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            statements << current.trimmed();
            current.clear();
        }
    }
    return statements;
}

} // namespace

PlainConnection::PlainConnection(const QString& path, Mode mode)
{
    // The program's connections never create a file; the test makes an empty one, which
    // SQLite takes for an empty database.
    if (mode == Mode::Create && !QFile::exists(path) && !QFile(path).open(QIODevice::WriteOnly)) {
        qWarning("test database: cannot create %s", qPrintable(path));
        return;
    }
    // A failed open leaves m_db null, so isOpen() is false and exec() fails.
    try {
        m_db = std::make_unique<sqlite::Connection>(
            path, mode == Mode::ReadOnly ? sqlite::Connection::Access::ReadOnly : sqlite::Connection::Access::ReadWrite);
    } catch (const sqlite::Error& e) {
        qWarning("test database: cannot open %s: %s", qPrintable(path), qPrintable(e.engineText()));
    }
}

PlainConnection::~PlainConnection() = default;

bool PlainConnection::exec(const QString& sql)
{
    try {
        // A missing connection goes through the same warning path as an SQL error.
        if (!m_db)
            throw sqlite::Error::ofCode(sqlite::kCantOpen);
        m_db->execute(sql);
        return true;
    } catch (const sqlite::Error& e) {
        qWarning("test database: %s: %s", qPrintable(sql), qPrintable(e.engineText()));
        return false;
    }
}

QList<QStringList> PlainConnection::rows(const QString& sql, QStringList* columns) const
{
    // qFatal does not return, so the statement below is never built without a connection.
    if (!m_db)
        qFatal("test database: no connection for %s", qPrintable(sql));
    try {
        sqlite::Statement query(*m_db, sql);
        const int width = query.columnCount();
        if (columns) {
            columns->clear();
            for (int c = 0; c < width; ++c)
                *columns << query.columnName(c);
        }
        QList<QStringList> result;
        while (query.step()) {
            QStringList row;
            for (int c = 0; c < width; ++c)
                row << query.columnText(c);
            result << row;
        }
        return result;
    } catch (const sqlite::Error& e) {
        qFatal("test database read: %s: %s", qPrintable(sql), qPrintable(e.engineText()));
    }
}

bool createFromSchema(const QString& path)
{
    PlainConnection db(path, PlainConnection::Mode::Create);
    const QStringList statements = schemaStatements();
    // An empty statement list, as from an unreadable schema file, counts as failure. ok is put
    // last so every statement still runs after an earlier one fails.
    bool ok = db.isOpen() && !statements.isEmpty();
    for (const QString& statement : statements)
        ok = db.exec(statement) && ok;
    return ok;
}

TestDatabase::TestDatabase()
{
    // The creating connection is closed when createFromSchema returns, before this read-write one
    // opens the file.
    m_valid = m_dir.isValid() && createFromSchema(path());
    // Made even when creation failed; its open state then feeds m_valid.
    m_db = std::make_unique<PlainConnection>(path(), PlainConnection::Mode::ReadWrite);
    m_valid = m_valid && m_db->isOpen();
}

TestDatabase::~TestDatabase() = default;

QString TestDatabase::path() const
{
    return m_dir.filePath(QStringLiteral("data.mdb"));
}

void TestDatabase::exec(const QString& sql) const
{
    if (!m_db->exec(sql))
        qFatal("test database: %s", qPrintable(sql));
}

void TestDatabase::insert(const QString& table, const QList<QHash<QString, QString>>& rows)
{
    // All rows are inserted in one transaction and committed together at the end.
    exec(QStringLiteral("BEGIN"));
    for (const auto& row : rows) {
        QStringList names;
        QStringList marks;
        // Names and bound values come from the same iteration over an unchanged hash, so they pair
        // up in order. Column names are double-quoted as identifiers, while values are bound
        // rather than put into the SQL text.
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            names << QLatin1Char('"') + it.key() + QLatin1Char('"');
            marks << QStringLiteral("?");
        }
        try {
            sqlite::Statement insert(m_db->connection(), QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                                             .arg(table, names.join(','), marks.join(',')));
            int index = 0;
            // A value given empty is stored as an empty text, a null one as NULL.
            for (auto it = row.cbegin(); it != row.cend(); ++it) {
                if (it.value().isNull())
                    insert.bindNull(++index);
                else
                    insert.bind(++index, it.value());
            }
            insert.step();
        } catch (const sqlite::Error& e) {
            qFatal("test database insert: %s", qPrintable(e.engineText()));
        }
    }
    exec(QStringLiteral("COMMIT"));
}

QList<QStringList> TestDatabase::rows(const QString& table) const
{
    // Rows come in rowid order.
    return m_db->rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
}

QList<QHash<QString, QString>> TestDatabase::rowMaps(const QString& table) const
{
    QStringList columns;
    const QList<QStringList> rows = m_db->rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table), &columns);
    QList<QHash<QString, QString>> result;
    for (const QStringList& row : rows) {
        QHash<QString, QString> map;
        // Each row holds one text per column, because rows() reads columnCount values for every
        // row.
        for (qsizetype i = 0; i < columns.size(); ++i)
            map.insert(columns[i], row[i]);
        result << map;
    }
    return result;
}

int TestDatabase::count(const QString& table) const
{
    // -1 when the table cannot be counted (it is gone, say).
    try {
        // count(*) returns a single row, and value(0) would give an empty text and so 0 for a
        // result with none.
        return sqlite::textRows(m_db->connection(), QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table))
            .value(0)
            .value(0)
            .toInt();
    } catch (const sqlite::Error&) {
        return -1;
    }
}

} // namespace kelvaro::test
