/*
 * Reaches the raw sqlite3 handle under a Qt SQLite connection, but only after a one-time probe has
 * shown that Qt's driver calls into the same SQLite library. The probe registers a copy of the
 * default VFS under a private name and asks Qt to open an in-memory database through it.
 * sqliteRows then runs a parameterless statement on such a handle and returns every column as
 * text.
 */
#include "sqlitehandle.h"
#include "booktexts.h"
#include "database.h"
#include "databaseerror.h"
#include "sqltext.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace kelvaro {

namespace {

constexpr char kProbeName[] = "kelvaro-engine-probe";

bool probeSharedEngine()
{
    // A file system known only to our library: Qt's driver can open a database through it
    // only if it calls into this same library. Nothing is touched when it cannot: the open
    // simply fails with "no such vfs".
    if (sqlite3_initialize() != SQLITE_OK)
        return false;
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    if (!base)
        return false;
    // Static, because SQLite keeps the pointer while the VFS is registered; the copy keeps the
    // default VFS's methods under a new name, and 0 keeps it from becoming the default.
    static sqlite3_vfs probe;
    probe = *base;
    probe.pNext = nullptr;
    probe.zName = kProbeName;
    if (sqlite3_vfs_register(&probe, 0) != SQLITE_OK)
        return false;

    bool shared = false;
    const QString connectionName = QString::fromLatin1(kProbeName);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        // The URI option makes the driver honour vfs= in the database name.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        db.setDatabaseName(QStringLiteral("file:%1?mode=memory&vfs=%1").arg(connectionName));
        shared = db.open();
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    sqlite3_vfs_unregister(&probe);
    return shared;
}

} // namespace

bool qtSharesOurSqlite()
{
    // A function-local static runs the probe once, on the first call, with initialization that is
    // thread-safe.
    static const bool shared = probeSharedEngine();
    return shared;
}

sqlite3* sqliteHandle(DatabaseConnection& connection)
{
    if (!connection.isOpen())
        throw DatabaseError(booktexts::connectionClosed());
    const QVariant handle = connection.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DatabaseError(booktexts::notSqlite());
    if (!qtSharesOurSqlite())
        throw DatabaseError(booktexts::separateSqlite());
    // The variant stores the pointer itself; data() points at that pointer.
    return *static_cast<sqlite3* const*>(handle.data());
}

QString sqliteMessage(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

QList<QStringList> sqliteRows(sqlite3* db, const QString& sql)
{
    // Finalizes on every exit, including a throw; finalizing null is harmless.
    struct Statement {
        sqlite3_stmt* handle = nullptr;
        ~Statement() { sqlite3_finalize(handle); }
    } statement;
    // Reads the code and message when the failure happens, before any later call can replace them.
    const auto failure = [db] { return sqltext::engineError(sqlite3_extended_errcode(db), sqliteMessage(db)); };
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &statement.handle, nullptr) != SQLITE_OK)
        throw failure();
    QList<QStringList> rows;
    const int width = sqlite3_column_count(statement.handle);
    for (;;) {
        const int step = sqlite3_step(statement.handle);
        if (step == SQLITE_DONE)
            return rows;
        if (step != SQLITE_ROW)
            throw failure();
        QStringList row;
        for (int c = 0; c < width; ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.handle, c));
            row << (text ? QString::fromUtf8(text, sqlite3_column_bytes(statement.handle, c)) : QString());
        }
        rows << row;
    }
}

} // namespace kelvaro
