#include "templateprintwindow.h"
#include "previewwindow.h"
#include "printjob.h"
#include "printtexts.h"
#include "templatepageview.h"

#include "app/artwork.h"
#include "app/messageservice.h"
#include "app/pagecontrol.h"
#include "app/pages/pagewidgets.h"
#include "books/bookquery.h"
#include "books/database.h"
#include "books/mainbooks.h"
#include "books/statements.h"
#include "printing/windowpages.h"
#include "printing/fontmap.h"
#include "printing/pagelayout.h"
#include "printing/positionamount.h"
#include "templates/catalogue.h"

#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace kelvaro {

namespace {

QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption, artwork::Icon icon, int left)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setFont(pagewidgets::songFont(14));
    b->setIcon(QIcon(artwork::drawnIcon(icon, 48)));
    b->setIconSize(QSize(48, 48));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setGeometry(left, 2, 73, 73);
    return b;
}

} // namespace

TemplatePrintWindow::TemplatePrintWindow(TemplateWindow kind, MainBooks& books, MessageService& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_kind(kind), m_books(books), m_messages(messages)
{
    setObjectName(windowName(kind));
    QFont windowFont(fonts::msSansSerif());
    windowFont.setPointSize(8);
    setFont(windowFont);
    m_lastFont = {windowFont, QColor(Qt::black)};
    setFixedSize(kind == TemplateWindow::ImportSingle ? 878 : 877, 612);

    m_pages = new PageControl(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->setGeometry(0, 55, 877, 600);
    m_pages->setStyleSheet(QStringLiteral("QTabWidget::pane { border: none; } QTabBar::tab { height: %1px; }")
                               .arg(kPageTop - 55));
    m_pages->tabBar()->setFocusPolicy(Qt::NoFocus);
    for (int number = 1; number <= kPageCount; ++number) {
        auto* sheet = new QWidget(m_pages);
        sheet->setObjectName(QStringLiteral("TabSheet%1").arg(number));
        m_pages->addTab(sheet, QString::number(number));
    }
    m_view = new TemplatePageView(m_pages->widget(0));
    m_view->setObjectName(QStringLiteral("TemplatePage"));
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        m_view->setParent(m_pages->widget(index));
        m_view->move(0, 0);
        m_view->show();
        refreshView();
    });
    buildToolbar();

    if (isBatch()) {
        // Its own connection and query: a batch prints the whole book, whatever the main window lists.
        m_batchConnection = std::make_unique<DatabaseConnection>(books.connection().filePath(), windowName(kind));
        const BookTable table = recipientBookOf(kind);
        m_batchQuery = std::make_unique<BookQuery>(*m_batchConnection, table);
        m_batchQuery->reopen(statements::selectAll(table));
    }
    refreshView();
}

TemplatePrintWindow::~TemplatePrintWindow() = default;

void TemplatePrintWindow::buildToolbar()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    panel->setAutoFillBackground(true);
    panel->setGeometry(0, 0, 881, 79);

    QToolButton* fontButton = toolButton(panel, "SpeedButton1", printtexts::setFont(), artwork::Icon::SetFont, 8);
    QToolButton* printButton = toolButton(panel, "SpeedButton2", printtexts::printDirect(), artwork::Icon::DirectPrint, 81);
    QToolButton* previewButton = toolButton(panel, "SpeedButton3", isBatch() ? printtexts::batchPreview() : printtexts::singlePreview(),
                                            artwork::Icon::Preview, 154);
    QToolButton* closeButton = toolButton(panel, "SpeedButton4", printtexts::closeWindow(), artwork::Icon::CloseWindow, 227);

    auto* group = new QGroupBox(printtexts::adjustPosition(), panel);
    group->setObjectName(QStringLiteral("GroupBox1"));
    group->setFont(pagewidgets::songFont(15));
    group->setGeometry(432, 16, 435, 57);
    const auto label = [group](const char* name, const QString& text, int left) {
        auto* l = new QLabel(text, group);
        l->setObjectName(QString::fromLatin1(name));
        l->adjustSize();
        l->move(left, 28);
    };
    const auto edit = [group](const char* name, int left) {
        auto* e = new QLineEdit(group);
        e->setObjectName(QString::fromLatin1(name));
        e->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #7f9db9; }"));
        e->setGeometry(left, 24, 41, 21);
        return e;
    };
    const auto confirm = [group](const char* name, int left) {
        auto* b = new QToolButton(group);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(printtexts::confirm());
        b->setAutoRaise(false);
        b->setGeometry(left, 24, 57, 21);
        return b;
    };
    label("Label1", printtexts::moveVertically(), 22);
    m_verticalEdit = edit("Edit1", 89);
    QToolButton* verticalButton = confirm("SpeedButton5", 144);
    label("Label2", printtexts::moveHorizontally(), 229);
    m_horizontalEdit = edit("Edit2", 296);
    QToolButton* horizontalButton = confirm("SpeedButton6", 352);

    // The toolbar lies over the page control's tab strip: templates are chosen from the menus only.
    panel->raise();

    connect(fontButton, &QToolButton::clicked, this, &TemplatePrintWindow::chooseFont);
    connect(printButton, &QToolButton::clicked, this, &TemplatePrintWindow::printDirect);
    connect(previewButton, &QToolButton::clicked, this, &TemplatePrintWindow::preview);
    connect(closeButton, &QToolButton::clicked, this, &QDialog::close);
    connect(verticalButton, &QToolButton::clicked, this, &TemplatePrintWindow::shiftVertical);
    connect(horizontalButton, &QToolButton::clicked, this, &TemplatePrintWindow::shiftHorizontal);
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
    centreOnScreen();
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

