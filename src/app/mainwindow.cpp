/*
 * Builds the borderless main window around a frame from buildMainWindowFrame. It places the three
 * book pages on the frame's tab pages, makes the data and help menus, and wires every toolbar
 * button and page signal to page switches, menus or platform services. Several page actions run
 * under MessageService::guarded, so a DatabaseError ends in an error box instead of escaping the
 * slot. Print menus exist only after setTemplateWindows and setThermalWindows; until then the
 * print buttons call the optional window maker, and popupBelow skips a missing menu.
 * completeStartup is called after construction and registers the F1 hot key that the destructor
 * releases.
 */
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
    // The frame must exist before the pages, because each page is placed on one of m_frame->pages
    // and the sender page also takes the frame's date button.
    m_frame = std::make_unique<MainWindowFrame>(buildMainWindowFrame(this));

    // pages[0], [1] and [2] are the sender, recipient and import tab pages, made in that order by
    // buildMainWindowFrame.
    m_senderPage = new SenderPage(books.senders(), messages, m_frame->dateButton,
                                  m_frame->pages[0]);
    m_recipientPage = new RecipientPage(books.recipients(), messages, m_frame->pages[1]);
    m_importPage = new ImportPage(books.imports(), messages, m_frame->pages[2]);
    m_importPage->setAfterImport([this] { reopenBooksAfterImport(); });
    // The recipient page is in front at start, which is why startupGrid returns the recipient
    // grid.
    m_frame->pageControl->setCurrentIndex(1);
    // Made before buildMenus, which connects the backup and restore actions to this object.
    m_dataMaintenance = new DataMaintenance(books.recipients(), messages, this);

    buildMenus();
    connectToolbar();

    // Centres the fixed-size window on the primary screen's available area. For a 1920 x 1040 area
    // at the origin this gives (464, 177), using integer division. With no primary screen the
    // window keeps the position Qt gives it.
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
    // The sender book is reopened with a search statement on 姓名 for the chosen name; recipients
    // and imports are reopened with select-all statements.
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
    // Both menus are children of the window, so they go with it. They are opened through
    // popupBelow and are not attached to their buttons.
    m_dataMenu = new QMenu(this);
    m_dataMenu->setObjectName(QStringLiteral("PopupMenu3"));
    QAction* backupAction = m_dataMenu->addAction(apptexts::backup());
    backupAction->setObjectName(QStringLiteral("N1"));
    QAction* restoreAction = m_dataMenu->addAction(apptexts::restore());
    restoreAction->setObjectName(QStringLiteral("N2"));
    connect(backupAction, &QAction::triggered, m_dataMaintenance, &DataMaintenance::backup);
    connect(restoreAction, &QAction::triggered, m_dataMaintenance, &DataMaintenance::restore);

    m_helpMenu = new QMenu(this);
    m_helpMenu->setObjectName(QStringLiteral("PopupMenu4"));
    QAction* helpAction = m_helpMenu->addAction(apptexts::help());
    helpAction->setObjectName(QStringLiteral("N3"));
    QAction* faqAction = m_helpMenu->addAction(apptexts::faq());
    faqAction->setObjectName(QStringLiteral("N5"));
    QAction* websiteAction = m_helpMenu->addAction(apptexts::website());
    websiteAction->setObjectName(QStringLiteral("N6"));
    connect(helpAction, &QAction::triggered, this, &MainWindow::openHelp);
    connect(faqAction, &QAction::triggered, this, [this] { m_platform.openUrl(appinfo::faqPage()); });
    connect(websiteAction, &QAction::triggered, this,
            [this] { m_platform.openUrl(QStringLiteral("http://") + appinfo::website()); });
}

void MainWindow::connectToolbar()
{
    const MainWindowFrame& frame = *m_frame;
    // The sender and import pages' showPage and the date toggle run under guarded, so a
    // DatabaseError they throw ends in the error box. The recipient page's showPage is called
    // unguarded.
    connect(frame.senderBookButton, &QToolButton::clicked, this, [this] {
        m_messages.guarded(this, [this] { m_senderPage->showPage(); });
    });
    connect(frame.recipientBookButton, &QToolButton::clicked, this, [this] { m_recipientPage->showPage(); });
    connect(frame.singlePrintButton, &QToolButton::clicked, this, [this] { openTemplateMenu(false); });
    connect(frame.batchPrintButton, &QToolButton::clicked, this, [this] { openTemplateMenu(true); });
    connect(frame.thermalPrintButton, &QToolButton::clicked, this, &MainWindow::openThermalMenu);
    connect(frame.importBookButton, &QToolButton::clicked, this, [this] {
        m_messages.guarded(this, [this] { m_importPage->showPage(); });
    });
    connect(frame.exportButton, &QToolButton::clicked, this, [this] {
        // Only brought to the front: the edits and search fields keep their text.
        m_frame->pageControl->setCurrentIndex(1);
        m_dataMaintenance->exportRecipients();
    });
    // A restore replaced data.mdb: the program ends, as 退出软件 ends it.
    connect(m_dataMaintenance, &DataMaintenance::restored, this, &QWidget::close);
    connect(frame.dataMenuButton, &QToolButton::clicked, this,
            [this] { popupBelow(m_frame->dataMenuButton, m_dataMenu); });
    connect(frame.dateButton, &QToolButton::clicked, this, [this] {
        m_messages.guarded(this, [this] { m_senderPage->toggleDate(); });
    });
    connect(frame.helpMenuButton, &QToolButton::clicked, this,
            [this] { popupBelow(m_frame->helpMenuButton, m_helpMenu); });
    // The exit button only closes the window; the hot key is left to the destructor, which
    // releases it if it is still registered.
    connect(frame.exitButton, &QToolButton::clicked, this, &QWidget::close);

    connect(frame.minimiseImage, &ClickableLabel::clicked, this, &QWidget::showMinimized);
    // Releases the hot key at once and clears the flag, so the destructor does not release it a
    // second time.
    connect(frame.closeImage, &ClickableLabel::clicked, this, [this] {
        m_platform.releaseHelpHotKey();
        m_hotKeyRegistered = false;
        close();
    });

    // Switching pages from one page to the other.
    connect(m_senderPage, &SenderPage::switchRequested, this, [this] { m_recipientPage->showPage(); });
    connect(m_recipientPage, &RecipientPage::switchRequested, this, [this] {
        m_messages.guarded(this, [this] { m_senderPage->showPage(); });
    });
    // Each page's pageRequested brings its own tab to the front: 0 sender, 1 recipient, 2 import.
    connect(m_senderPage, &SenderPage::pageRequested, this, [this] { m_frame->pageControl->setCurrentIndex(0); });
    connect(m_recipientPage, &RecipientPage::pageRequested, this, [this] { m_frame->pageControl->setCurrentIndex(1); });
    connect(m_importPage, &ImportPage::pageRequested, this, [this] { m_frame->pageControl->setCurrentIndex(2); });
}

