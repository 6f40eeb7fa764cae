#pragma once

#include <QList>
#include <QString>

class QFrame;
class QLabel;
class QTabWidget;
class QToolButton;
class QWidget;

namespace kelvaro {

class ClickableLabel;

// The main window's fixed frame: border panel, banner, minimise and close images, the
// page control under the toolbar, the toolbar's eleven buttons and the status bar.
struct MainWindowFrame {
    QFrame* border = nullptr;          // Panel1
    ClickableLabel* banner = nullptr;  // Image1
    ClickableLabel* minimise = nullptr; // Image2
    ClickableLabel* close = nullptr;   // Image3
    QTabWidget* pageControl = nullptr; // PageControl1
    QList<QWidget*> pages;             // TabSheet1..3, 982 x 522 each
    QFrame* toolbar = nullptr;         // Panel2
    QList<QToolButton*> buttons;       // in toolbar order, SpeedButton1 .. SpeedButton10
    QWidget* statusBar = nullptr;      // StatusBar1
    QList<QLabel*> statusPanels;

    QToolButton* button(const QString& objectName) const;
};

// Builds the frame on the (borderless, 992 x 685) main window.
MainWindowFrame buildMainWindowFrame(QWidget* window);

} // namespace kelvaro
