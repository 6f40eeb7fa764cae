#pragma once

#include "booktables.h"
#include "snapshotreader.h"
#include "statements.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace kelvaro {

class DatabaseConnection;

// A book query: a static snapshot of a statement's result, held in memory, with a cursor.
// Reopening reads the whole result and puts the cursor on its first row; appending or
// updating writes through to data.mdb at once and keeps the snapshot in step without a
// reread. Failures throw DatabaseError and, for a reopen, leave the query closed.
class BookQuery : public QObject {
    Q_OBJECT
public:
    BookQuery(DatabaseConnection& connection, BookTable table, QObject* parent = nullptr);

    BookTable table() const { return m_table; }
    DatabaseConnection& connection() const { return m_connection; }

    void reopen(const Statement& statement);
    void close();
    bool isOpen() const { return m_open; }
    const Statement& statement() const { return m_statement; }

    // The result's columns in table order (rowid excluded).
    const QStringList& columns() const { return m_columns; }
    int rowCount() const { return m_rows.count(); }

    // Cursor: -1 when the result is empty or the query closed.
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    bool eof() const { return m_current < 0 || m_current >= rowCount(); }
    void first();
    void next();

    // Column text of the current row; empty when there is none or the column is unknown.
    QString value(const QString& column) const;
    QString value(int row, int columnIndex) const;
    // The same without a copy, for reading a whole listing; valid until the query changes.
    QStringView valueView(int row, int columnIndex) const;
    int columnIndex(const QString& column) const { return m_columns.indexOf(column); }
    // Every column of a row by name; empty when the row does not exist (no current row).
    QHash<QString, QString> rowValues(int row) const;
    QHash<QString, QString> currentValues() const { return rowValues(eof() ? -1 : m_current); }

    // Inserts a row; the new row is appended to the snapshot and becomes current.
    void append(const QHash<QString, QString>& values);
    // Writes the given columns of the current row; the others keep their value.
    void updateCurrent(const QHash<QString, QString>& values);
    // Deletes the given snapshot rows from data.mdb and from the snapshot.
    void deleteRows(std::vector<int> rows);

signals:
    void aboutToReset();
    void reset();
    void aboutToAppend(int row);
    void appended(int row);
    void rowChanged(int row);
    void currentRowChanged(int row);

private:
    void checkWritable(const QHash<QString, QString>& values) const;

    DatabaseConnection& m_connection;
    BookTable m_table;
    Statement m_statement;
    bool m_open = false;
    QStringList m_columns;
    SnapshotRows m_rows;
    int m_current = -1;
};

} // namespace kelvaro
