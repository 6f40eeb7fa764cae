#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

struct sqlite3;
struct sqlite3_stmt;

namespace kelvaro::sqlite {

class Connection;

// One prepared statement, finalized when it goes. Used as SQLite means: bind the parameters,
// step() through the rows, and run it again with other parameters. Each run ends in step()
// returning false or throwing; the statement is then reset, ready for the next run (the
// bindings stay until bound again), and holds nothing of the file. A run left early (not every
// row read) is ended by reset() or by the statement's end. Errors come as Error.
class Statement {
public:
    // Throws Error when SQLite cannot prepare the SQL (a missing table, a damaged schema).
    Statement(Connection& connection, const QString& sql);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, as in SQLite. A text is copied; an empty one binds as an empty
    // text, never as NULL.
    void bind(int index, qint64 value);
    void bind(int index, QStringView text);
    // Binds a text without copying it, for rows written in bulk: it must stay as it is until
    // the next step() has returned, and be bound again before any later step().
    void bindUncopied(int index, QStringView text);
    // Binds bytes as a blob.
    void bindBlob(int index, QByteArrayView bytes);
    void bindNull(int index);

    // Runs the statement to its next row: true when a row is there to read, false when the
    // statement is done. Throws Error when it fails.
    bool step();
    // Ends a run early, letting go of the file; the bindings stay.
    void reset();

    // The result's columns, known from the preparation on.
    int columnCount() const;
    QString columnName(int column) const;
    // The current row's cells. A NULL text is a null QString.
    qint64 columnInt64(int column) const;
    QString columnText(int column) const;
    // A cell's text as SQLite keeps it (UTF-8), without a copy: valid until the next step()
    // or reset(). NULL reads as empty.
    QByteArrayView columnUtf8(int column) const;

private:
    void check(int result) const;

    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

// Every row of a statement without parameters, each column as text (NULL as a null QString).
// Throws Error.
QList<QStringList> textRows(Connection& connection, const QString& sql);

} // namespace kelvaro::sqlite
