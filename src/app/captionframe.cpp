/*
 * Gives a window a title bar with only a caption and a close box: either the system draws it from
 * the window's flags, or on X11 the system frame is dropped and a CaptionBar is laid above the
 * window's content. install() creates the window's vertical layout and returns how much the drawn
 * frame adds around the client. Every installed window also gets a StaysRestored filter, which
 * undoes a minimise on the next turn of the event loop. CaptionBar keeps its label in step with
 * the window title through an event filter on the window, and moves the window when it is dragged.
 */
#include "captionframe.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace kelvaro {

namespace {

// Width in pixels of the coloured edge left of, right of and below the client in a drawn frame;
// install() reports twice this as the added width.
constexpr int kBorder = 1;

// Shows a window minimised by the window manager again: it has no minimise box, and a
// minimised modal window would leave the program with nothing to click.
class StaysRestored : public QObject {
public:
    using QObject::QObject;

protected:
    // Acts only once the window already reports itself minimised. The restore is queued with a
    // zero-delay timer, so it runs after this notification returns. The window is the timer's
    // context, so the restore is dropped if the window is destroyed first. Returning false lets
    // every event reach the window unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWidget*>(watched);
        if (window && event->type() == QEvent::WindowStateChange && window->isMinimized())
            QTimer::singleShot(0, window, [window] {
                // Clears only the minimised bit, so a maximised or full-screen state stays as it
                // was.
                window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                window->activateWindow();
            });
        return false;
    }
};

} // namespace

namespace captionframe {

Kind kindForThisPlatform()
{
    // Qt names its X11 platform plugin xcb; any other platform, Wayland and offscreen included,
    // gets Native.
    return QGuiApplication::platformName() == QLatin1String("xcb") ? Kind::Drawn : Kind::Native;
}

Qt::WindowFlags closeBoxOnly(Qt::WindowType type)
{
    // CustomizeWindowHint switches off the default title-bar buttons, so only the hints added here
    // remain. Example: closeBoxOnly(Qt::Dialog) asks for a dialog with a title and a close box,
    // without minimise or maximise boxes.
    return type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

QSize install(QWidget* window, QWidget* client, Kind kind)
{
    // Parented to the window, so the filter is deleted with it.
    window->installEventFilter(new StaysRestored(window));
    auto* layout = new QVBoxLayout(window);
    layout->setSpacing(0);
    if (kind == Kind::Native) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(client);
        // The system frame lies outside the widget, so nothing is added to the client's size.
        return {0, 0};
    }
    // Keeps only the window type from the current flags and replaces every hint with
    // FramelessWindowHint. setWindowFlags hides a visible window, so this belongs before the
    // window is shown.
    window->setWindowFlags((window->windowFlags() & Qt::WindowType_Mask) | Qt::FramelessWindowHint);
    // A thin edge in the bar's colour frames the window; the content keeps the usual colours.
    const QPalette usual = window->palette();
    QPalette edge = usual;
    edge.setColor(QPalette::Window, usual.color(QPalette::Highlight));
    window->setPalette(edge);
    QPalette content = client->palette();
    content.setColor(QPalette::Window, usual.color(QPalette::Window)); // set, not inherited
    client->setPalette(content);
    // Without auto-fill, the client would show the window's highlight colour through its own
    // background.
    client->setAutoFillBackground(true);
    // No top margin: the bar sits flush with the window's top and serves as the top of the frame.
    layout->setContentsMargins(kBorder, 0, kBorder, kBorder);
    layout->addWidget(new CaptionBar(window));
    layout->addWidget(client, 1);
    // Example: the window is 2 pixels wider and 24 + 1 = 25 pixels taller than the client.
    return {2 * kBorder, CaptionBar::kHeight + kBorder};
}

QSize systemFrame(const QWidget* window)
{
    // frameGeometry includes the decorations and geometry does not; expandedTo clamps a negative
    // component to zero.
    return (window->frameGeometry().size() - window->geometry().size()).expandedTo(QSize(0, 0));
}

} // namespace captionframe

// Takes the window's highlight colours, the same as the edge painted by install(), and its first
// caption from the title the window has now.
CaptionBar::CaptionBar(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("CaptionBar"));
    setFixedHeight(kHeight);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Highlight));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::HighlightedText));
    setPalette(colours);

    m_captionLabel = new QLabel(window->windowTitle(), this);
    m_captionLabel->setObjectName(QStringLiteral("CaptionText"));
    QFont bold = m_captionLabel->font();
    bold.setBold(true);
    m_captionLabel->setFont(bold);
    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("CaptionCloseButton"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, this));
    // Four pixels less than the bar: a 20 x 20 box in a 24-pixel bar.
    m_closeButton->setFixedSize(kHeight - 4, kHeight - 4);
    // Keeps the close box out of the tab order of the window's content.
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    // Closing goes through QWidget::close, so the window still receives its close event.
    connect(m_closeButton, &QToolButton::clicked, window, &QWidget::close);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 2, 0);
    row->addWidget(m_captionLabel, 1);
    row->addWidget(m_closeButton);
    // The caption follows the window's title, set by whoever opens it.
    window->installEventFilter(this);
}

// Every event of the window passes on; this only copies a title change onto the label.
bool CaptionBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window() && event->type() == QEvent::WindowTitleChange)
        m_captionLabel->setText(window()->windowTitle());
    return QWidget::eventFilter(watched, event);
}

void CaptionBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The window manager moves the window where it can; by hand otherwise.
    QWindow* handle = window()->windowHandle();
    // startSystemMove returns false where the platform cannot move the window; a manual drag is
    // then tracked instead.
    if (handle && handle->startSystemMove())
        return;
    m_dragging = true;
    // Example: a pointer at (300, 210) on a frame at (250, 200) gives a grab of (50, 10), and each
    // move puts the frame at the pointer minus that offset.
    m_grab = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void CaptionBar::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging)
        window()->move(event->globalPosition().toPoint() - m_grab);
}

void CaptionBar::mouseReleaseEvent(QMouseEvent*)
{
    // Any button release ends a manual drag.
    m_dragging = false;
}

} // namespace kelvaro
