#pragma once

#include "booktables.h"
#include "rowidlisting.h"
#include "rowtexts.h"
#include "statements.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kelvaro {

class DatabaseConnection;

// A book query: the rows a statement lists, with a cursor. The listing is fixed when the
// query is (re)opened, as a static cursor's is: its size and row numbers stay until the next
// reopen, and the query's own appends and deletions keep it in step. Rows are read lazily:
// opening costs a count and the first rowids (a search, its one pass over the table); the
// rowids further down are read when a row there is first wanted, and the texts are read in
// blocks of rows in rowid order when someone asks for them, a few blocks kept at a time, so
// a book of any size holds its rowids (8 bytes a row) and a few hundred kilobytes of texts. Appending or updating
// writes through to data.mdb at once. Failures of a reopen or a write throw DatabaseError
// (a reopen leaves the query closed); a failed read shows empty cells and is kept in
// readError().
class BookQuery : public QObject {
    Q_OBJECT
public:
    // Rows read together, and how many such blocks are kept.
    static constexpr int kBlockRows = 64;
    static constexpr int kBlocksKept = 32;

    BookQuery(DatabaseConnection& connection, BookTable table, QObject* parent = nullptr);

    BookTable table() const { return m_table; }
    DatabaseConnection& connection() const { return m_connection; }

    void reopen(const Statement& statement);
    void close();
    bool isOpen() const { return m_open; }
    const Statement& statement() const { return m_statement; }

    // The result's columns in table order (rowid excluded).
    const QStringList& columns() const { return m_columns; }
    int rowCount() const { return m_listing.count(); }

    // Cursor: -1 when the result is empty or the query closed.
    int currentRow() const { return m_current; }
    void setCurrentRow(int row);
    bool eof() const { return m_current < 0 || m_current >= rowCount(); }
    void first();
    void next();

    // Column text of the current row; empty when there is none or the column is unknown.
    QString value(const QString& column) const;
    QString value(int row, int columnIndex) const;
    int columnIndex(const QString& column) const { return m_columns.indexOf(column); }
    // Every column of a row by name; empty when the row does not exist (no current row).
    QHash<QString, QString> rowValues(int row) const;
    QHash<QString, QString> currentValues() const { return rowValues(eof() ? -1 : m_current); }
    // Every listed row in order, many blocks at a time, none of them kept; the cells are valid
    // during the call. Throws DatabaseError when rows cannot be read.
    void forEachRow(const std::function<void(int row, const QStringView* cells)>& onRow) const;

    // Reads the rowids of the rows up to this one now (they are otherwise read when first
    // shown), so that they stay the rows they are should another program delete rows before
    // them: a selection is fixed this way as it is made.
    void fixRowsUpTo(int row) const;

    // Inserts a row; the new row is appended to the listing and becomes current.
    void append(const QHash<QString, QString>& values);
    // Writes the given columns of the current row; the others keep their value.
    void updateCurrent(const QHash<QString, QString>& values);
    // Deletes the given listed rows from data.mdb and from the listing.
    void deleteRows(std::vector<int> rows);

    // The engine's message for the last read that failed since the query was opened.
    const QString& readError() const { return m_readError; }
    // Memory the listing and the kept rows take, roughly.
    size_t heldBytes() const;

signals:
    void aboutToReset();
    void reset();
    void aboutToAppend(int row);
    void appended(int row);
    void rowChanged(int row);
    void currentRowChanged(int row);

private:
    struct Block {
        int index = -1;
        quint64 lastUse = 0;
        RowTexts rows;
    };

    void checkWritable(const QHash<QString, QString>& values) const;
    // The block holding a row, read when it is not kept (empty when it cannot be read).
    const Block* blockOf(int row) const;
    Block readBlock(int index) const;
    // Listed rows first to first + count - 1, read now; empty cells for rows that cannot be
    // read, and *failed set.
    RowTexts readRows(int first, int count, bool* failed = nullptr) const;
    // Every rowid up to the row is known afterwards; false when reading them failed.
    bool readRowidsUpTo(int row) const;
    void forgetBlocks() const;
    void forgetBlock(int index) const;

    DatabaseConnection& m_connection;
    BookTable m_table;
    Statement m_statement;
    bool m_open = false;
    QStringList m_columns;
    mutable RowidListing m_listing;
    mutable std::vector<Block> m_blocks;
    mutable quint64 m_uses = 0;
    mutable QString m_readError;
    int m_current = -1;
};

} // namespace kelvaro
