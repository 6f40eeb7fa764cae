#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace kelvaro {

// The one way work is handed between threads: a bounded first-in first-out queue. A putter waits
// while it is full, so memory stays flat however much is handed over; a taker waits while it is
// empty. Either side may close it: puts then fail at once (a putter waiting for room is let go),
// and takers get what is left, then nothing.
template <typename T>
class Channel {
public:
    explicit Channel(std::size_t capacity) : m_capacity(capacity == 0 ? 1 : capacity) {}
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Waits for room; false (the item dropped) once the channel is closed.
    bool put(T item)
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_closed || m_items.size() < m_capacity; });
        if (m_closed)
            return false;
        m_items.push_back(std::move(item));
        lock.unlock();
        m_ready.notify_one();
        return true;
    }

    // The oldest item, waiting for one; nothing once the channel is closed and empty.
    std::optional<T> take()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_closed || !m_items.empty(); });
        return popFront(lock);
    }

    // The oldest item if one is there now.
    std::optional<T> tryTake()
    {
        std::unique_lock lock(m_mutex);
        return popFront(lock);
    }

    // The newest item if one is there now and `wanted` accepts it: for a taker that would rather
    // do the last piece of work itself than wait for the first.
    template <typename Pred>
    std::optional<T> tryTakeNewest(Pred wanted)
    {
        std::unique_lock lock(m_mutex);
        if (m_items.empty() || !wanted(m_items.back()))
            return std::nullopt;
        std::optional<T> item(std::move(m_items.back()));
        m_items.pop_back();
        lock.unlock();
        m_room.notify_one();
        return item;
    }

    // Drops everything waiting to be taken; the channel stays open.
    void clear()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_items.clear();
        }
        m_room.notify_all();
    }

    void close()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_room.notify_all();
        m_ready.notify_all();
    }

    bool closed() const
    {
        const std::lock_guard lock(m_mutex);
        return m_closed;
    }

private:
    std::optional<T> popFront(std::unique_lock<std::mutex>& lock)
    {
        if (m_items.empty())
            return std::nullopt;
        std::optional<T> item(std::move(m_items.front()));
        m_items.pop_front();
        lock.unlock();
        m_room.notify_one();
        return item;
    }

    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_room;
    std::deque<T> m_items;
    bool m_closed = false;
};

} // namespace kelvaro
