#include "workerthread.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>

namespace kelvaro {

void runOffWindowThread(const std::function<void()>& work)
{
    std::exception_ptr failure;
    std::unique_ptr<QThread> thread(QThread::create([&work, &failure] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    // The loop only waits for the thread; the window's events go on as at any other time.
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    // Started from the loop: what was already asked of the window (a 取消 pressed as the job
    // opened) is done before the work looks at it.
    QMetaObject::invokeMethod(&loop, [&thread] { thread->start(); }, Qt::QueuedConnection);
    loop.exec();
    thread->wait();
    if (failure)
        std::rethrow_exception(failure);
}

InputHold::InputHold()
{
    qApp->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

InputHold::~InputHold()
{
    QApplication::restoreOverrideCursor();
    qApp->removeEventFilter(this);
}

bool InputHold::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Close:
        break;
    default:
        return false;
    }
    if (!watched->isWidgetType())
        return false;
    for (QObject* object = watched; object; object = object->parent())
        if (object == m_except)
            return false;
    return true;
}

void WorkerReports::post(std::function<void()> show)
{
    std::lock_guard lock(m_mutex);
    m_latest = std::move(show);
    if (m_queued)
        return;
    m_queued = true;
    QMetaObject::invokeMethod(this, &WorkerReports::showLatest, Qt::QueuedConnection);
}

void WorkerReports::showLatest()
{
    std::function<void()> show;
    {
        std::lock_guard lock(m_mutex);
        show = std::move(m_latest);
        m_latest = nullptr;
        m_queued = false;
    }
    if (show)
        show();
}

} // namespace kelvaro