QPoint MainWindow::popupPosition(const QToolButton* button) const
{
    // The window's outer top-left on screen, plus the button's x and kPopupTop. The toolbar panel
    // starts at the window's x 0, so a button's x within the panel is also its x within the
    // window. For example, a window at (464, 177) and a button at x 154 give (618, 322).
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
    // Pairs TemplateMenu value i with window i and stores the menu at index i, the same index
    // openTemplateMenu derives from the enum.
    TemplatePrintWindow* windows[4] = {singleRecipient, batchRecipient, singleImport, batchImport};
    for (int i = 0; i < 4; ++i)
        m_templateMenus[i] = buildTemplateMenu(static_cast<TemplateMenu>(i), windows[i], this);
}

QWidget* MainWindow::startupGrid() const
{
    // The viewport is the widget a QTableView paints its rows on, so a paint there means rows were
    // drawn.
    return m_recipientPage->grid()->viewport();
}

void MainWindow::openTemplateMenu(bool batch)
{
    // The maker, when set, is called on every click, before the menus are read.
    if (m_makePrintWindows)
        m_makePrintWindows();
    QToolButton* button = batch ? m_frame->batchPrintButton : m_frame->singlePrintButton;
    QTabWidget* pages = m_frame->pageControl;
    // From the sender page a print always goes over the recipient book, which comes to the front.
    if (pages->currentIndex() == 0 || pages->currentIndex() == 1) {
        pages->setCurrentIndex(1);
        popupBelow(button, m_templateMenus[static_cast<int>(batch ? TemplateMenu::BatchRecipient : TemplateMenu::SingleRecipient)]);
    } else if (pages->currentIndex() == 2) {
        // On the import page the import menus are used; with any other index nothing opens.
        popupBelow(button, m_templateMenus[static_cast<int>(batch ? TemplateMenu::BatchImport : TemplateMenu::SingleImport)]);
    }
}

void MainWindow::setThermalWindows(ThermalPrintWindow* singleRecipient, ThermalPrintWindow* batchRecipient,
                                   ThermalPrintWindow* singleImport, ThermalPrintWindow* batchImport)
{
    m_recipientThermalMenu = buildThermalMenu(false, singleRecipient, batchRecipient, this);
    m_importThermalMenu = buildThermalMenu(true, singleImport, batchImport, this);
}

void MainWindow::openThermalMenu()
{
    if (m_makePrintWindows)
        m_makePrintWindows();
    QToolButton* button = m_frame->thermalPrintButton;
    QTabWidget* pages = m_frame->pageControl;
    // As the template menus: from the sender page the labels go over the recipient book.
    if (pages->currentIndex() == 0)
        pages->setCurrentIndex(1);
    // Reads the index again after the switch above, so a click from the sender page opens the
    // recipient menu.
    if (pages->currentIndex() == 1)
        popupBelow(button, m_recipientThermalMenu);
    else if (pages->currentIndex() == 2)
        popupBelow(button, m_importThermalMenu);
}

void MainWindow::completeStartup()
{
    // The shortcut is given the program's own executable path.
    m_platform.writeDesktopShortcut(QCoreApplication::applicationFilePath());
    // The flag records whether registration succeeded, so the destructor and the close image
    // release only a key the window holds.
    m_hotKeyRegistered = m_platform.registerHelpHotKey(this, [this] { openHelp(); });
    // The sender's start-up date step runs last and under guarded, so a DatabaseError shows an
    // error box without undoing the shortcut or the hot key.
    m_messages.guarded(this, [this] { m_senderPage->startupDateStep(); });
}

void MainWindow::openHelp()
{
    // The help file is found through the working directory, beside data.mdb.
    const QDir here = QDir::current();
    // Both candidates, the help file named by appinfo and help/index.html, are resolved against
    // the current directory and passed to the platform.
    m_platform.openHelp(here.filePath(appinfo::helpFileName()), here.filePath(QStringLiteral("help/index.html")));
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // m_shown limits the emptying to the first show event; later show events leave the edits' text
    // as it is.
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
