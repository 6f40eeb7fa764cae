#include "mainwindow.h"
#include "appinfo.h"
#include "apptexts.h"
#include "clickablelabel.h"
#include "datamaintenance.h"
#include "mainwindowframe.h"
#include "messageservice.h"
#include "pages/bookgrid.h"
#include "pages/importpage.h"
#include "pages/recipientpage.h"
#include "pages/senderpage.h"
#include "platform/platformservices.h"
#include "printwindows/templatemenus.h"
#include "printwindows/thermalmenus.h"

#include "books/mainbooks.h"
#include "books/statements.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>

namespace kelvaro {

MainWindow::MainWindow(MainBooks& books, MessageService& messages, PlatformServices& platform, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_books(books), m_messages(messages), m_platform(platform)
{
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(appinfo::title());
    setFixedSize(kClientWidth, kClientHeight);
    m_frame = std::make_unique<MainWindowFrame>(buildMainWindowFrame(this));

    m_senderPage = new SenderPage(books.senders(), messages, m_frame->button(QStringLiteral("SpeedButton8")),
                                  m_frame->pages[0]);
    m_recipientPage = new RecipientPage(books.recipients(), messages, m_frame->pages[1]);
    m_importPage = new ImportPage(books.imports(), messages, m_frame->pages[2]);
    m_importPage->setAfterImport([this] { reopenBooksAfterImport(); });
    m_frame->pageControl->setCurrentIndex(1);
    m_dataMaintenance = new DataMaintenance(books.recipients(), messages, this);

    buildMenus();
    connectToolbar();

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.x() + (available.width() - kClientWidth) / 2,
             available.y() + (available.height() - kClientHeight) / 2);
    }
}

MainWindow::~MainWindow()
{
    // The hot key calls back into this window: it must not outlive it (a start-up that
    // fails after the main window is built still shows its error box with F1 live).
    if (m_hotKeyRegistered)
        m_platform.releaseHelpHotKey();
}

void MainWindow::reopenBooksAfterImport()
{
    // The sender book lists only the senders whose name holds the chosen sender's, until
    // 寄件信息 or 切换 lists them all again.
    const QString chosen = m_senderPage->chosenSenderName();
    m_books.senders().reopen(statements::search(BookTable::Senders, QStringLiteral("姓名"), chosen));
    m_books.recipients().reopen(statements::selectAll(BookTable::Recipients));
    m_books.imports().reopen(statements::selectAll(BookTable::Imports));
}

QTabWidget* MainWindow::pageControl() const
{
    return m_frame->pageControl;
}

void MainWindow::buildMenus()
{
    m_dataMenu = new QMenu(this);
    m_dataMenu->setObjectName(QStringLiteral("PopupMenu3"));
    m_dataMenu->addAction(apptexts::backup())->setObjectName(QStringLiteral("N1"));
    m_dataMenu->addAction(apptexts::restore())->setObjectName(QStringLiteral("N2"));

    m_helpMenu = new QMenu(this);
    m_helpMenu->setObjectName(QStringLiteral("PopupMenu4"));
    QAction* help = m_helpMenu->addAction(apptexts::help());
    help->setObjectName(QStringLiteral("N3"));
    QAction* faq = m_helpMenu->addAction(apptexts::faq());
    faq->setObjectName(QStringLiteral("N5"));
    QAction* site = m_helpMenu->addAction(apptexts::website());
    site->setObjectName(QStringLiteral("N6"));
    connect(help, &QAction::triggered, this, &MainWindow::openHelp);
    connect(faq, &QAction::triggered, this, [this] { m_platform.openUrl(appinfo::faqPage()); });
    connect(site, &QAction::triggered, this, [this] { m_platform.openUrl(QStringLiteral("http://") + appinfo::website()); });
}

void MainWindow::connectToolbar()
{
    const MainWindowFrame& f = *m_frame;
    connect(f.button(QStringLiteral("SpeedButton1")), &QToolButton::clicked, this, [this] {
        m_messages.guarded(this, [this] { m_senderPage->showPage(); });
    });
    connect(f.button(QStringLiteral("SpeedButton2")), &QToolButton::clicked, this, [this] { m_recipientPage->showPage(); });
    connect(f.button(QStringLiteral("SpeedButton3")), &QToolButton::clicked, this, [this] { openTemplateMenu(false); });
    connect(f.button(QStringLiteral("SpeedButton4")), &QToolButton::clicked, this, [this] { openTemplateMenu(true); });
    connect(f.button(QStringLiteral("SpeedButton25")), &QToolButton::clicked, this, &MainWindow::openThermalMenu);
    connect(f.button(QStringLiteral("SpeedButton5")), &QToolButton::clicked, this, [this] {
        m_messages.guarded(this, [this] { m_importPage->showPage(); });
    });
    connect(f.button(QStringLiteral("SpeedButton6")), &QToolButton::clicked, this, [this] {
        // Only brought to the front: the edits and search fields keep their text.
        m_frame->pageControl->setCurrentIndex(1);
        m_dataMaintenance->exportRecipients();
    });
    connect(m_dataMenu->findChild<QAction*>(QStringLiteral("N1")), &QAction::triggered, m_dataMaintenance,
            &DataMaintenance::backup);
    connect(m_dataMenu->findChild<QAction*>(QStringLiteral("N2")), &QAction::triggered, m_dataMaintenance,
            &DataMaintenance::restore);
    // A restore replaced data.mdb: the program ends, as 退出软件 ends it.
    connect(m_dataMaintenance, &DataMaintenance::restored, this, &QWidget::close);
    connect(f.button(QStringLiteral("SpeedButton7")), &QToolButton::clicked, this,
            [this] { popupBelow(m_frame->button(QStringLiteral("SpeedButton7")), m_dataMenu); });
    connect(f.button(QStringLiteral("SpeedButton8")), &QToolButton::clicked, this, [this] {
        m_messages.guarded(this, [this] { m_senderPage->toggleDate(); });
    });
    connect(f.button(QStringLiteral("SpeedButton9")), &QToolButton::clicked, this,
            [this] { popupBelow(m_frame->button(QStringLiteral("SpeedButton9")), m_helpMenu); });
    connect(f.button(QStringLiteral("SpeedButton10")), &QToolButton::clicked, this, &QWidget::close);

    connect(f.minimise, &ClickableLabel::clicked, this, &QWidget::showMinimized);
    connect(f.close, &ClickableLabel::clicked, this, [this] {
        m_platform.releaseHelpHotKey();
        m_hotKeyRegistered = false;
        close();
    });

    // Switching pages from one page to the other.
    connect(m_senderPage, &SenderPage::switchRequested, this, [this] { m_recipientPage->showPage(); });
    connect(m_recipientPage, &RecipientPage::switchRequested, this, [this] {
        m_messages.guarded(this, [this] { m_senderPage->showPage(); });
    });
    connect(m_senderPage, &SenderPage::pageRequested, this, [this] { m_frame->pageControl->setCurrentIndex(0); });
    connect(m_recipientPage, &RecipientPage::pageRequested, this, [this] { m_frame->pageControl->setCurrentIndex(1); });
    connect(m_importPage, &ImportPage::pageRequested, this, [this] { m_frame->pageControl->setCurrentIndex(2); });
}

