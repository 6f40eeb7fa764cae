#pragma once

// A network label printer for tests: a TCP listener on 127.0.0.1 on a port of its own, on
// the system's sockets, keeping what each connection sent.

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kelvaro::test {

class RawListener {
public:
    enum class Mode {
        ReadAll,     // takes everything until the sender closes
        StopReading, // never accepts nor reads: the connection waits in the backlog, its window shut
        CloseAfter,  // reads `closeAfter` bytes, then drops the connection
        StallAfter,  // reads `closeAfter` bytes, then reads no more until the sender goes
    };
    explicit RawListener(Mode mode = Mode::ReadAll, qsizetype closeAfter = 0);
    ~RawListener();

    bool listening() const { return m_fd >= 0; }
    quint16 port() const { return m_port; }
    QString address() const;
    // What the connections sent, once `count` of them have ended (fewer when the wait of up
    // to `timeoutMs` runs out).
    QList<QByteArray> received(int count = 1, int timeoutMs = 120000);
    // Bytes read so far, over every connection.
    qsizetype taken() const { return m_taken; }

private:
    void serve();

    Mode m_mode;
    qsizetype m_closeAfter;
    int m_fd = -1;
    int m_stop[2] = {-1, -1};
    quint16 m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    QList<QByteArray> m_received;
    std::atomic<qsizetype> m_taken = 0;
};

} // namespace kelvaro::test
