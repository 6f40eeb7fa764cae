#include "templateprintwindow.h"
#include "printtexts.h"
#include "templatepageview.h"

#include "app/artwork.h"
#include "app/captionframe.h"
#include "app/messageservice.h"
#include "app/pagecontrol.h"
#include "app/pages/pagewidgets.h"
#include "books/mainbooks.h"
#include "printing/windowpages.h"
#include "printing/fontmap.h"
#include "printing/pagelayout.h"
#include "templates/catalogue.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace kelvaro {

TemplatePrintWindow::TemplatePrintWindow(TemplateWindow kind, MainBooks& books, MessageService& messages, QWidget* parent)
    : QDialog(parent, captionframe::closeBoxOnly(Qt::Dialog) | Qt::MSWindowsFixedSizeDialogHint),
      m_kind(kind), m_books(books), m_messages(messages),
      m_recipients(books, recipientBookOf(kind), isBatchWindow(kind), windowName(kind))
{
    setObjectName(windowName(kind));
    QFont windowFont(fonts::msSansSerif());
    windowFont.setPointSize(8);
    setFont(windowFont);
    m_lastFont = {windowFont, QColor(Qt::black)};
    // Everything the window shows lies on its client area, under the title bar.
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));

    m_pages = new PageControl(m_client);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->setGeometry(0, 55, 877, 600);
    m_pages->tabBar()->setFocusPolicy(Qt::NoFocus);
    for (int number = 1; number <= kPageCount; ++number) {
        auto* sheet = new QWidget(m_pages);
        sheet->setObjectName(QStringLiteral("TabSheet%1").arg(number));
        m_pages->addTab(sheet, QString::number(number));
    }
    // Styled after the tabs are in: the tab bar lays out all its tabs again on every tab
    // added, which a style sheet makes several times dearer.
    m_pages->setStyleSheet(QStringLiteral("QTabWidget::pane { border: none; } QTabBar::tab { height: %1px; }")
                               .arg(kPageTop - 55));
    m_view = new TemplatePageView(m_pages->widget(0));
    m_view->setObjectName(QStringLiteral("TemplatePage"));
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        m_view->setParent(m_pages->widget(index));
        m_view->move(0, 0);
        m_view->show();
        refreshView();
    });
    buildToolbar();
    const QSize frame = captionframe::install(this, m_client);
    setFixedSize(QSize(kind == TemplateWindow::ImportSingle ? 878 : 877, 612) + frame);
    // The page is laid out when the window is opened (prepare(), showEvent()), not while the
    // program starts with all windows hidden.
}

TemplatePrintWindow::~TemplatePrintWindow() = default;

void TemplatePrintWindow::buildToolbar()
{
    auto* panel = new QFrame(m_client);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    panel->setAutoFillBackground(true);
    panel->setGeometry(0, 0, 881, 79);

    using printwindow::toolButton;
    QToolButton* fontButton = toolButton(panel, "SpeedButton1", printtexts::setFont(), artwork::Icon::SetFont, 8);
    QToolButton* printButton = toolButton(panel, "SpeedButton2", printtexts::printDirect(), artwork::Icon::DirectPrint, 81);
    QToolButton* previewButton = toolButton(panel, "SpeedButton3", isBatch() ? printtexts::batchPreview() : printtexts::singlePreview(),
                                            artwork::Icon::Preview, 154);
    QToolButton* closeButton = toolButton(panel, "SpeedButton4", printtexts::closeWindow(), artwork::Icon::CloseWindow, 227);

    const printwindow::PositionControls position =
        printwindow::buildPositionGroup(panel, QRect(432, 16, 435, 57), "SpeedButton5", "SpeedButton6");
    m_verticalEdit = position.verticalEdit;
    m_horizontalEdit = position.horizontalEdit;

    // The toolbar lies over the page control's tab strip: templates are chosen from the menus only.
    panel->raise();

    connect(fontButton, &QToolButton::clicked, this, &TemplatePrintWindow::chooseFont);
    connect(printButton, &QToolButton::clicked, this, &TemplatePrintWindow::printDirect);
    connect(previewButton, &QToolButton::clicked, this, &TemplatePrintWindow::preview);
    connect(closeButton, &QToolButton::clicked, this, &QDialog::close);
    connect(position.verticalButton, &QToolButton::clicked, this, &TemplatePrintWindow::shiftVertical);
    connect(position.horizontalButton, &QToolButton::clicked, this, &TemplatePrintWindow::shiftHorizontal);
}

