#include "printwindow.h"
#include "previewwindow.h"
#include "labelprinterdialog.h"
#include "labelprinterjob.h"
#include "printjob.h"
#include "printtexts.h"

#include "app/captionframe.h"
#include "app/messageservice.h"
#include "books/bookquery.h"
#include "printing/fontmap.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>

namespace kelvaro {

namespace {

// The toolbar's buttons stand side by side from here, one button's width apart.
constexpr int kFirstButtonLeft = 8;
constexpr int kButtonStep = 73;

} // namespace

PrintWindow::PrintWindow(TemplateWindow kind, const QString& name, MainBooks& books, MessageService& messages,
                         QWidget* parent)
    : QDialog(parent, captionframe::closeBoxOnly(Qt::Dialog) | Qt::MSWindowsFixedSizeDialogHint),
      m_kind(kind), m_books(books), m_messages(messages),
      m_recipients(books, recipientBookOf(kind), isBatchWindow(kind), name)
{
    setObjectName(name);
    setFont(windowFont());
}

PrintWindow::~PrintWindow() = default;

QFont PrintWindow::windowFont()
{
    QFont font(fonts::msSansSerif());
    font.setPointSize(8);
    return font;
}

PrintWindow::Toolbar PrintWindow::buildToolbar(QWidget* parent, const ToolbarNames& names)
{
    Toolbar toolbar;
    toolbar.panel = new QFrame(parent);
    toolbar.panel->setObjectName(QStringLiteral("Panel1"));
    toolbar.panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    toolbar.panel->setLineWidth(2);
    toolbar.panel->setAutoFillBackground(true);
    toolbar.panel->setFixedHeight(kToolbarHeight);

    int left = kFirstButtonLeft;
    const auto nextButton = [&](const char* name, const QString& caption, artwork::Icon icon) {
        QToolButton* button = printwindow::toolButton(toolbar.panel, name, caption, icon, left);
        left += kButtonStep;
        return button;
    };
    if (names.fontButton)
        toolbar.fontButton = nextButton(names.fontButton, printtexts::setFont(), artwork::Icon::SetFont);
    QToolButton* directPrintButton =
        nextButton(names.directPrintButton, printtexts::printDirect(), artwork::Icon::DirectPrint);
    QToolButton* previewButton = nextButton(names.previewButton,
                                            isBatch() ? printtexts::batchPreview() : printtexts::singlePreview(),
                                            artwork::Icon::Preview);
    QToolButton* closeButton = nextButton(names.closeButton, printtexts::closeWindow(), artwork::Icon::CloseWindow);
    if (names.printerSetupButton) {
        QToolButton* setupButton =
            nextButton(names.printerSetupButton, printtexts::printerSetup(), artwork::Icon::ThermalPrint);
        connect(setupButton, &QToolButton::clicked, this, &PrintWindow::printerSetup);
    }

    const printwindow::PositionControls position =
        printwindow::buildPositionGroup(toolbar.panel, QRect(names.positionGroupLeft, 16, 435, 57),
                                        names.verticalShiftButton, names.horizontalShiftButton);
    m_verticalEdit = position.verticalEdit;
    m_horizontalEdit = position.horizontalEdit;

    connect(directPrintButton, &QToolButton::clicked, this, &PrintWindow::printDirect);
    connect(previewButton, &QToolButton::clicked, this, &PrintWindow::preview);
    connect(closeButton, &QToolButton::clicked, this, &QDialog::close);
    connect(position.verticalButton, &QToolButton::clicked, this, &PrintWindow::shiftVertical);
    connect(position.horizontalButton, &QToolButton::clicked, this, &PrintWindow::shiftHorizontal);
    return toolbar;
}

void PrintWindow::prepareWindow(const QString& caption)
{
    setWindowTitle(caption);
    fitOuterSize();
    centreOnScreen();
    refreshView();
}

void PrintWindow::fitOuterSize()
{
    const QSize frame = captionframe::systemFrame(this);
    const QSize outer = outerSize(frame);
    if (outer.isEmpty())
        return;
    m_fittedFrame = frame;
    setFixedSize(outer - frame);
}

void PrintWindow::centreOnScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // move() places the frame; the frame is only known once the window has been shown.
    const QRect available = screen->availableGeometry();
    const QRect frame = frameGeometry();
    move(available.x() + (available.width() - frame.width()) / 2,
         available.y() + (available.height() - frame.height()) / 2);
}

void PrintWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitOuterSize();
    centreOnScreen();
    if (isBatch())
        reloadBatch();
    else
        refreshView();
}

void PrintWindow::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // On the first showing the window manager frames the window only after it is mapped:
    // once its frame is known, fit the size and centre again. A move by the user leaves the
    // frame as it was and the window where the user put it.
    if (isVisible() && captionframe::systemFrame(this) != m_fittedFrame) {
        fitOuterSize();
        centreOnScreen();
    }
}

void PrintWindow::keyPressEvent(QKeyEvent* event)
{
    // The window is left through 关闭窗口 or the close box only, not by Esc.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PrintWindow::reloadBatch()
{
    if (!isBatch())
        return;
    m_recipients.reload(m_messages, this);
    refreshView();
}

void PrintWindow::shift(const QLineEdit* edit, bool vertical)
{
    if (!m_shift.press(edit->text(), vertical, m_messages, this))
        return;
    setShift(m_shift.shift());
    refreshView();
}

void PrintWindow::shiftVertical()
{
    shift(m_verticalEdit, true);
}

void PrintWindow::shiftHorizontal()
{
    shift(m_horizontalEdit, false);
}

void PrintWindow::printDirect()
{
    startJob();
    const Job thisJob = job();
    // Nothing printed (no printer, refused, cancelled, or a job of the program already
    // running): nothing else changes either.
    bool printed = false;
    if (thisJob.output == Output::Waybills) {
        printed = printToDefaultPrinter(this, m_messages, windowTitle(), thisJob.paperMm, thisJob.pages);
    } else if (const LabelPrinterChoice printer = savedLabelPrinterChoice(); printer.usesPrinterLanguage()) {
        printed = printLabelsToLabelPrinter(this, m_messages, windowTitle(), printer, thisJob.pages);
    } else {
        printed = printLabelsToDefaultPrinter(this, m_messages, windowTitle(), thisJob.paperMm, thisJob.pages);
    }
    if (!printed)
        return;
    // A batch run walks the book: afterwards the window shows its last recipient until the
    // book is read again.
    m_recipients.standOnLastRow();
    // Rows the batch could not read went out with empty recipient fields: said, not hidden.
    if (const BookQuery* book = m_recipients.batchQuery(); book && !book->readError().isEmpty())
        m_messages.error(this, book->readError());
    refreshView();
}

void PrintWindow::printerSetup()
{
    LabelPrinterDialog dialog(savedLabelPrinterChoice(), this);
    dialog.exec();
}

void PrintWindow::preview()
{
    startJob();
    const Job thisJob = job();
    PreviewWindow previewWindow(m_messages, windowTitle(), thisJob.paperMm, thisJob.pages, this);
    // Like a print, the preview's run ends on the book's last row.
    m_recipients.standOnLastRow();
    previewWindow.exec();
    // The preview walked the book; closing it makes the window active again, which re-reads
    // the book. Done here rather than on the window system's activation: message boxes and
    // dialogs hand the activation back too, and must not re-read (a failing re-read would
    // otherwise report itself without end).
    m_recipients.reload(m_messages, this);
    refreshView();
}

} // namespace kelvaro
