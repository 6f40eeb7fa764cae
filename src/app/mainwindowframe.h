#pragma once

#include <QList>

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
    QFrame* borderPanel = nullptr;          // Panel1
    ClickableLabel* bannerImage = nullptr;  // Image1
    ClickableLabel* minimiseImage = nullptr; // Image2
    ClickableLabel* closeImage = nullptr;   // Image3
    QTabWidget* pageControl = nullptr;      // PageControl1
    QList<QWidget*> pages;                  // TabSheet1..3, 982 x 522 each
    QFrame* toolbarPanel = nullptr;         // Panel2
    // The toolbar's buttons, left to right.
    QToolButton* senderBookButton = nullptr;    // SpeedButton1 寄件信息
    QToolButton* recipientBookButton = nullptr; // SpeedButton2 收件信息
    QToolButton* singlePrintButton = nullptr;   // SpeedButton3 单张打印
    QToolButton* batchPrintButton = nullptr;    // SpeedButton4 批量打印
    QToolButton* thermalPrintButton = nullptr;  // SpeedButton25 热敏打印
    QToolButton* importBookButton = nullptr;    // SpeedButton5 Excel导入
    QToolButton* exportButton = nullptr;        // SpeedButton6 数据导出
    QToolButton* dataMenuButton = nullptr;      // SpeedButton7 数据管理
    QToolButton* dateButton = nullptr;          // SpeedButton8 显示日期 / 隐藏日期
    QToolButton* helpMenuButton = nullptr;      // SpeedButton9 帮助主题
    QToolButton* exitButton = nullptr;          // SpeedButton10 退出软件
    QWidget* statusBar = nullptr;               // StatusBar1
    QList<QLabel*> statusPanels;
};

// Builds the frame on the (borderless, 992 x 685) main window.
MainWindowFrame buildMainWindowFrame(QWidget* window);

} // namespace kelvaro