int TemplatePrintWindow::currentTemplate() const
{
    return m_pages->currentIndex() + 1;
}

const WaybillTemplate& TemplatePrintWindow::currentWaybill() const
{
    return *findTemplate(m_kind, currentTemplate());
}

void TemplatePrintWindow::prepare(const QString& caption, int templateNumber)
{
    setWindowTitle(caption);
    m_pages->setCurrentIndex(templateNumber - 1);
    m_outerHeight = findTemplate(m_kind, templateNumber)->windowHeight;
    applyOuterHeight();
    printwindow::centreOnScreen(this);
    refreshView();
}

void TemplatePrintWindow::openModal(const QString& caption, int templateNumber)
{
    prepare(caption, templateNumber);
    exec();
}

void TemplatePrintWindow::applyOuterHeight()
{
    if (m_outerHeight <= 0)
        return;
    // The outer height includes the title bar and borders, known once the window has a frame.
    m_appliedFrameHeight = frameHeight();
    setFixedSize(width(), m_outerHeight - m_appliedFrameHeight);
}

int TemplatePrintWindow::frameHeight() const
{
    return std::max(0, frameGeometry().height() - geometry().height());
}

void TemplatePrintWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    applyOuterHeight();
    printwindow::centreOnScreen(this);
    if (isBatch())
        reloadBatch();
    else
        refreshView();
}

void TemplatePrintWindow::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // On the first showing the window manager frames the window only after it is mapped:
    // once its title bar is known, fit the height and centre again. A move by the user
    // leaves the frame as it was and the window where the user put it.
    if (isVisible() && frameHeight() != m_appliedFrameHeight) {
        applyOuterHeight();
        printwindow::centreOnScreen(this);
    }
}

void TemplatePrintWindow::keyPressEvent(QKeyEvent* event)
{
    // The window is left through 关闭窗口 or the close box only, not by Esc.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TemplatePrintWindow::reloadBatch()
{
    if (!isBatch())
        return;
    m_recipients.reload(m_messages, this);
    refreshView();
}

PageSource TemplatePrintWindow::pages() const
{
    // Every page carries the sender that is current when the job starts.
    return waybillPages(currentWaybill(), m_books.senders().currentValues(), m_recipients.rows(), m_state);
}

PageLayout TemplatePrintWindow::screenPage() const
{
    return shownWaybill(currentWaybill(), m_books.senders().currentValues(), m_recipients.rows(), m_state);
}

void TemplatePrintWindow::refreshView()
{
    m_view->showPage(screenPage());
}

void TemplatePrintWindow::chooseFont()
{
    const std::optional<MessageService::FontChoice> choice =
        m_messages.chooseFont(this, {m_lastFont.font, m_lastFont.color});
    if (!choice)
        return;
    m_lastFont = {choice->font, choice->color};
    m_state.fontOverride = m_lastFont;
    refreshView();
    // The layout rule stays (a line that does not fit is not printed); the user hears of it
    // at once and can choose again.
    const int blank = fieldsHoldingNoLine(currentWaybill(), m_state);
    if (blank > 0)
        m_messages.prompt(this, printtexts::fontTooLarge(blank));
}

void TemplatePrintWindow::shift(QLineEdit* edit, bool vertical)
{
    if (!m_shift.press(edit->text(), vertical, m_messages, this))
        return;
    m_state.shift = m_shift.shift();
    refreshView();
}

void TemplatePrintWindow::shiftVertical()
{
    shift(m_verticalEdit, true);
}

void TemplatePrintWindow::shiftHorizontal()
{
    shift(m_horizontalEdit, false);
}

void TemplatePrintWindow::printDirect()
{
    if (printwindow::printDirect(this, m_messages, m_recipients, currentWaybill().paperSizeMm(), pages()))
        refreshView();
}

void TemplatePrintWindow::preview()
{
    printwindow::preview(this, m_messages, m_recipients, currentWaybill().paperSizeMm(), pages());
    refreshView();
}

} // namespace kelvaro
