#pragma once

#include <QString>

namespace kelvaro {

// True when writing `target` would write the database file itself, by whatever name it
// is reached: a symbolic link (also a chain that ends in a name that does not exist yet,
// followed as far as it goes), a hard link, "./" or ".." in the path, or another case of
// the name on a file system that ignores case. Every command and dialog that writes a
// file asks this first and refuses such a target.
bool isSameFile(const QString& target, const QString& databasePath);

// isSameFile() for the database or one of the files SQLite keeps beside it (its rollback
// journal, and the WAL files of a database another tool left in WAL mode): overwriting
// any of them loses data just the same.
bool isDatabaseFile(const QString& target, const QString& databasePath);

} // namespace kelvaro
