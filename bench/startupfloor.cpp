// The floor of the start-up benchmark: the least a Qt Widgets program does to show a window
// of the main window's size, with the same marker as the program's start-up hook
// (app/startupprobe.h): "kelvaro: shown" once the window has painted, then it ends.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, watched, [] {
                std::fputs("kelvaro: shown\n", stdout);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(992, 685);
    window.installEventFilter(new FirstPaint(&window));
    window.show();
    return app.exec();
}
