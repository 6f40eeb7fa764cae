#pragma once

#include "pagefixture.h"

#include "app/printwindows/templateprintwindow.h"
#include "printing/pagelayout.h"
#include "templates/catalogue.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>

#include <functional>
#include <memory>

namespace kelvaro::test {

inline TemplatePrintWindow* templateWindow(const ProgramFixture& f, TemplateWindow kind)
{
    return qobject_cast<TemplatePrintWindow*>(f.startup->window(windowName(kind)));
}

// A control of one window: the main window and the template windows share control names
// (SpeedButton1, PageControl1 ...), so look inside the window itself.
template <typename T = QWidget>
T* inWindow(QWidget* window, const QString& name)
{
    return child<T>(window, name);
}

// Opens a template window the way a menu leaf does, but without the modal loop, so that a
// test can press its buttons.
inline void openWindow(TemplatePrintWindow* window, const QString& caption, int templateNumber)
{
    window->prepare(caption, templateNumber);
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

// Runs `start`, which should bring up a modal window and return when it closes. While the
// modal window is up, `inspect` gets it; then it is closed so that `start` can return.
// Returns the object name of the modal window, empty when none came up. A modal window that
// does not come up within the timeout fails the test; any that comes up later is closed
// all the same, so the test never hangs.
inline QString whileModal(const std::function<void()>& start, const std::function<void(QWidget*)>& inspect,
                          int timeoutMs = 10000)
{
    struct State {
        QString name;
        bool inspected = false;
        bool late = false;
        bool inspecting = false; // the checks may run event loops of their own
        QElapsedTimer clock;
    };
    auto state = std::make_shared<State>();
    state->clock.start();
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, qApp, [state, inspect, timeoutMs] {
        if (state->inspecting)
            return;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (!state->inspected && !state->late && state->clock.elapsed() > timeoutMs) {
                state->late = true;
                QTest::qFail("no modal window came up", __FILE__, __LINE__);
            }
            return;
        }
        // Closed even when a check inside fails, or `start` would never return.
        const auto closer = qScopeGuard([modal] { modal->close(); });
        if (state->inspected || state->late)
            return;
        state->inspected = true;
        state->inspecting = true;
        state->name = modal->objectName();
        inspect(modal);
        state->inspecting = false;
    });
    poll.start();
    start();
    return state->name;
}

// The template windows in menu order: PopupMenu1, PopupMenu2, PopupMenu5, PopupMenu6.
inline constexpr TemplateWindow kMenuWindows[] = {TemplateWindow::RecipientSingle, TemplateWindow::RecipientBatch,
                                                  TemplateWindow::ImportSingle, TemplateWindow::ImportBatch};

} // namespace kelvaro::test
