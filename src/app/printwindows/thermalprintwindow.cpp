#include "thermalprintwindow.h"
#include "printtexts.h"
#include "thermalpageview.h"

#include "app/captionframe.h"
#include "books/mainbooks.h"
#include "printing/fontmap.h"
#include "printing/windowpages.h"
#include "templates/thermallabel.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvaro {

ThermalPrintWindow::ThermalPrintWindow(TemplateWindow kind, MainBooks& books, MessageService& messages, QWidget* parent)
    : QDialog(parent, captionframe::closeBoxOnly(Qt::Dialog) | Qt::MSWindowsFixedSizeDialogHint),
      m_kind(kind), m_books(books), m_messages(messages),
      m_recipients(books, recipientBookOf(kind), isBatchWindow(kind), thermalWindowName(kind))
{
    setObjectName(thermalWindowName(kind));
    QFont windowFont(fonts::msSansSerif());
    windowFont.setPointSize(8);
    setFont(windowFont);
    // Everything the window shows lies on its client area, under the title bar: the panel,
    // and below it the label at full scale, scrolling.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scroll = new QScrollArea(client);
    m_scroll->setObjectName(QStringLiteral("ScrollBox1"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setBackgroundRole(QPalette::Window);
    m_view = new ThermalPageView(m_scroll);
    m_view->setObjectName(QStringLiteral("LabelPage"));
    m_scroll->setWidget(m_view);
    column->addWidget(buildToolbar(client));
    column->addWidget(m_scroll, 1);
    // 751 x 622 is the whole window, a drawn title bar included.
    captionframe::install(this, client);
    setFixedSize(kOuterSize);
    // The label is laid out when the window is opened (prepare(), showEvent()), not while the
    // program starts with all windows hidden.
}

ThermalPrintWindow::~ThermalPrintWindow() = default;

QWidget* ThermalPrintWindow::buildToolbar(QWidget* client)
{
    auto* panel = new QFrame(client);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    panel->setAutoFillBackground(true);
    panel->setFixedHeight(kPanelHeight);

    using printwindow::toolButton;
    QToolButton* printButton = toolButton(panel, "SpeedButton5", printtexts::printDirect(), artwork::Icon::DirectPrint, 8);
    QToolButton* previewButton = toolButton(panel, "SpeedButton1", isBatch() ? printtexts::batchPreview() : printtexts::singlePreview(),
                                            artwork::Icon::Preview, 81);
    QToolButton* closeButton = toolButton(panel, "SpeedButton2", printtexts::closeWindow(), artwork::Icon::CloseWindow, 154);
    const printwindow::PositionControls position =
        printwindow::buildPositionGroup(panel, QRect(290, 16, 435, 57), "SpeedButton3", "SpeedButton4");
    m_verticalEdit = position.verticalEdit;
    m_horizontalEdit = position.horizontalEdit;

    connect(printButton, &QToolButton::clicked, this, &ThermalPrintWindow::printDirect);
    connect(previewButton, &QToolButton::clicked, this, &ThermalPrintWindow::preview);
    connect(closeButton, &QToolButton::clicked, this, &QDialog::close);
    connect(position.verticalButton, &QToolButton::clicked, this, &ThermalPrintWindow::shiftVertical);
    connect(position.horizontalButton, &QToolButton::clicked, this, &ThermalPrintWindow::shiftHorizontal);
    return panel;
}

void ThermalPrintWindow::prepare(const QString& caption)
{
    setWindowTitle(caption);
    printwindow::centreOnScreen(this);
    refreshView();
}

void ThermalPrintWindow::openModal(const QString& caption)
{
    prepare(caption);
    exec();
}

PrintSource ThermalPrintWindow::pages() const
{
    // Every label carries the sender that is current when the job starts.
    return labelPages(thermalLabel(), m_books.senders().currentValues(), m_recipients.rows(), m_state);
}

LabelLayout ThermalPrintWindow::screenLabel() const
{
    LabelState shown = m_state;
    shown.columnNames = !m_rendered;
    return shownLabel(thermalLabel(), m_books.senders().currentValues(), m_recipients.rows(), shown);
}

void ThermalPrintWindow::refreshView()
{
    m_view->showLabel(screenLabel());
}

void ThermalPrintWindow::stampDate()
{
    m_state.date = LabelState::dateStamp(m_today());
    m_rendered = true;
    refreshView();
}

void ThermalPrintWindow::printDirect()
{
    stampDate();
    printwindow::printDirect(this, m_messages, m_recipients, ThermalLabel::paperSizeMm(), pages(), printwindow::Pages::Labels);
    refreshView();
}

void ThermalPrintWindow::preview()
{
    stampDate();
    printwindow::preview(this, m_messages, m_recipients, ThermalLabel::paperSizeMm(), pages());
    refreshView();
}

void ThermalPrintWindow::shiftVertical()
{
    if (m_shift.press(m_verticalEdit->text(), true, m_messages, this)) {
        m_state.shift = m_shift.shift();
        refreshView();
    }
}

void ThermalPrintWindow::shiftHorizontal()
{
    if (m_shift.press(m_horizontalEdit->text(), false, m_messages, this)) {
        m_state.shift = m_shift.shift();
        refreshView();
    }
}

void ThermalPrintWindow::reloadBatch()
{
    if (!isBatch())
        return;
    m_recipients.reload(m_messages, this);
    refreshView();
}

void ThermalPrintWindow::fitOuterSize()
{
    // 751 x 622 is the whole window; a system frame is known once the window manager has framed it.
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame == m_fittedFrame || frame.isEmpty())
        return;
    m_fittedFrame = frame;
    setFixedSize(kOuterSize - frame);
    printwindow::centreOnScreen(this);
}

void ThermalPrintWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitOuterSize();
    printwindow::centreOnScreen(this);
    if (isBatch())
        reloadBatch();
    else
        refreshView();
}

void ThermalPrintWindow::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    if (isVisible())
        fitOuterSize();
}

void ThermalPrintWindow::keyPressEvent(QKeyEvent* event)
{
    // The window is left through 关闭窗口 or the close box only, not by Esc.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kelvaro
