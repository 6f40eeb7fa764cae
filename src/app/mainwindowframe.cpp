/*
 * Lays out the main window's fixed frame with absolute geometry: a border panel, a page control of
 * three fixed-size pages with lazily drawn backgrounds, the banner and window-control images, a
 * toolbar built from a table, and a three-panel status bar. Each toolbar entry's member pointer
 * says where the new button is stored in the returned MainWindowFrame. Every widget is a child of
 * the window passed in, so the returned struct holds plain pointers it does not own. The final
 * raise and lower calls set which widgets cover the page control's tab strip.
 */
#include "mainwindowframe.h"
#include "appinfo.h"
#include "apptexts.h"
#include "artwork.h"
#include "clickablelabel.h"
#include "pagecontrol.h"
#include "pages/pagewidgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace kelvaro {

namespace {

// One toolbar button: its x within the toolbar panel, its object name, the functions giving its
// caption and icon, and the MainWindowFrame member the button is written to.
struct ToolbarEntry {
    int left;
    const char* objectName;
    QString (*caption)();
    artwork::Icon icon;
    QToolButton* MainWindowFrame::*button;
};

// The lefts mostly step by 73, the button width, so the buttons sit side by side; between 300 and
// 372 the step is 72.
const ToolbarEntry kToolbar[] = {
    {8, "SpeedButton1", apptexts::senders, artwork::Icon::Sender, &MainWindowFrame::senderBookButton},
    {81, "SpeedButton2", apptexts::recipients, artwork::Icon::Recipient, &MainWindowFrame::recipientBookButton},
    {154, "SpeedButton3", apptexts::singlePrint, artwork::Icon::SinglePrint, &MainWindowFrame::singlePrintButton},
    {227, "SpeedButton4", apptexts::batchPrint, artwork::Icon::BatchPrint, &MainWindowFrame::batchPrintButton},
    {300, "SpeedButton25", apptexts::thermalPrint, artwork::Icon::ThermalPrint, &MainWindowFrame::thermalPrintButton},
    {372, "SpeedButton5", apptexts::excelImport, artwork::Icon::ExcelImport, &MainWindowFrame::importBookButton},
    {445, "SpeedButton6", apptexts::dataExport, artwork::Icon::DataExport, &MainWindowFrame::exportButton},
    {518, "SpeedButton7", apptexts::dataManagement, artwork::Icon::DataManagement, &MainWindowFrame::dataMenuButton},
    {591, "SpeedButton8", apptexts::showDate, artwork::Icon::DateToggle, &MainWindowFrame::dateButton},
    {664, "SpeedButton9", apptexts::helpTopics, artwork::Icon::Help, &MainWindowFrame::helpMenuButton},
    {737, "SpeedButton10", apptexts::exitProgram, artwork::Icon::Exit, &MainWindowFrame::exitButton},
};

// Each page is 982 x 522; the page control, 550 high, leaves 28 pixels for the 25-pixel tab strip
// and the pane border.
constexpr int kPageWidth = 982;
constexpr int kPageHeight = 522;
// Tab strip of the page control: the toolbar (y 68..148) lies over it.
constexpr int kTabHeight = 25;

// A page's background picture, drawn when the page first shows: while the program starts
// only the page in front is drawn.
class PageBackground : public QWidget {
public:
    PageBackground(int pageNumber, QWidget* parent) : QWidget(parent), m_pageNumber(pageNumber) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The pixmap is made on the first paint and reused afterwards; pages have a fixed size, so
        // its size stays right.
        if (m_picture.isNull())
            m_picture = artwork::pageBackground(size(), m_pageNumber);
        QPainter(this).drawPixmap(0, 0, m_picture);
    }

private:
    int m_pageNumber;
    QPixmap m_picture;
};

QWidget* makePage(QWidget* parent, int number)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("TabSheet%1").arg(number));
    page->setFixedSize(kPageWidth, kPageHeight);
    auto* background = new PageBackground(number, page);
    background->setObjectName(QStringLiteral("PageBackground%1").arg(number));
    background->setGeometry(0, 0, kPageWidth, kPageHeight);
    // Kept below every sibling, so the page's own widgets draw over the picture.
    background->lower();
    return page;
}

QLabel* statusPanel(QWidget* bar, const QString& text, int width)
{
    auto* panel = new QLabel(text, bar);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setFont(pagewidgets::songFont(12));
    // A positive width fixes the panel's width. Zero or a negative width sets a minimum of its
    // magnitude instead, so -50 means at least 50 pixels with room to grow.
    if (width > 0)
        panel->setFixedWidth(width);
    else
        panel->setMinimumWidth(-width);
    return panel;
}

} // namespace

