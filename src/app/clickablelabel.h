#pragma once

#include <QLabel>

namespace kelvaro {

// A picture that reacts to the mouse: clicks (minimise and close images) or a drag that
// moves its window (the banner).
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // With this on, a press that includes the left button moves the window as a caption drag would.
    void setMovesWindow(bool on) { m_movesWindow = on; }

signals:
    void clicked();
    // The press that starts a window move (emitted before the move begins).
    void moveStarted();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_movesWindow = false;
    bool m_pressed = false;
    bool m_manualMove = false;
    QPoint m_grabOffset;
};

} // namespace kelvaro
