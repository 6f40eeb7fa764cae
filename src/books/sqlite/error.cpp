/*
 * Builds Error values from what SQLite reports, and checks at compile time that the code constants
 * in error.h equal those in sqlite3.h.
 */
#include "error.h"
#include "../booktexts.h"

#include <sqlite3.h>

namespace kelvaro::sqlite {

static_assert(kPermission == SQLITE_PERM && kBusy == SQLITE_BUSY && kLocked == SQLITE_LOCKED && kReadOnly == SQLITE_READONLY &&
              kIoError == SQLITE_IOERR && kCorrupt == SQLITE_CORRUPT && kFull == SQLITE_FULL &&
              kCantOpen == SQLITE_CANTOPEN && kAuthorization == SQLITE_AUTH && kNotADatabase == SQLITE_NOTADB &&
              kIoErrorRead == SQLITE_IOERR_READ && kIoErrorShortRead == SQLITE_IOERR_SHORT_READ &&
              kReadOnlyRollback == SQLITE_READONLY_ROLLBACK);

// The text is trimmed both for the program's sentence and for the kept engine text, so the two
// agree.
Error::Error(int code, const QString& engineText)
    : DatabaseError(booktexts::engineFailure(code, engineText.trimmed()), code), m_engineText(engineText.trimmed())
{
}

Error Error::lastOn(sqlite3* db)
{
    // Without a handle SQLite could not even allocate one.
    if (!db)
        return ofCode(SQLITE_NOMEM);
    return Error(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

// sqlite3_errstr gives only the general words for a code, nothing specific to the failed call.
Error Error::ofCode(int code)
{
    return Error(code, QString::fromUtf8(sqlite3_errstr(code)));
}

} // namespace kelvaro::sqlite
