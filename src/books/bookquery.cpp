#include "bookquery.h"
#include "bookreader.h"
#include "booktexts.h"
#include "database.h"
#include "databaseerror.h"
#include "sqlite/connection.h"
#include "sqlite/statement.h"
#include "sqlite/transaction.h"
#include "sqltext.h"

#include <algorithm>
#include <limits>

namespace kelvaro {

using sqltext::quoted;

namespace {

// Rowids of a listing of every row are read at least this many at a time (64 KiB), but
// for the first screenful, read as the book opens.
constexpr int kRowidsAtOnce = 8192;
constexpr int kRowidsAtOpen = 4 * BookQuery::kBlockRows;

std::optional<qint64> unreadAfter(const RowidListing::Unread& unread)
{
    return unread.fromFirst ? std::nullopt : std::optional<qint64>(unread.after);
}

} // namespace

BookQuery::BookQuery(DatabaseConnection& connection, BookTable table, QObject* parent)
    : QObject(parent), m_connection(connection), m_table(table), m_statement(statements::selectAll(table)),
      m_columns(bookColumns(table))
{
    m_blocks.reserve(kBlocksKept);
}

void BookQuery::close()
{
    const bool hadRows = m_open || rowCount() > 0;
    if (hadRows)
        emit aboutToReset();
    m_open = false;
    m_listing.reset({});
    forgetBlocks();
    m_current = -1;
    if (hadRows) {
        emit reset();
        emit currentRowChanged(m_current);
    }
}

void BookQuery::reopen(const Statement& statement)
{
    close();
    Q_ASSERT(statement.table == m_table);
    m_statement = statement;
    QStringList columns = bookreader::columnsOf(m_connection, m_table);
    RowidListing listing;
    if (statement.listsEveryRow()) {
        const bookreader::Extent extent = bookreader::extentOf(m_connection, m_table);
        listing.resetUnread(extent.count, extent.lastRowid);
        // The first rows are fixed at once: the current row is one of them.
        if (extent.count > 0) {
            const RowidListing::Unread unread = listing.unreadUpTo(0, kRowidsAtOpen);
            listing.addRead(bookreader::rowids(m_connection, statement, unreadAfter(unread), unread.last, unread.rows), unread);
        }
    } else {
        listing.reset(bookreader::rowids(m_connection, statement));
    }

    emit aboutToReset();
    m_columns = std::move(columns);
    m_listing = std::move(listing);
    m_readError.clear();
    m_open = true;
    m_current = rowCount() > 0 ? 0 : -1;
    emit reset();
    emit currentRowChanged(m_current);
}

void BookQuery::setCurrentRow(int row)
{
    if (row < -1 || row >= rowCount())
        row = rowCount() > 0 ? rowCount() - 1 : -1;
    if (row == m_current)
        return;
    // The row is fixed by its rowid as it becomes current: 修改 writes the row the user chose.
    if (row >= 0)
        readRowidsUpTo(row);
    m_current = row;
    emit currentRowChanged(m_current);
}

void BookQuery::fixRowsUpTo(int row) const
{
    if (row >= 0 && row < rowCount())
        readRowidsUpTo(row);
}

void BookQuery::first()
{
    setCurrentRow(rowCount() > 0 ? 0 : -1);
}

void BookQuery::next()
{
    if (m_current >= 0 && m_current < rowCount()) {
        // Past the last row the cursor sits on an end marker: eof() is true and no row is current.
        m_current = m_current + 1 < rowCount() ? m_current + 1 : rowCount();
        emit currentRowChanged(m_current < rowCount() ? m_current : -1);
    }
}

QString BookQuery::value(const QString& column) const
{
    if (eof())
        return {};
    const int index = columnIndex(column);
    return index < 0 ? QString() : value(m_current, index);
}

QString BookQuery::value(int row, int columnIndex) const
{
    if (row < 0 || row >= rowCount() || columnIndex < 0 || columnIndex >= m_columns.size())
        return {};
    const Block* block = blockOf(row);
    return block->rows.cell(row - block->index * kBlockRows, columnIndex);
}

QHash<QString, QString> BookQuery::rowValues(int row) const
{
    QHash<QString, QString> values;
    if (row < 0 || row >= rowCount())
        return values;
    const Block* block = blockOf(row);
    for (int c = 0; c < m_columns.size(); ++c)
        values.insert(m_columns[c], block->rows.cell(row - block->index * kBlockRows, c));
    return values;
}

void BookQuery::forEachRow(const std::function<void(int row, const QStringView* cells)>& onRow) const
{
    // Read past the kept blocks, in runs of many blocks, so that a walk over the whole book
    // (an export) keeps none of it and costs few statements.
    constexpr int kRun = 16 * kBlockRows;
    std::vector<QStringView> cells(static_cast<size_t>(m_columns.size()));
    for (int first = 0; first < rowCount(); first += kRun) {
        bool failed = false;
        const RowTexts rows = readRows(first, std::min(kRun, rowCount() - first), &failed);
        // A walk never hands on rows it could not read as if they were empty.
        if (failed)
            throw DatabaseError(m_readError);
        for (int r = 0; r < rows.count(); ++r) {
            for (int c = 0; c < rows.width(); ++c)
                cells[static_cast<size_t>(c)] = rows.cellView(r, c);
            onRow(first + r, cells.data());
        }
    }
}

bool BookQuery::readRowidsUpTo(int row) const
{
    if (m_listing.isReadUpTo(row))
        return true;
    try {
        const RowidListing::Unread unread = m_listing.unreadUpTo(row, kRowidsAtOnce);
        m_listing.addRead(bookreader::rowids(m_connection, m_statement, unreadAfter(unread), unread.last, unread.rows), unread);
        return true;
    } catch (const DatabaseError& e) {
        m_readError = e.message();
        return false;
    }
}

RowTexts BookQuery::readRows(int first, int count, bool* failed) const
{
    RowTexts rows = RowTexts::blank(count, static_cast<int>(m_columns.size()));
    if (count <= 0)
        return rows;
    if (!readRowidsUpTo(first + count - 1)) {
        if (failed)
            *failed = true;
        return rows;
    }
    // The listing is in rowid order but for rows whose rowid SQLite handed out below
    // another's: read in rowid order, placed by position.
    std::vector<std::pair<qint64, int>> wanted;
    for (int i = 0; i < count; ++i)
        if (!m_listing.isGone(first + i))
            wanted.emplace_back(m_listing.at(first + i), i);
    std::sort(wanted.begin(), wanted.end());
    std::vector<qint64> rowids;
    for (const auto& [rowid, position] : wanted)
        rowids.push_back(rowid);
    try {
        bookreader::readRows(m_connection, m_table, rowids, [&](qint64 rowid, const QStringView* cells) {
            const auto at = std::lower_bound(wanted.begin(), wanted.end(), std::make_pair(rowid, 0));
            if (at != wanted.end() && at->first == rowid)
                rows.setRow(at->second, cells);
        });
    } catch (const DatabaseError& e) {
        m_readError = e.message();
        if (failed)
            *failed = true;
    }
    return rows;
}

BookQuery::Block BookQuery::readBlock(int index) const
{
    const int first = index * kBlockRows;
    return {index, 0, readRows(first, std::min(kBlockRows, rowCount() - first))};
}

const BookQuery::Block* BookQuery::blockOf(int row) const
{
    const int index = row / kBlockRows;
    for (Block& block : m_blocks) {
        if (block.index == index) {
            block.lastUse = ++m_uses;
            return &block;
        }
    }
    // A block that cannot be read is kept empty like any other, so that a grid painting it
    // does not wait on the file again for every cell; the next reopen reads it anew.
    Block block = readBlock(index);
    block.lastUse = ++m_uses;
    if (m_blocks.size() < static_cast<size_t>(kBlocksKept)) {
        m_blocks.push_back(std::move(block));
        return &m_blocks.back();
    }
    auto oldest = std::min_element(m_blocks.begin(), m_blocks.end(),
                                   [](const Block& a, const Block& b) { return a.lastUse < b.lastUse; });
    *oldest = std::move(block);
    return &*oldest;
}

void BookQuery::forgetBlocks() const
{
    m_blocks.clear();
}

void BookQuery::forgetBlock(int index) const
{
    std::erase_if(m_blocks, [index](const Block& block) { return block.index == index; });
}

size_t BookQuery::heldBytes() const
{
    size_t total = m_listing.bytes() + m_blocks.capacity() * sizeof(Block);
    for (const Block& block : m_blocks)
        total += block.rows.bytes();
    return total;
}

void BookQuery::checkWritable(const QHash<QString, QString>& values) const
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (!bookColumns(m_table).contains(it.key()))
            throw DatabaseError(booktexts::noSuchColumn(tableName(m_table), it.key()));
}

