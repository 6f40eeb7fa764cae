#include "testdatabase.h"

#include <QFile>
#include <QtTest>

#include <sqlite3.h>

namespace kelvaro::test {

namespace {

QStringList schemaStatements()
{
    QFile file(QStringLiteral(KELVARO_SCHEMA_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList statements;
    QString current;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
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

// A statement on SQLite's own interface, finalized when it goes.
struct Prepared {
    sqlite3_stmt* handle = nullptr;
    Prepared(sqlite3* db, const QString& sql)
    {
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &handle, nullptr) != SQLITE_OK)
            qFatal("test database: %s: %s", qPrintable(sql), sqlite3_errmsg(db));
    }
    ~Prepared() { sqlite3_finalize(handle); }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;
};

QString cellText(sqlite3_stmt* statement, int column)
{
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement, column));
    return text ? QString::fromUtf16(text, sqlite3_column_bytes16(statement, column) / 2) : QString();
}

} // namespace

PlainConnection::PlainConnection(const QString& path, Mode mode)
{
    const int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY
        : mode == Mode::Create               ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                             : SQLITE_OPEN_READWRITE;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        qWarning("test database: cannot open %s: %s", qPrintable(path), sqlite3_errmsg(m_db));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return;
    }
    sqlite3_busy_timeout(m_db, 5000);
}

PlainConnection::~PlainConnection()
{
    sqlite3_close_v2(m_db);
}

bool PlainConnection::exec(const QString& sql)
{
    char* error = nullptr;
    if (m_db && sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    qWarning("test database: %s: %s", qPrintable(sql), error ? error : "no connection");
    sqlite3_free(error);
    return false;
}

QList<QStringList> PlainConnection::rows(const QString& sql, QStringList* columns) const
{
    if (!m_db)
        qFatal("test database: no connection for %s", qPrintable(sql));
    Prepared query(m_db, sql);
    const int width = sqlite3_column_count(query.handle);
    if (columns) {
        columns->clear();
        for (int c = 0; c < width; ++c)
            *columns << QString::fromUtf8(sqlite3_column_name(query.handle, c));
    }
    QList<QStringList> result;
    int step;
    while ((step = sqlite3_step(query.handle)) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < width; ++c)
            row << cellText(query.handle, c);
        result << row;
    }
    if (step != SQLITE_DONE)
        qFatal("test database read: %s: %s", qPrintable(sql), sqlite3_errmsg(m_db));
    return result;
}

bool createFromSchema(const QString& path)
{
    PlainConnection db(path, PlainConnection::Mode::Create);
    const QStringList statements = schemaStatements();
    bool ok = db.isOpen() && !statements.isEmpty();
    for (const QString& statement : statements)
        ok = db.exec(statement) && ok;
    return ok;
}

TestDatabase::TestDatabase()
{
    m_valid = m_dir.isValid() && createFromSchema(path());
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
    exec(QStringLiteral("BEGIN"));
    for (const auto& row : rows) {
        QStringList names;
        QStringList marks;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            names << QLatin1Char('"') + it.key() + QLatin1Char('"');
            marks << QStringLiteral("?");
        }
        Prepared insert(m_db->handle(),
                        QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')));
        int index = 0;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            // A value given empty is stored as an empty text, a null one as NULL.
            const QString& value = it.value();
            if (value.isNull())
                sqlite3_bind_null(insert.handle, ++index);
            else
                sqlite3_bind_text16(insert.handle, ++index, value.isEmpty() ? static_cast<const void*>(u"") : value.constData(),
                                    static_cast<int>(value.size() * 2), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(insert.handle) != SQLITE_DONE)
            qFatal("test database insert: %s", sqlite3_errmsg(m_db->handle()));
    }
    exec(QStringLiteral("COMMIT"));
}

QList<QStringList> TestDatabase::rows(const QString& table) const
{
    return m_db->rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
}

QList<QHash<QString, QString>> TestDatabase::rowMaps(const QString& table) const
{
    QStringList columns;
    const QList<QStringList> rows = m_db->rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table), &columns);
    QList<QHash<QString, QString>> result;
    for (const QStringList& row : rows) {
        QHash<QString, QString> map;
        for (qsizetype i = 0; i < columns.size(); ++i)
            map.insert(columns[i], row[i]);
        result << map;
    }
    return result;
}

int TestDatabase::count(const QString& table) const
{
    // -1 when the table cannot be counted (it is gone, say).
    sqlite3_stmt* query = nullptr;
    const QByteArray sql = QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table).toUtf8();
    int count = -1;
    if (sqlite3_prepare_v2(m_db->handle(), sql.constData(), -1, &query, nullptr) == SQLITE_OK && sqlite3_step(query) == SQLITE_ROW)
        count = sqlite3_column_int(query, 0);
    sqlite3_finalize(query);
    return count;
}

} // namespace kelvaro::test
