#pragma once

#include <QtGlobal>

#include <limits>
#include <vector>

namespace kelvaro {

// The rowids of the rows a book query lists, in listing order: rows are numbered by their
// place here, and selections and deletions go by rowid through it.
//
// A search knows its rowids at once (it reads them in its one pass over the table). A
// listing of every row is first known only by its size and its last rowid, read in a count;
// the rowids themselves are read in rowid order as far as someone needs them (a grid
// scrolled to row n, a batch at page n), so opening a book costs the same at any size.
// Rows appended later are listed after all of them. At most 8 bytes a row are ever held.
class RowidListing {
public:
    // A row that another program deleted between the count and the reading of its rowid:
    // it keeps its place (the listing is fixed, like a static cursor) and reads as empty.
    static constexpr qint64 kGone = std::numeric_limits<qint64>::min();

    // Every rowid known.
    void reset(std::vector<qint64> rowids);
    // `count` rows, the rowids of which are the first `count` above `after` up to `last`.
    void resetUnread(int count, qint64 after, qint64 last);

    int count() const { return static_cast<int>(m_read.size() + m_appended.size()) + m_unread; }
    // Whether the rowids of every row up to the position are known.
    bool isReadUpTo(int position) const { return position < static_cast<int>(m_read.size()) || m_unread == 0; }
    qint64 at(int position) const;

    // What to read next so that every row up to position is known: rows above `after` and
    // not above `last`, at most `rows` of them (at least `atLeast`, to read in large steps).
    struct Unread {
        qint64 after = 0;
        qint64 last = 0;
        int rows = 0;
    };
    Unread unreadUpTo(int position, int atLeast) const;
    // The rowids read for unreadUpTo(): fewer than asked for means the rest were deleted meanwhile.
    void addRead(const std::vector<qint64>& rowids, const Unread& asked);

    void append(qint64 rowid);
    // Removes rows by position (ascending, unique, every one read).
    void remove(const std::vector<int>& positions);

    size_t bytes() const { return (m_read.capacity() + m_appended.capacity()) * sizeof(qint64); }

private:
    int firstAppended() const { return static_cast<int>(m_read.size()) + m_unread; }

    std::vector<qint64> m_read;
    int m_unread = 0;
    qint64 m_after = 0; // the last rowid read so far, or the start
    qint64 m_last = 0;  // the highest rowid the listing covers
    std::vector<qint64> m_appended; // listed after the unread rows while there are any
};

} // namespace kelvaro
