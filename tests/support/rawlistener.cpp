/*
 * Runs a loopback TCP server whose background thread accepts one connection at a time, reads it as
 * the mode allows, and appends each connection's bytes to a list guarded by a mutex. A self-pipe
 * is the only way to wake that thread: the destructor writes a byte into it and joins before
 * closing the descriptors. received() waits on a condition variable that the thread signals each
 * time a connection ends. In StopReading mode no thread runs, so peers only queue in the listen
 * backlog.
 */
#include "rawlistener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace kelvaro::test {

RawListener::RawListener(Mode mode, qsizetype closeAfter) : m_mode(mode), m_closeAfter(closeAfter)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    // The buffer is set before listen, so accepted sockets get it and the peer's send window fills
    // after a few kilobytes.
    if (mode != Mode::ReadAll) {
        // A printer's small buffer: the sender is held after a few kilobytes.
        const int small = 4096;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    // Port 0 from the zeroed address lets the kernel pick a free port, which getsockname reads
    // back.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_fd, 8) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(m_stop) != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_port = ntohs(address.sin_port);
    // The thread starts only after the pipe exists, because serve() polls its read end.
    if (mode != Mode::StopReading)
        m_thread = std::thread([this] { serve(); });
}

RawListener::~RawListener()
{
    // The pipe write is needed because serve() blocks in poll with no timeout.
    if (m_thread.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_stop[1], &stop, 1);
        m_thread.join();
    }
    for (int fd : {m_fd, m_stop[0], m_stop[1]})
        if (fd >= 0)
            ::close(fd);
}

QString RawListener::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QList<QByteArray> RawListener::received(int count, int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    // When the wait runs out, the list is returned as it stands and may hold fewer than count
    // entries.
    m_ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_received.size() >= count; });
    return m_received;
}

void RawListener::serve()
{
    // Blocks until fd is readable or a stop byte arrives, and reports true only for the stop,
    // which wins when both are ready.
    const auto stopped = [this](int fd) {
        pollfd waits[2] = {{fd, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        ::poll(waits, 2, -1);
        return (waits[1].revents & POLLIN) != 0;
    };
    for (;;) {
        if (stopped(m_fd))
            return;
        // A failed accept just goes back to waiting.
        const int connection = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        QByteArray bytes;
        char buffer[65536];
        for (;;) {
            if (stopped(connection)) {
                ::close(connection);
                return;
            }
            qsizetype want = sizeof buffer;
            // In the limited modes each read is capped at what remains of closeAfter. With
            // closeAfter 10000 and 8192 bytes read, the next read asks for at most 1808, and want
            // reaches 0 once the limit is met.
            if (m_mode != Mode::ReadAll)
                want = std::min<qsizetype>(want, m_closeAfter - bytes.size());
            // POLLRDHUP fires when the peer shuts down its side, and the connection is then
            // recorded as ended.
            if (want <= 0 && m_mode == Mode::StallAfter) {
                // Read nothing more; only the sender's going ends the wait.
                pollfd waits[2] = {{connection, POLLRDHUP, 0}, {m_stop[0], POLLIN, 0}};
                ::poll(waits, 2, -1);
                if (waits[1].revents & POLLIN) {
                    ::close(connection);
                    return;
                }
                break;
            }
            // In CloseAfter mode want 0 gives n 0, so the connection closes after exactly
            // closeAfter bytes. A peer's close or a read error ends it the same way.
            const ssize_t n = want > 0 ? ::read(connection, buffer, size_t(want)) : 0;
            if (n <= 0)
                break;
            bytes.append(buffer, n);
            // Atomic, so taken() can be read from the test's thread while this thread reads.
            m_taken += n;
        }
        ::close(connection);
        // Connections are recorded in the order they end, under the mutex that received() waits
        // with.
        std::lock_guard lock(m_mutex);
        m_received.push_back(bytes);
        m_ended.notify_all();
    }
}

} // namespace kelvaro::test
