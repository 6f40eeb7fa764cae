#pragma once

#include <QString>

namespace kelvaro {

// True when writing target would write the database file, by whatever name it is reached:
// the same path, a symbolic or hard link, a relative name, another case on a file system
// that ignores case.
bool isSameFile(const QString& target, const QString& databasePath);

} // namespace kelvaro
