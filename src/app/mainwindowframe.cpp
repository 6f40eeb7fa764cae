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

struct ToolbarEntry {
    int left;
    const char* objectName;
    QString (*caption)();
    artwork::Icon icon;
};

const ToolbarEntry kToolbar[] = {
    {8, "SpeedButton1", apptexts::senders, artwork::Icon::Sender},
    {81, "SpeedButton2", apptexts::recipients, artwork::Icon::Recipient},
    {154, "SpeedButton3", apptexts::singlePrint, artwork::Icon::SinglePrint},
    {227, "SpeedButton4", apptexts::batchPrint, artwork::Icon::BatchPrint},
    {300, "SpeedButton25", apptexts::thermalPrint, artwork::Icon::ThermalPrint},
    {372, "SpeedButton5", apptexts::excelImport, artwork::Icon::ExcelImport},
    {445, "SpeedButton6", apptexts::dataExport, artwork::Icon::DataExport},
    {518, "SpeedButton7", apptexts::dataManagement, artwork::Icon::DataManagement},
    {591, "SpeedButton8", apptexts::showDate, artwork::Icon::DateToggle},
    {664, "SpeedButton9", apptexts::helpTopics, artwork::Icon::Help},
    {737, "SpeedButton10", apptexts::exitProgram, artwork::Icon::Exit},
};

constexpr int kPageWidth = 982;
constexpr int kPageHeight = 522;
// Tab strip of the page control: the toolbar (y 68..148) lies over it.
constexpr int kTabHeight = 25;

// A page's background picture, drawn when the page first shows: while the program starts
// only the page in front is drawn.
class PageBackground : public QWidget {
public:
    PageBackground(int page, QWidget* parent) : QWidget(parent), m_page(page) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_picture.isNull())
            m_picture = artwork::pageBackground(size(), m_page);
        QPainter(this).drawPixmap(0, 0, m_picture);
    }

private:
    int m_page;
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
    background->lower();
    return page;
}

QLabel* statusPanel(QWidget* bar, const QString& text, int width)
{
    auto* panel = new QLabel(text, bar);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setFont(pagewidgets::songFont(12));
    if (width > 0)
        panel->setFixedWidth(width);
    else
        panel->setMinimumWidth(-width);
    return panel;
}

} // namespace

QToolButton* MainWindowFrame::button(const QString& objectName) const
{
    for (QToolButton* b : buttons)
        if (b->objectName() == objectName)
            return b;
    return nullptr;
}

MainWindowFrame buildMainWindowFrame(QWidget* window)
{
    MainWindowFrame frame;

    frame.border = new QFrame(window);
    frame.border->setObjectName(QStringLiteral("Panel1"));
    frame.border->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame.border->setLineWidth(1);
    frame.border->setGeometry(0, 0, window->width(), window->height());

    frame.pageControl = new PageControl(window);
    frame.pageControl->setObjectName(QStringLiteral("PageControl1"));
    frame.pageControl->setStyleSheet(QStringLiteral(
        "QTabWidget::pane { border: 1px solid #a0a0a0; top: -1px; }"
        "QTabBar::tab { height: %1px; padding: 0 10px; }").arg(kTabHeight));
    frame.pageControl->setGeometry(-1, 123, 990, 550);
    const QString titles[] = {apptexts::senders(), apptexts::recipients(), apptexts::excelImport()};
    for (int i = 0; i < 3; ++i) {
        QWidget* page = makePage(frame.pageControl, i + 1);
        frame.pages << page;
        frame.pageControl->addTab(page, titles[i]);
    }
    // Pages change only through the toolbar and the pages' 切换 buttons.
    frame.pageControl->tabBar()->setFocusPolicy(Qt::NoFocus);

    frame.banner = new ClickableLabel(window);
    frame.banner->setObjectName(QStringLiteral("Image1"));
    frame.banner->setGeometry(1, 1, 989, 66);
    frame.banner->setPixmap(artwork::banner(QSize(989, 66)));
    frame.banner->setMovesWindow(true);

    frame.minimise = new ClickableLabel(window);
    frame.minimise->setObjectName(QStringLiteral("Image2"));
    frame.minimise->setGeometry(942, 5, 19, 19);
    frame.minimise->setPixmap(artwork::minimiseImage());
    frame.minimise->setCursor(Qt::PointingHandCursor);
    frame.minimise->setToolTip(apptexts::minimise());

    frame.close = new ClickableLabel(window);
    frame.close->setObjectName(QStringLiteral("Image3"));
    frame.close->setGeometry(965, 5, 19, 19);
    frame.close->setPixmap(artwork::closeImage());
    frame.close->setCursor(Qt::PointingHandCursor);
    frame.close->setToolTip(apptexts::close());

    frame.toolbar = new QFrame(window);
    frame.toolbar->setObjectName(QStringLiteral("Panel2"));
    frame.toolbar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame.toolbar->setLineWidth(2);
    frame.toolbar->setAutoFillBackground(true);
    frame.toolbar->setGeometry(0, 68, 990, 80);
    for (const ToolbarEntry& entry : kToolbar) {
        auto* b = new QToolButton(frame.toolbar);
        b->setObjectName(QString::fromLatin1(entry.objectName));
        b->setText(entry.caption());
        b->setFont(pagewidgets::songFont(14));
        b->setIcon(QIcon(artwork::drawnIcon(entry.icon, 48)));
        b->setIconSize(QSize(48, 48));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(entry.left, 3, 73, 73);
        frame.buttons << b;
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
        statusLayout->addWidget(frame.statusPanels[i], i == 2 ? 1 : 0);
    }

    // Stacking: the toolbar covers the page control's tab strip; banner and status bar on top.
    frame.border->lower();
    frame.pageControl->raise();
    frame.toolbar->raise();
    frame.banner->raise();
    frame.minimise->raise();
    frame.close->raise();
    frame.statusBar->raise();
    return frame;
}

} // namespace kelvaro
