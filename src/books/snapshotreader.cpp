/*
 * Reads the results of a statement whose first column is the rowid, either into SnapshotRows kept
 * in memory or row by row to callbacks, going straight through SQLite's C interface. Both paths
 * prepare and bind through prepareStatement, whose Finalizer lives in the caller, so the statement
 * is finalized on every return or throw. SnapshotRows keeps each row's cells joined in one
 * QString, with width end offsets per row in m_ends, and every mutator must keep m_rowids, m_texts
 * and m_ends in step.
 */
#include "snapshotreader.h"
#include "database.h"
#include "booktexts.h"
#include "databaseerror.h"
#include "sqlitehandle.h"
#include "sqltext.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace kelvaro {

namespace {

DatabaseError engineError(sqlite3* db)
{
    return sqltext::engineError(sqlite3_extended_errcode(db), sqliteMessage(db));
}

// Finalizes on scope exit; sqlite3_finalize on a null pointer does nothing, so a failed prepare is
// covered too.
struct Finalizer {
    sqlite3_stmt* statement = nullptr;
    ~Finalizer() { sqlite3_finalize(statement); }
};

// UTF-8 as SQLite stores it, to UTF-16, decoded the way SQLite's own conversion
// decodes it (so both readings of a malformed text agree): a lead byte takes every
// continuation byte after it; a surrogate, U+FFFE/U+FFFF or an overlong ASCII becomes U+FFFD.
// Writes at most length units to `to`; returns the end.
char16_t* decodeUtf8(char16_t* to, const unsigned char* text, int length)
{
    // The bits each lead byte keeps: 110xxxxx keeps 5, 1110xxxx 4, 11110xxx 3, and so on, down to
    // none for 0xFE and 0xFF.
    static constexpr unsigned char kLeadBits[] = {0x1F, 0x0F, 0x07, 0x03, 0x01, 0x00};
    for (int i = 0; i < length;) {
        char32_t c = text[i++];
        if (c >= 0xC0) {
            c &= c < 0xE0 ? kLeadBits[0] : c < 0xF0 ? kLeadBits[1] : c < 0xF8 ? kLeadBits[2]
                 : c < 0xFC ? kLeadBits[3] : c < 0xFE ? kLeadBits[4] : kLeadBits[5];
            // Example: E2 82 AC starts at 0x2, then gives 0x82, then 0x20AC; the loop stops at the
            // first byte that is not 10xxxxxx, or at the end.
            while (i < length && (text[i] & 0xC0) == 0x80)
                c = (c << 6) + (text[i++] & 0x3F);
            // C1 81 decodes to 0x41, below 0x80 and so overlong; the mask 0xFFFFF800 catches D800
            // to DFFF, and 0xFFFFFFFE catches FFFE and FFFF.
            if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE)
                c = 0xFFFD;
        }
        // Bytes below 0xC0, stray continuation bytes included, pass through as one unit each;
        // above U+FFFF a pair is written, so U+1F600 gives 0xD83D then 0xDE00.
        if (c <= 0xFFFF) {
            *to++ = static_cast<char16_t>(c);
        } else {
            *to++ = static_cast<char16_t>(0xD800 + (((c - 0x10000) >> 10) & 0x3FF));
            *to++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
    return to;
}

// Parameters bind by position from 1, with SQLITE_TRANSIENT so SQLite copies each text; the length
// is in bytes, two per UTF-16 unit.
sqlite3_stmt* prepareStatement(sqlite3* db, const Statement& statement, Finalizer& prepared)
{
    const QByteArray sql = statement.sql.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &prepared.statement, nullptr) != SQLITE_OK)
        throw engineError(db);
    for (int i = 0; i < statement.parameters.size(); ++i) {
        const QString& text = statement.parameters[i];
        if (sqlite3_bind_text16(prepared.statement, i + 1, text.utf16(), static_cast<int>(text.size() * 2),
                                SQLITE_TRANSIENT) != SQLITE_OK)
            throw engineError(db);
    }
    return prepared.statement;
}

} // namespace

QString SnapshotRows::cell(int row, int column) const
{
    return cellView(row, column).toString();
}

// Example: width 3 and row text "abcde" with ends {2, 2, 5} give "ab", "" and "cde"; row 1's ends
// start at index 3.
QStringView SnapshotRows::cellView(int row, int column) const
{
    const size_t base = static_cast<size_t>(row) * static_cast<size_t>(m_width);
    const quint32 begin = column == 0 ? 0 : m_ends[base + static_cast<size_t>(column) - 1];
    const quint32 end = m_ends[base + static_cast<size_t>(column)];
    return QStringView(m_texts[static_cast<size_t>(row)]).mid(begin, end - begin);
}

// The caller must add exactly width cells before the next row begins, or every later row's offsets
// shift.
void SnapshotRows::beginRow(qint64 rowid, qsizetype expectedLength)
{
    m_rowids.push_back(rowid);
    m_texts.emplace_back();
    if (expectedLength > 0)
        m_texts.back().reserve(expectedLength);
}

void SnapshotRows::addCell(const QChar* text, qsizetype length)
{
    QString& row = m_texts.back();
    row.append(text, length);
    m_ends.push_back(static_cast<quint32>(row.size()));
}

void SnapshotRows::append(qint64 rowid, const QStringList& cells)
{
    beginRow(rowid);
    for (int c = 0; c < m_width; ++c) {
        const QString text = cells.value(c);
        addCell(text.constData(), text.size());
    }
}

