#include "templateprintwindow.h"
#include "printtexts.h"
#include "templatepageview.h"

#include "app/captionframe.h"
#include "app/messageservice.h"
#include "app/pagecontrol.h"
#include "books/mainbooks.h"
#include "printing/pagelayout.h"
#include "printing/windowpages.h"
#include "templates/catalogue.h"

#include <QFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace kelvaro {

TemplatePrintWindow::TemplatePrintWindow(TemplateWindow kind, MainBooks& books, MessageService& messages, QWidget* parent)
    : PrintWindow(kind, windowName(kind), books, messages, parent), m_lastFont{windowFont(), QColor(Qt::black)}
{
    // Everything the window shows lies on its client area, under the title bar.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));

    m_pageControl = new PageControl(client);
    m_pageControl->setObjectName(QStringLiteral("PageControl1"));
    m_pageControl->setGeometry(0, 55, 877, 600);
    m_pageControl->tabBar()->setFocusPolicy(Qt::NoFocus);
    for (int number = 1; number <= kPageCount; ++number) {
        auto* sheet = new QWidget(m_pageControl);
        sheet->setObjectName(QStringLiteral("TabSheet%1").arg(number));
        m_pageControl->addTab(sheet, QString::number(number));
    }
    // Styled after the tabs are in: the tab bar lays out all its tabs again on every tab
    // added, which a style sheet makes several times dearer.
    m_pageControl->setStyleSheet(QStringLiteral("QTabWidget::pane { border: none; } QTabBar::tab { height: %1px; }")
                               .arg(kPageTop - 55));
    m_view = new TemplatePageView(m_pageControl->widget(0));
    m_view->setObjectName(QStringLiteral("TemplatePage"));
    connect(m_pageControl, &QTabWidget::currentChanged, this, [this](int index) {
        m_view->setParent(m_pageControl->widget(index));
        m_view->move(0, 0);
        m_view->show();
        refreshView();
    });

    const Toolbar toolbar = buildToolbar(client, {.fontButton = "SpeedButton1",
                                                  .directPrintButton = "SpeedButton2",
                                                  .previewButton = "SpeedButton3",
                                                  .closeButton = "SpeedButton4",
                                                  .positionGroupLeft = 432,
                                                  .verticalShiftButton = "SpeedButton5",
                                                  .horizontalShiftButton = "SpeedButton6"});
    toolbar.panel->setGeometry(0, 0, 881, kToolbarHeight);
    // The toolbar lies over the page control's tab strip: templates are chosen from the menus only.
    toolbar.panel->raise();
    connect(toolbar.fontButton, &QToolButton::clicked, this, &TemplatePrintWindow::chooseFont);

    const QSize drawnFrame = captionframe::install(this, client);
    setFixedSize(QSize(kind == TemplateWindow::ImportSingle ? 878 : 877, 612) + drawnFrame);
    // The page is laid out when the window is opened (prepare(), showEvent()), not while the
    // program starts with all windows hidden.
}

TemplatePrintWindow::~TemplatePrintWindow() = default;

int TemplatePrintWindow::currentTemplate() const
{
    return m_pageControl->currentIndex() + 1;
}

const WaybillTemplate& TemplatePrintWindow::currentWaybill() const
{
    return *findTemplate(kind(), currentTemplate());
}

void TemplatePrintWindow::prepare(const QString& caption, int templateNumber)
{
    m_pageControl->setCurrentIndex(templateNumber - 1);
    m_outerHeight = findTemplate(kind(), templateNumber)->windowHeight;
    prepareWindow(caption);
}

void TemplatePrintWindow::openModal(const QString& caption, int templateNumber)
{
    prepare(caption, templateNumber);
    exec();
}

QSize TemplatePrintWindow::outerSize(const QSize& frame) const
{
    if (m_outerHeight <= 0)
        return {};
    return {width() + frame.width(), m_outerHeight};
}

PageSource TemplatePrintWindow::pages() const
{
    // Every page carries the sender that is current when the job starts.
    return waybillPages(currentWaybill(), books().senders().currentValues(), recipients().rows(), m_state);
}

PageLayout TemplatePrintWindow::screenPage() const
{
    return shownWaybill(currentWaybill(), books().senders().currentValues(), recipients().rows(), m_state);
}

PrintWindow::Job TemplatePrintWindow::job() const
{
    // What is current now, made into pages on the job's thread.
    const WaybillTemplate& waybill = currentWaybill();
    const RowValues sender = books().senders().currentValues();
    const RecipientRows rows = recipients().rows();
    const PrintState state = m_state;
    return {waybill.paperSizeMm(),
            {rows.pageCount(), [&waybill, sender, rows, state] { return PrintSource(waybillPages(waybill, sender, rows, state)); }}};
}

void TemplatePrintWindow::setShift(QPoint shift)
{
    m_state.shift = shift;
}

void TemplatePrintWindow::refreshView()
{
    m_view->showPage(screenPage());
}

void TemplatePrintWindow::chooseFont()
{
    const std::optional<MessageService::FontChoice> choice =
        messages().chooseFont(this, {m_lastFont.font, m_lastFont.color});
    if (!choice)
        return;
    m_lastFont = {choice->font, choice->color};
    m_state.fontOverride = m_lastFont;
    refreshView();
    // The layout rule stays (a line that does not fit is not printed); the user hears of it
    // at once and can choose again.
    const int blank = fieldsHoldingNoLine(currentWaybill(), m_state);
    if (blank > 0)
        messages().prompt(this, printtexts::fontTooLarge(blank));
}

} // namespace kelvaro
