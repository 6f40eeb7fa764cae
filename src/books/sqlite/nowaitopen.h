#pragma once

namespace kelvaro::sqlite {

// Makes SQLite's own opening of files refuse what is not a plain file (a pipe, a socket, a
// device) instead of blocking on it: a check before the open cannot see a file that is
// swapped for a pipe in between. Folders (which SQLite opens to sync them) and the devices
// SQLite itself opens (/dev/null, /dev/urandom) pass. Applies to every SQLite connection of
// the process; does nothing where SQLite has no such hook. Idempotent; every Connection
// calls it before it opens.
void keepSqliteFromWaitingOnPipes();

} // namespace kelvaro::sqlite