// Rebuilds the whole row, because a change in one cell's length moves the end of every cell after
// it.
void SnapshotRows::setCell(int row, int column, const QString& text)
{
    QStringList cells;
    for (int c = 0; c < m_width; ++c)
        cells << (c == column ? text : cell(row, c));
    const size_t base = static_cast<size_t>(row) * static_cast<size_t>(m_width);
    QString joined;
    for (int c = 0; c < m_width; ++c) {
        joined += cells[c];
        m_ends[base + static_cast<size_t>(c)] = static_cast<quint32>(joined.size());
    }
    m_texts[static_cast<size_t>(row)] = joined;
}

// Compacts in one pass: next walks the sorted rows to drop, kept is where the next surviving row
// goes. Example: dropping {1, 3} from 5 rows moves row 2 to 1 and row 4 to 2, leaving 3; ends move
// in blocks of width.
void SnapshotRows::remove(const std::vector<int>& rows)
{
    size_t next = 0;
    size_t kept = 0;
    const auto width = static_cast<size_t>(m_width);
    for (size_t r = 0; r < m_rowids.size(); ++r) {
        if (next < rows.size() && static_cast<size_t>(rows[next]) == r) {
            ++next;
            continue;
        }
        if (kept != r) {
            m_rowids[kept] = m_rowids[r];
            m_texts[kept] = std::move(m_texts[r]);
            std::copy(m_ends.begin() + static_cast<std::ptrdiff_t>(r * width),
                      m_ends.begin() + static_cast<std::ptrdiff_t>((r + 1) * width),
                      m_ends.begin() + static_cast<std::ptrdiff_t>(kept * width));
        }
        ++kept;
    }
    m_rowids.resize(kept);
    m_texts.resize(kept);
    m_ends.resize(kept * width);
}

// Column 0 is the rowid, kept apart from the cells, so width and the column names skip it.
Snapshot readSnapshot(DatabaseConnection& connection, const Statement& statement)
{
    sqlite3* db = sqliteHandle(connection);
    Finalizer prepared;
    sqlite3_stmt* stmt = prepareStatement(db, statement, prepared);

    const int width = sqlite3_column_count(stmt) - 1;
    Snapshot snapshot{{}, SnapshotRows(width)};
    for (int c = 1; c <= width; ++c)
        snapshot.columns << QString::fromUtf8(sqlite3_column_name(stmt, c));

    for (;;) {
        const int step = sqlite3_step(stmt);
        if (step == SQLITE_DONE)
            break;
        // Any other result, such as SQLITE_BUSY or an interrupt, throws; the Finalizer then
        // releases the statement.
        if (step != SQLITE_ROW)
            throw engineError(db);
        snapshot.rows.beginRow(sqlite3_column_int64(stmt, 0));
        for (int c = 1; c <= width; ++c) {
            // The text is fetched before its byte count so the count is of the UTF-16 form; a NULL
            // cell gives a null pointer and is stored as an empty cell.
            const auto* text = static_cast<const QChar*>(sqlite3_column_text16(stmt, c));
            snapshot.rows.addCell(text, text ? sqlite3_column_bytes16(stmt, c) / 2 : 0);
        }
    }
    return snapshot;
}

void streamRows(DatabaseConnection& connection, const Statement& statement,
                const std::function<void(const QStringList& columns)>& onColumns,
                const std::function<void(const QStringView* cells)>& onRow)
{
    sqlite3* db = sqliteHandle(connection);
    Finalizer prepared;
    sqlite3_stmt* stmt = prepareStatement(db, statement, prepared);
    const int width = sqlite3_column_count(stmt) - 1;
    QStringList columns;
    for (int c = 1; c <= width; ++c)
        columns << QString::fromUtf8(sqlite3_column_name(stmt, c));
    onColumns(columns);

    // The row's text in one buffer and views into it: no allocation per cell. A row never
    // needs more UTF-16 units than it has UTF-8 bytes.
    std::unique_ptr<char16_t[]> text;
    size_t capacity = 0;
    std::vector<const unsigned char*> bytes(static_cast<size_t>(width));
    std::vector<int> lengths(static_cast<size_t>(width));
    std::vector<QStringView> cells(static_cast<size_t>(width));
    for (;;) {
        const int step = sqlite3_step(stmt);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW)
            throw engineError(db);
        size_t total = 0;
        for (int c = 0; c < width; ++c) {
            bytes[static_cast<size_t>(c)] = sqlite3_column_text(stmt, c + 1);
            lengths[static_cast<size_t>(c)] = sqlite3_column_bytes(stmt, c + 1);
            total += static_cast<size_t>(lengths[static_cast<size_t>(c)]);
        }
        // Grows to at least double the old size, so slowly growing rows reallocate only a few
        // times; the old buffer goes uncopied, ending the previous row's views, and its
        // uninitialised units are never read before being written.
        if (total > capacity) {
            capacity = std::max(total, capacity * 2);
            text = std::make_unique_for_overwrite<char16_t[]>(capacity);
        }
        char16_t* at = text.get();
        for (size_t c = 0; c < cells.size(); ++c) {
            char16_t* end = decodeUtf8(at, bytes[c], lengths[c]);
            cells[c] = QStringView(at, static_cast<qsizetype>(end - at));
            at = end;
        }
        onRow(cells.data());
    }
}

} // namespace kelvaro

