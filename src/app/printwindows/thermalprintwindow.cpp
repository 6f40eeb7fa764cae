#include "thermalprintwindow.h"
#include "thermalpageview.h"

#include "app/captionframe.h"
#include "books/mainbooks.h"
#include "printing/windowpages.h"
#include "templates/thermallabel.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kelvaro {

ThermalPrintWindow::ThermalPrintWindow(TemplateWindow kind, MainBooks& books, MessageService& messages, QWidget* parent)
    : PrintWindow(kind, thermalWindowName(kind), books, messages, parent)
{
    // Everything the window shows lies on its client area, under the title bar: the toolbar,
    // and below it the label at full scale, scrolling.
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* scroll = new QScrollArea(client);
    scroll->setObjectName(QStringLiteral("ScrollBox1"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setBackgroundRole(QPalette::Window);
    m_view = new ThermalPageView(scroll);
    m_view->setObjectName(QStringLiteral("LabelPage"));
    scroll->setWidget(m_view);
    const Toolbar toolbar = buildToolbar(client, {.fontButton = nullptr,
                                                  .directPrintButton = "SpeedButton5",
                                                  .previewButton = "SpeedButton1",
                                                  .closeButton = "SpeedButton2",
                                                  .printerSetupButton = "PrinterSetupButton",
                                                  .positionGroupLeft = 302,
                                                  .verticalShiftButton = "SpeedButton3",
                                                  .horizontalShiftButton = "SpeedButton4"});
    column->addWidget(toolbar.panel);
    column->addWidget(scroll, 1);
    // 751 x 622 is the whole window, a drawn title bar included.
    captionframe::install(this, client);
    setFixedSize(kOuterSize);
    // The label is laid out when the window is opened (prepare(), showEvent()), not while the
    // program starts with all windows hidden.
}

ThermalPrintWindow::~ThermalPrintWindow() = default;

void ThermalPrintWindow::prepare(const QString& caption)
{
    prepareWindow(caption);
}

void ThermalPrintWindow::openModal(const QString& caption)
{
    prepare(caption);
    exec();
}

QSize ThermalPrintWindow::outerSize(const QSize&) const
{
    return kOuterSize;
}

PrintSource ThermalPrintWindow::pages() const
{
    // Every label carries the sender that is current when the job starts.
    return labelPages(thermalLabel(), books().senders().currentValues(), recipients().rows(), m_state);
}

LabelLayout ThermalPrintWindow::screenLabel() const
{
    LabelState shown = m_state;
    shown.columnNames = !m_rendered;
    return shownLabel(thermalLabel(), books().senders().currentValues(), recipients().rows(), shown);
}

PrintWindow::Job ThermalPrintWindow::job() const
{
    // What is current now, made into labels on the job's thread.
    const ThermalLabel* label = &thermalLabel();
    const RowValues sender = books().senders().currentValues();
    const RecipientRows rows = recipients().rows();
    const LabelState state = m_state;
    return {ThermalLabel::paperSizeMm(),
            {rows.pageCount(), [label, sender, rows, state] { return labelPages(*label, sender, rows, state); }},
            Output::Labels};
}

void ThermalPrintWindow::startJob()
{
    m_state.date = LabelState::dateStamp(m_today());
    m_rendered = true;
    refreshView();
}

void ThermalPrintWindow::setShift(QPoint shift)
{
    m_state.shift = shift;
}

void ThermalPrintWindow::refreshView()
{
    m_view->showLabel(screenLabel());
}

} // namespace kelvaro
