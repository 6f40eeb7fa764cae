#pragma once

#include <QLatin1String>
#include <QString>

namespace kelvaro::sqlite {

// The files SQLite keeps beside a database, named by a suffix to the database's name (beside
// the real file where the name is a symbolic link): the rollback journal of a write under
// way, and the log and shared-memory index of a database in WAL mode. A copy, a check or a
// cleanup of a database must count these as part of it. This is the one list of them.
enum class Companion { Journal, Wal, SharedMemory };
inline constexpr Companion kCompanions[] = {Companion::Journal, Companion::Wal, Companion::SharedMemory};

inline QLatin1String suffixOf(Companion companion)
{
    switch (companion) {
    case Companion::Journal: return QLatin1String("-journal");
    case Companion::Wal: return QLatin1String("-wal");
    case Companion::SharedMemory: return QLatin1String("-shm");
    }
    return QLatin1String("-journal");
}

inline QString companionOf(const QString& databasePath, Companion companion)
{
    return databasePath + suffixOf(companion);
}

} // namespace kelvaro::sqlite
