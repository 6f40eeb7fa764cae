/*
 * Ignores Ctrl with Tab, Backtab, PageUp or PageDown, so the event passes on to the parent; every
 * other key reaches QTabWidget as usual.
 */
#include "pagecontrol.h"

#include <QKeyEvent>

namespace kelvaro {

void PageControl::keyPressEvent(QKeyEvent* event)
{
    const bool pageKey = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab ||
                         event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
    if (pageKey && (event->modifiers() & Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    QTabWidget::keyPressEvent(event);
}

} // namespace kelvaro
