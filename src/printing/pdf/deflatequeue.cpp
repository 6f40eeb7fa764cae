#include "deflatequeue.h"

#include <zlib.h>

namespace kelvaro::pdf {

namespace {
constexpr int kWakeFor = 4;
}

QByteArray deflate(const QByteArray& data, int level)
{
    // qCompress writes the zlib stream after four bytes of its own (the length).
    QByteArray out = qCompress(data, level);
    out.remove(0, 4);
    return out;
}

struct Deflater::State {
    z_stream stream{};
    bool ok = false;
};

Deflater::Deflater(int level) : m_state(std::make_unique<State>())
{
    // Huffman coding alone, no search for repeats: a page's content (3.5 KB of operators,
    // numbers and glyph ids) packs to about half, in half the time the fastest search takes,
    // and the cores are busy laying out and painting labels. A small window and hash table:
    // quick to set up again for each stream.
    m_state->ok = deflateInit2(&m_state->stream, level, Z_DEFLATED, 13, 6, Z_HUFFMAN_ONLY) == Z_OK;
}

Deflater::~Deflater()
{
    if (m_state->ok)
        deflateEnd(&m_state->stream);
}

qsizetype Deflater::bound(qsizetype size)
{
    return qsizetype(compressBound(uLong(size)));
}

qsizetype Deflater::deflate(const QByteArray& data, char* out, qsizetype capacity)
{
    if (!m_state->ok || deflateReset(&m_state->stream) != Z_OK)
        return -1;
    z_stream& s = m_state->stream;
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    s.avail_in = uInt(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out);
    s.avail_out = uInt(capacity);
    if (::deflate(&s, Z_FINISH) != Z_STREAM_END)
        return -1;
    return qsizetype(s.total_out);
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
    auto job = std::make_unique<Job>();
    job->packed.resize(Deflater::bound(data.size()));
    job->data = std::move(data);
    job->tag = tag;
    {
        const std::lock_guard lock(m_mutex);
        m_todo.push_back(job.get());
        m_order.push_back(std::move(job));
        // The workers are woken for a few streams at a time, not for each one.
        if (int(m_todo.size()) < kWakeFor)
            return;
    }
    m_wake.notify_one();
}

bool DeflateQueue::take(QByteArray* compressed, int* tag, bool wait)
{
    std::unique_lock lock(m_mutex);
    if (m_order.empty())
        return false;
    // Beyond the bound the caller waits for the oldest whatever it asked.
    if ((wait || int(m_order.size()) > m_maxWaiting) && !m_order.front()->done) {
        m_wake.notify_all();
        m_finished.wait(lock, [&] { return m_order.front()->done; });
    }
    if (!m_order.front()->done)
        return false;
    const std::unique_ptr<Job> job = std::move(m_order.front());
    m_order.pop_front();
    lock.unlock();
    if (job->failed) {
        *compressed = pdf::deflate(job->data, m_level);
    } else {
        job->packed.truncate(job->size);
        *compressed = std::move(job->packed);
    }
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
    Deflater deflater(m_level);
    for (;;) {
        Job* job = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || !m_todo.empty(); });
            if (m_stop)
                return;
            job = m_todo.front();
            m_todo.pop_front();
        }
        // No memory is taken or given back here: the giver's thread owns it all.
        const qsizetype size = deflater.deflate(job->data, job->packed.data(), job->packed.size());
        {
            const std::lock_guard lock(m_mutex);
            job->failed = size < 0;
            job->size = std::max<qsizetype>(0, size);
            job->done = true;
        }
        m_finished.notify_one();
    }
}

} // namespace kelvaro::pdf
