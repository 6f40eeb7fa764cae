#pragma once

class QFile;
class QString;

namespace kelvaro {

// Opens a file from outside (a workbook to import, a backup to restore) for reading, if it
// is a regular file: a pipe would make the open or the reading wait for ever (with the
// book's write lock held), a device would never end. The test is made on the opened
// descriptor, which a swap of the name cannot change, and the open does not wait on a pipe.
enum class PlainOpen { Opened, NotPlainFile, Failed };
// Failed leaves errno set.
PlainOpen openPlainFile(const QString& path, QFile& file);

// Makes SQLite's own opening of files refuse what is not a plain file (a pipe, a socket,
// a device) instead of blocking on it: the check before the open cannot see a file that
// is swapped for a pipe in between. Folders (which SQLite opens to sync them) and the
// devices SQLite itself opens (/dev/null, /dev/urandom) pass. Applies to every SQLite
// connection of the process; does nothing where SQLite has no such hook. Idempotent.
void keepSqliteFromWaitingOnPipes();

} // namespace kelvaro
