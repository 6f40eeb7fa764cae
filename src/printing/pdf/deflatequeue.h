#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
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
// order they were given. At most `maxWaiting` wait at a time: give() blocks beyond that, so
// memory stays flat however many are given.
class DeflateQueue {
public:
    DeflateQueue(int workers, int maxWaiting, int level);
    ~DeflateQueue();
    DeflateQueue(const DeflateQueue&) = delete;
    DeflateQueue& operator=(const DeflateQueue&) = delete;

    // Queues a stream with a number of the caller's; may first hand back finished ones.
    void give(QByteArray data, int tag);
    // The oldest stream given, compressed, once it is done: false when none waits, or (without
    // `wait`) when the oldest is not done yet.
    bool take(QByteArray* compressed, int* tag, bool wait);
    bool empty() const;

private:
    struct Job {
        QByteArray data;
        QByteArray packed; // sized by the giver, cut to length by the worker
        qsizetype size = 0;
        int tag = 0;
        bool failed = false;
        bool done = false;
    };
    void work();

    const int m_maxWaiting;
    const int m_level;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    std::deque<std::unique_ptr<Job>> m_order;   // every job given, oldest first; owns them
    std::deque<Job*> m_todo;                    // not yet begun
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};

} // namespace kelvaro::pdf
