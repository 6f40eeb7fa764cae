/*
 * Keeps positions in three runs: m_read holds the known rowids, then come m_unread places whose
 * rowids are not yet read, then m_appended. unreadUpTo() says how far to read, and the caller
 * fetches those rowids and passes them to addRead(). addRead() fills m_read and, once nothing is
 * unread, folds the appended rowids into it.
 */
#include "rowidlisting.h"

#include <algorithm>

namespace kelvaro {

void RowidListing::reset(std::vector<qint64> rowids)
{
    m_read = std::move(rowids);
    m_unread = 0;
    m_appended.clear();
    m_goneFrom = 0;
    m_goneCount = 0;
}

void RowidListing::resetUnread(int count, qint64 last)
{
    m_read.clear();
    m_read.shrink_to_fit();
    m_appended.clear();
    m_unread = std::max(0, count);
    m_goneFrom = 0;
    m_goneCount = 0;
    m_readAny = false;
    m_after = 0;
    m_last = last;
}

qint64 RowidListing::at(int position) const
{
    if (position < static_cast<int>(m_read.size()))
        return m_read[static_cast<size_t>(position)];
    Q_ASSERT(position >= firstAppended());
    return m_appended[static_cast<size_t>(position - firstAppended())];
}

RowidListing::Unread RowidListing::unreadUpTo(int position, int atLeast) const
{
    // Example: with 100 read, 900 unread, position 149 and atLeast 200, needed is 149 - 100 + 1 =
    // 50, raised to 200 and capped by the 900 unread. A position among the appends is clamped to
    // the last unread place.
    const int needed = std::min(position, firstAppended() - 1) - static_cast<int>(m_read.size()) + 1;
    if (needed <= 0 || m_unread == 0)
        return {!m_readAny, m_after, m_last, 0};
    return {!m_readAny, m_after, m_last, std::min(m_unread, std::max(needed, atLeast))};
}

void RowidListing::addRead(const std::vector<qint64>& rowids, const Unread& asked)
{
    // Our own appends never count twice, should SQLite have handed out a rowid in range.
    for (qint64 rowid : rowids) {
        if (m_unread == 0)
            break;
        // The cursor advances even past a skipped append, so the next read starts after it.
        m_after = rowid;
        m_readAny = true;
        if (std::find(m_appended.begin(), m_appended.end(), rowid) != m_appended.end())
            continue;
        m_read.push_back(rowid);
        --m_unread;
    }
    // Fewer than asked: nothing is left in range, the rest were deleted by another program.
    if (static_cast<int>(rowids.size()) < asked.rows) {
        // Missing places are padded with rowid 0 after the rows read, and the listing keeps its
        // count.
        m_goneFrom = static_cast<int>(m_read.size());
        m_goneCount = m_unread;
        m_read.insert(m_read.end(), static_cast<size_t>(m_unread), 0);
        m_unread = 0;
    }
    if (m_unread == 0 && !m_appended.empty()) {
        m_read.insert(m_read.end(), m_appended.begin(), m_appended.end());
        m_appended.clear();
    }
}

void RowidListing::append(qint64 rowid)
{
    (m_unread > 0 ? m_appended : m_read).push_back(rowid);
}

void RowidListing::remove(const std::vector<int>& positions)
{
    const int readCount = static_cast<int>(m_read.size());
    const int appendedStart = firstAppended();
    std::vector<qint64> keptRead;
    std::vector<qint64> keptAppended;
    keptRead.reserve(m_read.size());
    auto next = positions.begin();
    int goneFrom = m_goneFrom;
    int goneCount = m_goneCount;
    for (int p = 0; p < readCount; ++p) {
        if (next != positions.end() && *next == p) {
            ++next;
            // Removing a read row before the gone run shifts the run left; removing a gone place
            // shortens it.
            if (p < m_goneFrom)
                --goneFrom;
            else if (isGone(p))
                --goneCount;
            continue;
        }
        keptRead.push_back(m_read[static_cast<size_t>(p)]);
    }
    m_goneFrom = goneFrom;
    m_goneCount = goneCount;
    Q_ASSERT(next == positions.end() || *next >= appendedStart);
    for (int i = 0; i < static_cast<int>(m_appended.size()); ++i) {
        if (next != positions.end() && *next == appendedStart + i) {
            ++next;
            continue;
        }
        keptAppended.push_back(m_appended[static_cast<size_t>(i)]);
    }
    m_read = std::move(keptRead);
    m_appended = std::move(keptAppended);
}

} // namespace kelvaro
