#pragma once

#include <QString>

struct sqlite3;

namespace kelvaro {

// A plain SQLite connection to a file, for the whole-file work of backup and restore (which
// Qt's driver does not offer), closed when it goes.
class SqliteFile {
public:
    enum class Mode { ReadWrite, ReadOnly };
    // Never creates the file. Check ok() and error() afterwards.
    SqliteFile(const QString& path, Mode mode);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    bool ok() const { return m_db != nullptr && m_openCode == 0; }
    sqlite3* handle() const { return m_db; }
    // The engine's code and words for the last failure.
    int errorCode() const;
    QString errorText() const;

    // Runs statements that return nothing; false on failure.
    bool exec(const char* sql);
    // The first column of every row of a statement with one optional text parameter.
    bool texts(const char* sql, QStringList& rows, const QString& parameter = QString());

private:
    sqlite3* m_db = nullptr;
    int m_openCode = 0;
};

// Copies the whole database of source into destination with SQLite's online backup: one
// consistent picture of the source as it is at one moment (its WAL included), whatever other
// connections and programs write meanwhile. A writer that holds the file in the middle of a
// commit is waited for, beyond the busy timeout, for a while. Returns SQLite's result code,
// SQLITE_DONE when the copy is whole.
int copyDatabase(SqliteFile& source, SqliteFile& destination);

// The engine's error in the user's words where it matters (a full disk, no permission),
// with its own text after it.
QString sqliteReason(int code, const QString& engineText);

} // namespace kelvaro
