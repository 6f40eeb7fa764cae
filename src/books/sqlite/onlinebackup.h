#pragma once

namespace kelvaro::sqlite {

class Connection;

// Copies the whole database of source into destination with SQLite's online backup: one
// consistent picture of the source as it is at one moment (its WAL included), whatever other
// connections and programs write meanwhile. A writer that holds the file in the middle of a
// commit is waited for beyond the busy timeout, up to kBackupPatienceMs in all. Throws Error with
// SQLite's code and its general words for it.
inline constexpr int kBackupPatienceMs = 10000;
void copyDatabase(Connection& source, Connection& destination);

} // namespace kelvaro::sqlite
