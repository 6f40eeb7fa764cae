/*
 * Compresses blocks on worker threads and hands results back in the order they were given. give()
 * puts a job on both the order list and the to-do list; workers take from to-do, deflate and mark
 * the job done; take() only returns the front of the order list, so a finished later job waits
 * behind an unfinished earlier one. On stop, workers return at once, leaving any waiting job
 * uncompressed.
 */
#include "deflatequeue.h"

namespace kelvaro::pdf {

QByteArray deflate(const QByteArray& data, int level)
{
    // qCompress writes the zlib stream after four bytes of its own (the length).
    QByteArray out = qCompress(data, level);
    out.remove(0, 4);
    return out;
}

DeflateQueue::DeflateQueue(int workers, int maxWaiting, int level) : m_maxWaiting(std::max(1, maxWaiting)), m_level(level)
{
    for (int i = 0; i < std::max(1, workers); ++i)
        m_workers.emplace_back([this] { work(); });
}

DeflateQueue::~DeflateQueue()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void DeflateQueue::give(QByteArray data, int tag)
{
    auto job = std::make_shared<Job>();
    job->data = std::move(data);
    job->tag = tag;
    {
        const std::lock_guard lock(m_mutex);
        m_order.push_back(job);
        m_todo.push_back(std::move(job));
    }
    m_wake.notify_one();
}

bool DeflateQueue::take(QByteArray* compressed, int* tag, bool wait)
{
    std::unique_lock lock(m_mutex);
    if (m_order.empty())
        return false;
    // Beyond the bound the caller waits for the oldest whatever it asked.
    if (wait || int(m_order.size()) > m_maxWaiting)
        m_finished.wait(lock, [&] { return m_order.front()->done; });
    // Without waiting, an unfinished front job means no result yet, even when later jobs are done.
    if (!m_order.front()->done)
        return false;
    const std::shared_ptr<Job> job = std::move(m_order.front());
    m_order.pop_front();
    *compressed = std::move(job->data);
    *tag = job->tag;
    return true;
}

bool DeflateQueue::empty() const
{
    const std::lock_guard lock(m_mutex);
    return m_order.empty();
}

void DeflateQueue::work()
{
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || !m_todo.empty(); });
            if (m_stop)
                return;
            job = std::move(m_todo.front());
            m_todo.pop_front();
        }
        // Compressed outside the lock, so give(), take() and the other workers are not held up
        // meanwhile.
        QByteArray packed = deflate(job->data, m_level);
        {
            const std::lock_guard lock(m_mutex);
            job->data = std::move(packed);
            job->done = true;
        }
        m_finished.notify_all();
    }
}

} // namespace kelvaro::pdf