MainWindowFrame buildMainWindowFrame(QWidget* window)
{
    MainWindowFrame frame;

    frame.borderPanel = new QFrame(window);
    frame.borderPanel->setObjectName(QStringLiteral("Panel1"));
    frame.borderPanel->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame.borderPanel->setLineWidth(1);
    frame.borderPanel->setGeometry(0, 0, window->width(), window->height());

    frame.pageControl = new PageControl(window);
    frame.pageControl->setObjectName(QStringLiteral("PageControl1"));
    // %1 takes kTabHeight; the pane's top of -1 makes it overlap the tab bar's bottom line.
    frame.pageControl->setStyleSheet(QStringLiteral(
        "QTabWidget::pane { border: 1px solid #a0a0a0; top: -1px; }"
        "QTabBar::tab { height: %1px; padding: 0 10px; }").arg(kTabHeight));
    // x -1 hides the control's left border under the window border. y 123 plus the 25-pixel tabs
    // reaches 148, the toolbar panel's bottom edge, so the whole tab strip lies under the toolbar.
    frame.pageControl->setGeometry(-1, 123, 990, 550);
    const QString titles[] = {apptexts::senders(), apptexts::recipients(), apptexts::excelImport()};
    for (int i = 0; i < 3; ++i) {
        QWidget* page = makePage(frame.pageControl, i + 1);
        // frame.pages[i] is TabSheet(i + 1), the index MainWindow uses for the sender, recipient
        // and import pages.
        frame.pages << page;
        frame.pageControl->addTab(page, titles[i]);
    }
    // Pages change only through the toolbar and the pages' 切换 buttons.
    frame.pageControl->tabBar()->setFocusPolicy(Qt::NoFocus);

    frame.bannerImage = new ClickableLabel(window);
    frame.bannerImage->setObjectName(QStringLiteral("Image1"));
    frame.bannerImage->setGeometry(1, 1, 989, 66);
    frame.bannerImage->setPixmap(artwork::banner(QSize(989, 66)));
    frame.bannerImage->setMovesWindow(true);

    frame.minimiseImage = new ClickableLabel(window);
    frame.minimiseImage->setObjectName(QStringLiteral("Image2"));
    frame.minimiseImage->setGeometry(942, 5, 19, 19);
    frame.minimiseImage->setPixmap(artwork::minimiseImage());
    frame.minimiseImage->setCursor(Qt::PointingHandCursor);
    frame.minimiseImage->setToolTip(apptexts::minimise());

    frame.closeImage = new ClickableLabel(window);
    frame.closeImage->setObjectName(QStringLiteral("Image3"));
    frame.closeImage->setGeometry(965, 5, 19, 19);
    frame.closeImage->setPixmap(artwork::closeImage());
    frame.closeImage->setCursor(Qt::PointingHandCursor);
    frame.closeImage->setToolTip(apptexts::close());

    frame.toolbarPanel = new QFrame(window);
    frame.toolbarPanel->setObjectName(QStringLiteral("Panel2"));
    frame.toolbarPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame.toolbarPanel->setLineWidth(2);
    frame.toolbarPanel->setAutoFillBackground(true);
    frame.toolbarPanel->setGeometry(0, 68, 990, 80);
    for (const ToolbarEntry& entry : kToolbar) {
        auto* button = new QToolButton(frame.toolbarPanel);
        button->setObjectName(QString::fromLatin1(entry.objectName));
        button->setText(entry.caption());
        button->setFont(pagewidgets::songFont(14));
        // Icons are drawn at 48 pixels and shown at that size, above the caption, within the
        // 73-pixel square button.
        button->setIcon(QIcon(artwork::drawnIcon(entry.icon, 48)));
        button->setIconSize(QSize(48, 48));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setGeometry(entry.left, 3, 73, 73);
        // Stores the button through the entry's member pointer; for example,
        // &MainWindowFrame::exitButton receives SpeedButton10.
        frame.*entry.button = button;
    }

    frame.statusBar = new QWidget(window);
    frame.statusBar->setObjectName(QStringLiteral("StatusBar1"));
    frame.statusBar->setGeometry(1, 655, 986, 25);
    frame.statusBar->setAutoFillBackground(true);
    auto* statusLayout = new QHBoxLayout(frame.statusBar);
    statusLayout->setContentsMargins(0, 1, 0, 1);
    statusLayout->setSpacing(2);
    frame.statusPanels << statusPanel(frame.statusBar, apptexts::motto(), 600)
                       << statusPanel(frame.statusBar, apptexts::helpKey(), 150)
                       << statusPanel(frame.statusBar, apptexts::websitePanel(appinfo::website()), -50);
    for (int i = 0; i < frame.statusPanels.size(); ++i) {
        frame.statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i + 1));
        // Only the third panel gets a stretch factor, so it takes what the 986-pixel bar has left:
        // 986 - 600 - 150 - two 2-pixel gaps = 232 pixels.
        statusLayout->addWidget(frame.statusPanels[i], i == 2 ? 1 : 0);
    }

    // Stacking: the toolbar covers the page control's tab strip; banner and status bar on top.
    frame.borderPanel->lower();
    frame.pageControl->raise();
    frame.toolbarPanel->raise();
    frame.bannerImage->raise();
    frame.minimiseImage->raise();
    frame.closeImage->raise();
    // Each raise puts its widget above the ones raised before it, so the status bar ends topmost
    // and covers the page control's bottom edge, which reaches y 673.
    frame.statusBar->raise();
    return frame;
}

} // namespace kelvaro
