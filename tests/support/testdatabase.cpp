#include "testdatabase.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QtTest>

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

} // namespace

bool createFromSchema(const QString& path)
{
    const QString name = QStringLiteral("schema-") + QUuid::createUuid().toString();
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        const QStringList statements = schemaStatements();
        ok = ok && !statements.isEmpty();
        for (const QString& statement : statements) {
            QSqlQuery q(db);
            if (!q.exec(statement)) {
                qWarning() << "schema:" << q.lastError().text();
                ok = false;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

TestDatabase::TestDatabase() : m_connection(QStringLiteral("testdb-") + QUuid::createUuid().toString())
{
    m_valid = m_dir.isValid() && createFromSchema(path());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path());
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    m_valid = m_valid && db.open();
}

TestDatabase::~TestDatabase()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QString TestDatabase::path() const
{
    return m_dir.filePath(QStringLiteral("data.mdb"));
}

void TestDatabase::exec(const QString& sql) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    if (!q.exec(sql))
        qFatal("test database: %s", qPrintable(q.lastError().text()));
}

void TestDatabase::insert(const QString& table, const QList<QHash<QString, QString>>& rows)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    db.transaction();
    for (const auto& row : rows) {
        QStringList names;
        QStringList marks;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            names << QLatin1Char('"') + it.key() + QLatin1Char('"');
            marks << QStringLiteral("?");
        }
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')));
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            q.addBindValue(it.value());
        if (!q.exec())
            qFatal("test database insert: %s", qPrintable(q.lastError().text()));
    }
    db.commit();
}

QList<QStringList> TestDatabase::rows(const QString& table) const
{
    QList<QStringList> result;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    if (!q.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table)))
        qFatal("test database read: %s", qPrintable(q.lastError().text()));
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << (q.value(i).isNull() ? QString() : q.value(i).toString());
        result << row;
    }
    return result;
}

QList<QHash<QString, QString>> TestDatabase::rowMaps(const QString& table) const
{
    QList<QHash<QString, QString>> result;
    QSqlQuery q(QSqlDatabase::database(m_connection));
    if (!q.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table)))
        qFatal("test database read: %s", qPrintable(q.lastError().text()));
    while (q.next()) {
        QHash<QString, QString> row;
        for (int i = 0; i < q.record().count(); ++i)
            row.insert(q.record().fieldName(i), q.value(i).isNull() ? QString() : q.value(i).toString());
        result << row;
    }
    return result;
}

int TestDatabase::count(const QString& table) const
{
    QSqlQuery q(QSqlDatabase::database(m_connection));
    q.exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table));
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace kelvaro::test
