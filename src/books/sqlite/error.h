#pragma once

#include "../databaseerror.h"

#include <QString>

struct sqlite3;

namespace kelvaro::sqlite {

// SQLite's result codes that the program tells apart: primary codes (an extended code's low
// byte) and the few extended ones it needs.
inline constexpr int kPermission = 3;
inline constexpr int kBusy = 5;
inline constexpr int kLocked = 6;
inline constexpr int kReadOnly = 8;
inline constexpr int kIoError = 10;
inline constexpr int kCorrupt = 11;
inline constexpr int kFull = 13;
inline constexpr int kCantOpen = 14;
inline constexpr int kAuthorization = 23;
inline constexpr int kNotADatabase = 26;
inline constexpr int kIoErrorRead = kIoError | (1 << 8);
inline constexpr int kIoErrorShortRead = kIoError | (2 << 8);
// A read-only connection met a hot journal: the last write was cut off, and only a
// connection that may write can roll it back.
inline constexpr int kReadOnlyRollback = kReadOnly | (3 << 8);

// A failure of SQLite, carried as SQLite gives it: its result code (the extended one where
// there is one) and its own words. As a DatabaseError its message() is a sentence of the
// program's with SQLite's words after it, as the standard error box shows it.
class Error : public DatabaseError {
public:
    Error(int code, const QString& engineText);

    // What a failed call left on a connection's handle.
    static Error lastOn(sqlite3* db);
    // SQLite's general words for a code, for a failure that leaves nothing on a handle.
    static Error ofCode(int code);

    int code() const { return engineCode(); }
    int primaryCode() const { return engineCode() & 0xff; }
    const QString& engineText() const { return m_engineText; }

private:
    QString m_engineText;
};

} // namespace kelvaro::sqlite
