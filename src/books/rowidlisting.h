#pragma once

#include <QtGlobal>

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
    // Every rowid known.
    void reset(std::vector<qint64> rowids);
    // `count` rows, the rowids of which are the first `count` up to `last`.
    void resetUnread(int count, qint64 last);

    int count() const { return static_cast<int>(m_read.size() + m_appended.size()) + m_unread; }
    // Whether the rowids of every row up to the position are known.
    bool isReadUpTo(int position) const { return position < static_cast<int>(m_read.size()) || m_unread == 0; }
    qint64 at(int position) const;
    // A place left by rows another program deleted between the count and the reading of
    // their rowids: the listing keeps its size (it is fixed, like a static cursor's), and
    // these places, after the rows still there, read as empty and stand for no row.
    bool isGone(int position) const { return position >= m_goneFrom && position < m_goneFrom + m_goneCount; }

    // What to read next so that every row up to position is known: rows above `after` (or
    // from the first when none was read yet) and not above `last`, at most `rows` of them
    // (at least `atLeast`, to read in large steps).
    struct Unread {
        bool fromFirst = true;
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
    bool m_readAny = false;
    qint64 m_after = 0; // the last rowid read so far
    qint64 m_last = 0;  // the highest rowid the listing covers
    std::vector<qint64> m_appended; // listed after the unread rows while there are any
    int m_goneFrom = 0; // the places of rows gone before they were read, in m_read
    int m_goneCount = 0;
};

} // namespace kelvaro
