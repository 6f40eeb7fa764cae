#pragma once

#include <QObject>

class QEvent;

#include <atomic>
#include <functional>
#include <mutex>

namespace kelvaro {

// Runs `work` on a thread of its own and returns once it has ended; the window's thread keeps
// serving its events meanwhile (painting, a progress window and its 取消), so that a long job
// never freezes the program. Whatever `work` throws is thrown again here. The caller keeps
// the user from starting anything that touches the job's data while it runs (an application
// modal progress window).
void runOffWindowThread(const std::function<void()>& work);

// While it lives, the user's input to the program's windows is dropped and the wait cursor
// shows: a job that runs without a window of its own keeps the user from starting another under
// it. Input to `except` (a progress window, once up) still passes.
class InputHold : public QObject {
public:
    InputHold();
    ~InputHold() override;
    void allow(QObject* except) { m_except = except; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* m_except = nullptr;
};

// What a worker shows in a window and hears back from it. Updates are made on the window's
// thread; while one waits to be shown, a newer one replaces it, so a worker that reports after
// every page never floods the window. Made and destroyed on the window's thread; updates still
// waiting when it goes are dropped.
class WorkerReports : public QObject {
public:
    // From the worker: `show` runs on the window's thread, unless a newer update overtakes it.
    void post(std::function<void()> show);
    // From the window: the worker sees it at its next look.
    void cancel() { m_cancelled = true; }
    bool cancelled() const { return m_cancelled; }

private:
    void showLatest();

    std::mutex m_mutex;
    std::function<void()> m_latest;
    bool m_queued = false;
    std::atomic<bool> m_cancelled = false;
};

} // namespace kelvaro
