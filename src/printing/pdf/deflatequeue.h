#pragma once

#include <QByteArray>

#include "threads/channel.h"

#include <deque>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace kelvaro::pdf {

// zlib (FlateDecode) data of `data` at `level`.
QByteArray deflate(const QByteArray& data, int level = 6);

// A compressor of pages' content that keeps its zlib state from one stream to the next, with
// Huffman coding alone (see the constructor). `out` must hold compressBound(data) bytes: the memory of
// a stream is taken and given back on the thread that gives it.
class Deflater {
public:
    explicit Deflater(int level);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    // The compressed size, or -1.
    qsizetype deflate(const QByteArray& data, char* out, qsizetype capacity);
    static qsizetype bound(qsizetype size);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Streams compressed on worker threads while the writing thread goes on, handed back in the
// order they were given. give() and take() belong to one thread, the writing one; the workers
// are dealt a few streams at a time through a channel. With more than `maxWaiting` given and not
// taken, take() waits for the oldest whatever it was asked, so memory stays flat however many
// are given.
class DeflateQueue {
public:
    DeflateQueue(int workers, int maxWaiting, int level);
    ~DeflateQueue();
    DeflateQueue(const DeflateQueue&) = delete;
    DeflateQueue& operator=(const DeflateQueue&) = delete;

    // Queues a stream with a number of the caller's.
    void give(QByteArray data, int tag);
    // The oldest stream given, compressed, once it is done: false when none waits, or (without
    // `wait`, and within the bound) when the oldest is not done yet.
    bool take(QByteArray* compressed, int* tag, bool wait);
    bool empty() const { return m_order.empty(); }

private:
    struct Job {
        QByteArray data;
        QByteArray packed; // sized by the giver, filled by a worker
        qsizetype size = -1;  // -1: the worker failed, the giver compresses it itself
        int tag = 0;
        std::promise<void> done;
        std::future<void> ready;
    };
    void deal();
    void work();

    const int m_maxWaiting;
    const int m_level;
    // A worker keeps its share of a job until it has signalled it done, so the giver may let go
    // of it as soon as it sees it done.
    std::deque<std::shared_ptr<Job>> m_order; // every job given and not taken, oldest first
    std::vector<std::shared_ptr<Job>> m_hand; // given, not yet dealt
    Channel<std::vector<std::shared_ptr<Job>>> m_dealt;
    std::vector<std::thread> m_workers;
};

} // namespace kelvaro::pdf
