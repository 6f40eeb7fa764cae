#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace kelvaro {

class DatabaseConnection;

// Whether Qt's SQLite driver runs on the very SQLite library this program links, so that
// a handle opened by the one may be used by the other. True where Qt's driver links the
// system's SQLite (Debian); false with a Qt that bundles a copy of its own, as Windows builds
// usually do: two copies on one handle do not share their locks, allocator or state.
// Checked once per run: a probe file system registered with our library must be one that
// Qt's driver can open a database through.
bool qtSharesOurSqlite();

// The SQLite handle under a connection of Qt's driver, for the reads and bulk writes that go
// straight to SQLite. Throws DatabaseError when the connection is closed, is not SQLite, or
// Qt's SQLite is not ours (see qtSharesOurSqlite()).
sqlite3* sqliteHandle(DatabaseConnection& connection);

// The engine's message for the last error on the handle.
QString sqliteMessage(sqlite3* db);

// The rows of a statement without parameters, every column as text (NULL as a null string).
// Throws DatabaseError with the engine's code and words.
QList<QStringList> sqliteRows(sqlite3* db, const QString& sql);

} // namespace kelvaro
