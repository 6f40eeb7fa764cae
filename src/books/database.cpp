#include "database.h"
#include "booktexts.h"
#include "sqltext.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

namespace kelvaro {

StartupError startupError(const QString& filePath, const DatabaseError& error)
{
    const QFileInfo file(filePath);
    const QString name = file.fileName();
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    return StartupError(error.fileBusy() ? booktexts::busyDatabase(name, folder, error.message())
                                         : booktexts::unreadableDatabase(name, folder, error.message()));
}

DatabaseConnection::DatabaseConnection(const QString& filePath, const QString& connectionName, Access access)
    : m_filePath(QFileInfo(filePath).absoluteFilePath()), m_access(access)
{
    // Each instance has a connection of its own, even when two windows share a purpose.
    static int instances = 0;
    m_name = connectionName + QLatin1Char('#') + QString::number(++instances);
    openAndCheck();
}

DatabaseConnection::~DatabaseConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase DatabaseConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool DatabaseConnection::isOpen() const
{
    return database().isOpen();
}

void DatabaseConnection::close()
{
    QSqlDatabase db = database();
    if (db.isValid())
        db.close();
}

void DatabaseConnection::openAndCheck()
{
    const QFileInfo file(m_filePath);
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    const QString fileName = file.fileName();
    if (!file.exists())
        throw StartupError(booktexts::missingDatabase(fileName, folder));
    if (file.isDir())
        throw StartupError(booktexts::folderNotFile(fileName, folder));
    if (!file.isReadable())
        throw StartupError(booktexts::noReadPermission(fileName, folder));
    const bool writing = m_access == Access::ReadWrite;
    // SQLite would open an unwritable file read-only without a word, and every 添加 would
    // fail later; the rollback journal is written beside the file, so its folder counts too.
    if (writing && !file.isWritable())
        throw StartupError(booktexts::readOnlyDatabase(fileName, folder));
    if (writing && !QFileInfo(file.absolutePath()).isWritable())
        throw StartupError(booktexts::readOnlyFolder(fileName, folder));

    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                     : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    // mode=rw / ro: SQLite must never create the file, even if it vanishes between the check and the open.
    QUrl uri = QUrl::fromLocalFile(m_filePath);
    uri.setQuery(writing ? QStringLiteral("mode=rw") : QStringLiteral("mode=ro"));
    db.setDatabaseName(uri.toString(QUrl::FullyEncoded));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        throw startupError(m_filePath, sqltext::engineError(db.lastError()));

    QSqlQuery pragma(db);
    // DELETE journal keeps the whole database in the one file, so a copy is a backup.
    if (writing && !pragma.exec(QStringLiteral("PRAGMA journal_mode=DELETE"))) {
        const DatabaseError error = sqltext::engineError(pragma.lastError());
        db.close();
        throw startupError(m_filePath, error);
    }

    for (BookTable table : {BookTable::Senders, BookTable::Recipients, BookTable::Imports}) {
        QSqlQuery info(db);
        if (!info.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(tableName(table)))) {
            const DatabaseError error = sqltext::engineError(info.lastError());
            db.close();
            throw startupError(m_filePath, error);
        }
        QStringList present;
        while (info.next())
            present << info.value(1).toString();
        if (present.isEmpty()) {
            db.close();
            throw StartupError(booktexts::missingTable(fileName, folder, tableName(table)));
        }
        for (const QString& column : bookColumns(table)) {
            if (!present.contains(column)) {
                db.close();
                throw StartupError(booktexts::missingColumn(fileName, folder, tableName(table), column));
            }
        }
    }
}

} // namespace kelvaro
