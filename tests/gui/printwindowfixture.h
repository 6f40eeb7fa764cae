#pragma once

#include "pagefixture.h"

#include "app/printwindows/templateprintwindow.h"
#include "printing/pagelayout.h"
#include "templates/catalogue.h"

#include <QApplication>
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
    T* found = window->findChild<T*>(name);
    if (!found)
        qWarning("no %s in %s", qPrintable(name), qPrintable(window->objectName()));
    return found;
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
// Returns the object name of the modal window, empty when none came up.
inline QString whileModal(const std::function<void()>& start, const std::function<void(QWidget*)>& inspect)
{
    struct State {
        bool armed = true;
        QString name;
    };
    auto state = std::make_shared<State>();
    QTimer::singleShot(0, qApp, [state, inspect] {
        if (!state->armed)
            return;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        state->name = modal->objectName();
        // Closed even when a check inside fails, or `start` would never return.
        const auto closer = qScopeGuard([modal] { modal->close(); });
        inspect(modal);
    });
    start();
    state->armed = false;
    return state->name;
}

// The template windows in menu order: PopupMenu1, PopupMenu2, PopupMenu5, PopupMenu6.
inline constexpr TemplateWindow kMenuWindows[] = {TemplateWindow::RecipientSingle, TemplateWindow::RecipientBatch,
                                                  TemplateWindow::ImportSingle, TemplateWindow::ImportBatch};

} // namespace kelvaro::test
