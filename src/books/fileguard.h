#pragma once

#include <QString>

namespace kelvaro {

// True when writing target would write the database file, by whatever name it is reached:
// the same path, a symbolic or hard link, a relative name, another case on a file system
// that ignores case.
bool isSameFile(const QString& target, const QString& databasePath);

// isSameFile() for the database or one of the files SQLite keeps beside it (its rollback
// journal, the WAL files), also through a link to one that does not exist yet: writing any
// of them loses data just the same.
bool isDatabaseFile(const QString& target, const QString& databasePath);

} // namespace kelvaro