void BookQuery::append(const QHash<QString, QString>& values)
{
    checkWritable(values);
    if (!m_open)
        throw DatabaseError(booktexts::bookNotOpen());
    QStringList names;
    QStringList marks;
    QStringList texts;
    for (const QString& column : bookColumns(m_table)) {
        if (!values.contains(column))
            continue;
        names << quoted(column);
        marks << QStringLiteral("?");
        // An empty edit stores an empty text (Statement::bind() never binds NULL), so that it
        // still matches a search.
        texts << values.value(column);
    }
    const QString sql = names.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(tableName(m_table)))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(quoted(tableName(m_table)), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    sqlite::Connection& db = m_connection.sqlite();
    sqlite::Statement insert(db, sql);
    int index = 0;
    for (const QString& text : texts)
        insert.bind(++index, text);
    insert.step();

    const int row = rowCount();
    emit aboutToAppend(row);
    m_listing.append(db.lastInsertRowid());
    // The block the row joins is read again with it.
    forgetBlock(row / kBlockRows);
    emit appended(row);
    m_current = row;
    emit currentRowChanged(m_current);
}

void BookQuery::updateCurrent(const QHash<QString, QString>& values)
{
    checkWritable(values);
    if (eof())
        throw DatabaseError(booktexts::noCurrentRow());
    if (values.isEmpty())
        return;
    if (!readRowidsUpTo(m_current))
        throw DatabaseError(m_readError);
    QStringList assignments;
    QStringList texts;
    for (const QString& column : bookColumns(m_table)) {
        if (!values.contains(column))
            continue;
        assignments << quoted(column) + QStringLiteral("=?");
        texts << values.value(column);
    }
    sqlite::Connection& db = m_connection.sqlite();
    sqlite::Statement update(db, QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?")
                                     .arg(quoted(tableName(m_table)), assignments.join(QLatin1Char(','))));
    int index = 0;
    for (const QString& text : texts)
        update.bind(++index, text);
    update.bind(++index, m_listing.at(m_current));
    update.step();
    // Another program may have deleted the row since it was read: nothing was written.
    if (db.changes() != 1)
        throw DatabaseError(booktexts::rowGone());

    for (Block& block : m_blocks) {
        if (block.index != m_current / kBlockRows)
            continue;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            if (const int index = columnIndex(it.key()); index >= 0)
                block.rows.setCell(m_current - block.index * kBlockRows, index, it.value());
    }
    emit rowChanged(m_current);
}

