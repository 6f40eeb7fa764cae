#include "deflatequeue.h"

#include <zlib.h>

namespace kelvaro::pdf {

namespace {
// Streams dealt to a worker at a time: a worker is woken for a few pages, not for each one.
constexpr int kDealt = 4;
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

DeflateQueue::DeflateQueue(int workers, int maxWaiting, int level)
    : m_maxWaiting(std::max(1, maxWaiting)), m_level(level), m_dealt(size_t(m_maxWaiting / kDealt + 2))
{
    for (int i = 0; i < std::max(1, workers); ++i)
        m_workers.emplace_back([this] { work(); });
}

DeflateQueue::~DeflateQueue()
{
    m_dealt.close();
    for (std::thread& worker : m_workers)
        worker.join();
}

void DeflateQueue::give(QByteArray data, int tag)
{
    auto job = std::make_shared<Job>();
    job->packed.resize(Deflater::bound(data.size()));
    job->data = std::move(data);
    job->tag = tag;
    job->ready = job->done.get_future();
    m_hand.push_back(job);
    m_order.push_back(std::move(job));
    if (int(m_hand.size()) >= kDealt)
        deal();
}

void DeflateQueue::deal()
{
    if (!m_hand.empty())
        m_dealt.put(std::exchange(m_hand, {}));
}

bool DeflateQueue::take(QByteArray* compressed, int* tag, bool wait)
{
    if (m_order.empty())
        return false;
    Job& oldest = *m_order.front();
    const bool finished = oldest.ready.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    if (!finished) {
        if (!wait && int(m_order.size()) <= m_maxWaiting)
            return false;
        deal(); // what the oldest may still be in
        oldest.ready.wait();
    }
    const std::shared_ptr<Job> job = std::move(m_order.front());
    m_order.pop_front();
    // The buffers are let go of here, on the thread that took them.
    const QByteArray data = std::move(job->data);
    if (job->size < 0) {
        *compressed = pdf::deflate(data, m_level);
    } else {
        job->packed.truncate(job->size);
        *compressed = std::move(job->packed);
    }
    *tag = job->tag;
    return true;
}

void DeflateQueue::work()
{
    Deflater deflater(m_level);
    while (std::optional<std::vector<std::shared_ptr<Job>>> jobs = m_dealt.take()) {
        for (std::shared_ptr<Job>& job : *jobs) {
            // No buffer is taken or given back here: the giver's thread owns them.
            job->size = deflater.deflate(job->data, job->packed.data(), job->packed.size());
            job->done.set_value();
            job.reset();
        }
    }
}

} // namespace kelvaro::pdf
