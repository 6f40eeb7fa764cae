#pragma once

#include "rowtexts.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace kelvaro {

// Runs of rows, reports and the end of a reading, handed in order from the thread that reads a
// workbook to the thread that writes the book. A bounded queue: the reader waits while the
// writer is behind, so memory stays small whatever the file.
class RowChannel {
public:
    struct Item {
        enum class Kind { Rows, Report, Failed, Done } kind = Kind::Done;
        RowTexts rows;
        qint64 done = 0;
        qint64 total = 0;
        QString reason; // why the reading failed
    };

    // Reader: false once the writer has stopped taking (it failed or was cancelled).
    bool put(Item item)
    {
        std::unique_lock lock(m_mutex);
        m_space.wait(lock, [this] { return m_stopped || m_items.size() < kCapacity; });
        if (m_stopped)
            return false;
        m_items.push_back(std::move(item));
        m_ready.notify_one();
        return true;
    }

    bool stopped() const
    {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }

    // Writer: the next item, waiting for it.
    Item take()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_items.empty(); });
        Item item = std::move(m_items.front());
        m_items.pop_front();
        m_space.notify_one();
        return item;
    }

    // Writer: takes nothing more; a waiting reader is let go.
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_space.notify_all();
    }

private:
    static constexpr size_t kCapacity = 16;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_space;
    std::deque<Item> m_items;
    bool m_stopped = false;
};

} // namespace kelvaro