void BookQuery::deleteRows(std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= rowCount(); }), rows.end());
    if (rows.empty())
        return;
    if (!readRowidsUpTo(rows.back()))
        throw DatabaseError(m_readError);

    // Rows that follow each other in the listing and in rowid go in one statement: a
    // selection dragged over thousands of rows is a few statements, not thousands.
    const QString table = quoted(tableName(m_table));
    sqlite::Connection& db = m_connection.sqlite();
    sqlite::Statement range(db, QStringLiteral("DELETE FROM %1 WHERE rowid BETWEEN ? AND ?").arg(table));
    // A failure anywhere leaves every row in place.
    sqlite::Transaction transaction(db);
    const auto follows = [this](int before, int row) {
        const qint64 a = m_listing.at(before);
        return row == before + 1 && !m_listing.isGone(before) && !m_listing.isGone(row)
            && a != std::numeric_limits<qint64>::max() && m_listing.at(row) == a + 1;
    };
    for (size_t i = 0; i < rows.size();) {
        size_t end = i + 1;
        while (end < rows.size() && follows(rows[end - 1], rows[end]))
            ++end;
        if (m_listing.isGone(rows[i])) { // deleted by another program already
            i = end;
            continue;
        }
        // Every rowid from the first to the last is listed, so no other row lies between.
        range.bind(1, m_listing.at(rows[i]));
        range.bind(2, m_listing.at(rows[end - 1]));
        range.step();
        i = end;
    }
    transaction.commit();

    emit aboutToReset();
    m_listing.remove(rows);
    forgetBlocks();
    // The cursor moves to the row that followed the first deleted one (or the new last row).
    const int first = rows.front();
    m_current = rowCount() == 0 ? -1 : std::min(first, rowCount() - 1);
    emit reset();
    emit currentRowChanged(m_current);
}

} // namespace kelvaro
