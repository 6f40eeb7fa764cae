#pragma once

#include <QPoint>
#include <QWidget>

class QLabel;
class QToolButton;

namespace kelvaro {

// The title bar of the print windows and the preview: the caption and a close box, nothing
// else. On Windows the system draws it from the window's flags. X11 window managers add
// minimise and maximise boxes to every window they frame, whatever the window asks (openbox
// leaves the Motif hints' functions aside on purpose), and a modal window minimised there
// takes the whole program out of sight: there the window goes unframed and draws its own bar.
namespace captionframe {

enum class Kind {
    Native, // the system's title bar, asked for a close box only
    Drawn,  // no system frame; a bar of our own with the caption and a close box
};

// Drawn where windows are framed by an X11 window manager, Native elsewhere.
Kind kindForThisPlatform();

// The window flags of a window with only a close box in its title bar.
Qt::WindowFlags closeBoxOnly(Qt::WindowType type);

// Puts `client`, the window's whole content, into `window` under the title bar of `kind`.
// A window minimised all the same (by a key of the window manager) is shown again at once.
// Returns the size the frame adds to the client's (nothing for a native one).
QSize install(QWidget* window, QWidget* client, Kind kind = kindForThisPlatform());

// The title bar and borders the window system puts around `window`: nothing until the window
// manager has framed it, and nothing around a window that draws its own bar.
QSize systemFrame(const QWidget* window);

} // namespace captionframe

// The drawn bar: the window's title and a close box; dragging it moves the window.
class CaptionBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 24;
    explicit CaptionBar(QWidget* window);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_captionLabel = nullptr;
    QToolButton* m_closeButton = nullptr;
    QPoint m_grab; // where the bar was grabbed, while the window is moved by hand
    bool m_dragging = false;
};

} // namespace kelvaro
