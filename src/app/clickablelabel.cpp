#include "clickablelabel.h"

#include <QMouseEvent>
#include <QWindow>

namespace kelvaro {

void ClickableLabel::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    if (m_movesWindow && (event->buttons() & Qt::LeftButton)) {
        emit moveStarted();
        QWindow* handle = window()->windowHandle();
        // The window manager moves the window as if its caption were dragged; where there is
        // none that can (a bare X server), the window follows the mouse itself.
        m_manualMove = !(handle && handle->startSystemMove());
        m_grabOffset = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void ClickableLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (m_manualMove && (event->buttons() & Qt::LeftButton)) {
        window()->move(event->globalPosition().toPoint() - m_grabOffset);
        event->accept();
        return;
    }
    QLabel::mouseMoveEvent(event);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    m_manualMove = false;
    if (click && !m_movesWindow)
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace kelvaro
