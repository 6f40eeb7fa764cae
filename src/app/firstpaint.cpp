/*
 * Defers callbacks until a widget first paints. One helper object per widget, found again by its
 * object name among direct children, filters the widget's events and collects the callbacks. On
 * the first Paint it stops filtering, delivers that paint itself, schedules its own deletion and
 * runs the callbacks in the order added. exitWhenShownIfAsked uses this to print one line and
 * quit, only when the environment variable is set and non-empty.
 */
#include "firstpaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <vector>

namespace kelvaro {

namespace {

const QString kName = QStringLiteral("kelvaro-first-paint");

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* widget) : QObject(widget), m_widget(widget)
    {
        setObjectName(kName);
        widget->installEventFilter(this);
    }

    void add(std::function<void()> then) { m_callbacks.push_back(std::move(then)); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_widget || event->type() != QEvent::Paint)
            return false;
        // Let the widget paint now, within this paint, then say so.
        m_widget->removeEventFilter(this);
        QCoreApplication::sendEvent(m_widget, event);
        const std::vector<std::function<void()>> callbacks = std::move(m_callbacks);
        deleteLater();
        for (const auto& then : callbacks)
            then();
        // True swallows the original event, so the widget does not paint a second time for it.
        return true;
    }

private:
    QWidget* m_widget;
    std::vector<std::function<void()>> m_callbacks;
};

} // namespace

void afterFirstPaint(QWidget* widget, std::function<void()> then)
{
    auto* waiting = static_cast<FirstPaint*>(widget->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
    if (!waiting)
        waiting = new FirstPaint(widget);
    waiting->add(std::move(then));
}

void exitWhenShownIfAsked(QWidget* grid)
{
    if (qEnvironmentVariableIsEmpty("KELVARO_EXIT_WHEN_SHOWN"))
        return;
    afterFirstPaint(grid, [] {
        std::fputs("kelvaro: shown\n", stdout);
        std::fflush(stdout);
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    });
}

} // namespace kelvaro