QPoint MainWindow::popupPosition(const QToolButton* button) const
{
    return frameGeometry().topLeft() + QPoint(button->x(), kPopupTop);
}

void MainWindow::popupBelow(QToolButton* button, QMenu* menu)
{
    // A print menu is missing while its windows could not be made (an error was shown).
    if (!menu)
        return;
    menu->popup(popupPosition(button));
}

void MainWindow::setTemplateWindows(TemplatePrintWindow* singleRecipient, TemplatePrintWindow* batchRecipient,
                                    TemplatePrintWindow* singleImport, TemplatePrintWindow* batchImport)
{
    TemplatePrintWindow* windows[4] = {singleRecipient, batchRecipient, singleImport, batchImport};
    for (int i = 0; i < 4; ++i)
        m_templateMenus[i] = buildTemplateMenu(static_cast<TemplateMenu>(i), windows[i], this);
}

QWidget* MainWindow::startupGrid() const
{
    return m_recipientPage->grid()->viewport();
}

void MainWindow::openTemplateMenu(bool batch)
{
    if (m_makePrintWindows)
        m_makePrintWindows();
    QToolButton* button = m_frame->button(batch ? QStringLiteral("SpeedButton4") : QStringLiteral("SpeedButton3"));
    QTabWidget* pages = m_frame->pageControl;
    // From the sender page a print always goes over the recipient book, which comes to the front.
    if (pages->currentIndex() == 0 || pages->currentIndex() == 1) {
        pages->setCurrentIndex(1);
        popupBelow(button, m_templateMenus[static_cast<int>(batch ? TemplateMenu::BatchRecipient : TemplateMenu::SingleRecipient)]);
    } else if (pages->currentIndex() == 2) {
        popupBelow(button, m_templateMenus[static_cast<int>(batch ? TemplateMenu::BatchImport : TemplateMenu::SingleImport)]);
    }
}

void MainWindow::setThermalWindows(ThermalPrintWindow* singleRecipient, ThermalPrintWindow* batchRecipient,
                                   ThermalPrintWindow* singleImport, ThermalPrintWindow* batchImport)
{
    m_thermalMenus[0] = buildThermalMenu(false, singleRecipient, batchRecipient, this);
    m_thermalMenus[1] = buildThermalMenu(true, singleImport, batchImport, this);
}

void MainWindow::openThermalMenu()
{
    if (m_makePrintWindows)
        m_makePrintWindows();
    QToolButton* button = m_frame->button(QStringLiteral("SpeedButton25"));
    QTabWidget* pages = m_frame->pageControl;
    // As the template menus: from the sender page the labels go over the recipient book.
    if (pages->currentIndex() == 0)
        pages->setCurrentIndex(1);
    if (pages->currentIndex() == 1)
        popupBelow(button, m_thermalMenus[0]);
    else if (pages->currentIndex() == 2)
        popupBelow(button, m_thermalMenus[1]);
}

void MainWindow::completeStartup()
{
    m_platform.writeDesktopShortcut(QCoreApplication::applicationFilePath());
    m_hotKeyRegistered = m_platform.registerHelpHotKey(this, [this] { openHelp(); });
    m_messages.guarded(this, [this] { m_senderPage->startupDateStep(); });
}

void MainWindow::openHelp()
{
    // The help file is found through the working directory, beside data.mdb.
    const QDir here = QDir::current();
    m_platform.openHelp(here.filePath(appinfo::helpFileName()), here.filePath(QStringLiteral("help/index.html")));
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        emptyEditsOnFirstShow();
    }
}

void MainWindow::emptyEditsOnFirstShow()
{
    m_senderPage->clearEdits();
    m_recipientPage->clearEditsAndSearch();
    m_importPage->clearEdits();
}

} // namespace kelvaro
