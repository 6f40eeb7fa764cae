#pragma once

#include <QString>

namespace kelvaro {

// The file 数据备份 writes: the chosen name with ".bak" appended, unless it already ends in
// ".bak" (in any case).
QString backupFileName(const QString& chosenName);

// Copies the whole database, as it is at this moment, to the backup file and returns its
// name. SQLite's online backup reads a consistent picture even while other connections
// (the main window's, the batch windows') hold the file open, and a writer in the middle of
// a commit is waited for. The copy is made in a temporary file beside the target (what a
// killed backup to the same name left there is removed first), flushed to disk and renamed. Throws FileError, leaving
// nothing under the name, when the target is the database itself, a folder, or cannot be
// written, or when the database cannot be read.
QString backupDatabase(const QString& databasePath, const QString& chosenName);

} // namespace kelvaro