void TemplatePrintWindow::centreOnScreen()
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

void TemplatePrintWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    applyOuterHeight();
    centreOnScreen();
    reloadBatch();
}

void TemplatePrintWindow::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // On the first showing the window manager frames the window only after it is mapped:
    // once its title bar is known, fit the height and centre again. A move by the user
    // leaves the frame as it was and the window where the user put it.
    if (isVisible() && frameHeight() != m_appliedFrameHeight) {
        applyOuterHeight();
        centreOnScreen();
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
    if (!m_batchQuery)
        return;
    m_messages.guarded(this, [this] { m_batchQuery->reopen(statements::selectAll(m_batchQuery->table())); });
    refreshView();
}

RecipientRows TemplatePrintWindow::recipientRows() const
{
    // A batch walks its own query; a single window the main window's current row.
    return RecipientRows(isBatch() ? *m_batchQuery : m_books.query(recipientBookOf(m_kind)), isBatch());
}

PageSource TemplatePrintWindow::pages() const
{
    // Every page carries the sender that is current when the job starts.
    return waybillPages(currentWaybill(), m_books.senders().currentValues(), recipientRows(), m_state);
}

PageLayout TemplatePrintWindow::screenPage() const
{
    return shownWaybill(currentWaybill(), m_books.senders().currentValues(), recipientRows(), m_state);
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
}

void TemplatePrintWindow::shift(QLineEdit* edit, bool vertical)
{
    const QString text = edit->text();
    if (text.isEmpty())
        return;
    const std::optional<int> amount = parsePositionAmount(text);
    if (!amount) {
        m_messages.error(this, invalidIntegerMessage(text));
        return;
    }
    // Presses add up exactly, in 64 bits.
    (vertical ? m_shiftY : m_shiftX) += *amount;
    m_state.shift = layoutShift(m_shiftX, m_shiftY);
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
    const bool printed = printToDefaultPrinter(this, m_messages, windowTitle(), currentWaybill().paperSizeMm(), pages());
    // Nothing printed (or a job already running) (no printer, refused, cancelled): nothing else changes either.
    if (printed)
        standOnLastRow();
}

void TemplatePrintWindow::standOnLastRow()
{
    // A batch run walks the book: afterwards the window shows its last recipient until the
    // book is read again.
    if (isBatch() && m_batchQuery->rowCount() > 0) {
        m_batchQuery->setCurrentRow(m_batchQuery->rowCount() - 1);
        refreshView();
    }
}

void TemplatePrintWindow::preview()
{
    PreviewWindow preview(m_messages, windowTitle(), currentWaybill().paperSizeMm(), pages(), this);
    // Like a print, the preview's run ends on the book's last row.
    standOnLastRow();
    preview.exec();
    // The preview walked the book; closing it makes this window active again, which
    // re-reads the book. Done here rather than on the window system's activation: message
    // boxes and the font dialog hand the activation back too, and must not re-read (a
    // failing re-read would otherwise report itself without end).
    reloadBatch();
}

} // namespace kelvaro
