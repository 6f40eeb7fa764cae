#pragma once

#include <QString>

struct sqlite3;

namespace kelvaro {

class DatabaseConnection;

// The SQLite handle under a connection of Qt's driver (the same library is linked), for
// the bulk reads and writes that go straight to SQLite. Throws DatabaseError when the
// connection is closed or not SQLite.
sqlite3* sqliteHandle(DatabaseConnection& connection);

// The engine's message for the last error on the handle.
QString sqliteMessage(sqlite3* db);

} // namespace kelvaro
