#include "sqlitehandle.h"
#include "booktexts.h"
#include "database.h"
#include "databaseerror.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace kelvaro {

sqlite3* sqliteHandle(DatabaseConnection& connection)
{
    if (!connection.isOpen())
        throw DatabaseError(booktexts::connectionClosed());
    const QVariant handle = connection.database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DatabaseError(booktexts::notSqlite());
    return *static_cast<sqlite3* const*>(handle.data());
}

QString sqliteMessage(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

} // namespace kelvaro
