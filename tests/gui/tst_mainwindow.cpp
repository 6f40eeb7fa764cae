// The main window's frame, start-up order, popups, the first showing, and the Linux desktop services.
#include "fakeplatform.h"
#include "support/guihelpers.h"
#include "support/scriptedmessageservice.h"
#include "support/testdatabase.h"

#include "app/artwork.h"
#include "app/clickablelabel.h"
#include "app/mainwindow.h"
#include "app/platform/linuxplatform.h"
#include "app/startup.h"
#include "books/database.h"
#include "books/mainbooks.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QSignalSpy>
#include <QtTest>

#include <sys/stat.h>

using namespace kelvaro;

namespace {

// Returns the file's whole contents, or an empty array when it cannot be opened, so comparing
// against a missing file compares against empty bytes.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each slot gets a fresh database, cleared message service, reset fake platform and a new Startup
// from init, and cleanup tears them down again.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void windowsCreatedInOrder();
    void printWindowsOnceTheMainWindowIsUp();
    void frameGeometry_data();
    void frameGeometry();
    void toolbarButtons();
    void statusPanels();
    void recipientPageInFrontAndTabsCovered();
    void popupsOpenBelowTheirButton();
    void helpMenuEntries();
    void firstShowingEmptiesTheEdits();
    void closeImageReleasesHotKeyAndCloses();
    void bannerDragNeedsTheLeftButton_data();
    void bannerDragNeedsTheLeftButton();
    void minimiseImageMinimises();
    void startWithoutHotKey();
    void startupFailureIsReported();
    void pipeNamedLikeTheDatabaseIsNotWaitedOn();
    void lateStartupFailureGivesBackTheHotKey();
    void desktopShortcutIsWritten();
    void desktopFolderIsMadeWhereUserDirsSay();
    void windowIconIsTheLauncherPicture();

private:
    std::unique_ptr<test::TestDatabase> m_db;
    test::ScriptedMessageService m_messages;
    test::FakePlatform m_platform;
    // Owns the start-up and the windows it made; m_window points into it and is valid only until
    // cleanup resets it.
    std::unique_ptr<Startup> m_startup;
    MainWindow* m_window = nullptr;
};

// The database is made first because Startup opens it; the Startup comes last so it sees an empty
// message list and a platform with no recorded shortcuts or hot key.
void TestMainWindow::init()
{
    m_db = std::make_unique<test::TestDatabase>();
    QVERIFY(m_db->isValid());
    // The single row in outr, with 姓名 老王, is the sender whose name windowsCreatedInOrder expects
    // in Edit28.
    m_db->insert(QStringLiteral("outr"), {{{"姓名", "老王"}}});
    m_messages.clear();
    m_platform = {};
    m_startup = std::make_unique<Startup>(m_messages, m_platform, m_db->path());
    m_window = &m_startup->mainWindow();
}

void TestMainWindow::cleanup()
{
    // The Startup and the windows it holds are destroyed before the database they were opened on.
    m_startup.reset();
    m_db.reset();
}

void TestMainWindow::windowsCreatedInOrder()
{
    QStringList names;
    for (QWidget* w : m_startup->windows())
        names << w->objectName();
    // The main form comes first, then the eight print windows in creation order.
    QCOMPARE(names, (QStringList{"TMainForm", "TDdForm", "TEddForm", "TPdForm", "TPedForm", "TRddForm", "TPrdForm",
                                 "TErdForm", "TPerdForm"}));
    // mid(1) skips the main form; every print window is made but none is shown.
    for (QWidget* w : m_startup->windows().mid(1))
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    // The start-up steps ran: shortcut written, hot key registered, the chosen sender's name in Edit28.
    QCOMPARE(m_platform.shortcuts.size(), 1);
    QVERIFY(m_window->helpHotKeyRegistered());
    QCOMPARE(m_window->findChild<QLineEdit*>(QStringLiteral("Edit28"))->text(), QStringLiteral("老王"));
    // The three books and the data links of their grids, by name.
    MainBooks& books = m_window->books();
    // Books, query names, grids and models share a suffix in this order: senders are 1, recipients
    // 2 and imports 3, so senders pair ADOQuery1 with DBGridEh1 and DataSource1.
    const QList<BookQuery*> queries{&books.senders(), &books.recipients(), &books.imports()};
    for (int i = 0; i < 3; ++i) {
        const QString n = QString::number(i + 1);
        QCOMPARE(queries[i]->objectName(), QStringLiteral("ADOQuery") + n);
        auto* grid = m_window->findChild<QTableView*>(QStringLiteral("DBGridEh") + n);
        QVERIFY(grid);
        QCOMPARE(grid->model()->objectName(), QStringLiteral("DataSource") + n);
    }
}

void TestMainWindow::printWindowsOnceTheMainWindowIsUp()
{
    const QStringList expected = {"TMainForm", "TDdForm", "TEddForm", "TPdForm", "TPedForm", "TRddForm", "TPrdForm",
                                  "TErdForm", "TPerdForm"};
    const auto names = [](const Startup& startup) {
        QStringList created;
        for (QWidget* w : startup.windows())
            created << w->objectName();
        return created;
    };
    // The fixture's Startup is dropped so that the two built below are the only ones using
    // m_platform and m_messages.
    m_startup.reset();
    // As the desktop program starts: the main window alone, the print windows in their order
    // right after its first paint.
    Startup shown(m_messages, m_platform, m_db->path(), Startup::PrintWindows::OnceShown);
    // Before the first show only the main form exists.
    QCOMPARE(names(shown), QStringList{"TMainForm"});
    shown.mainWindow().show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown.mainWindow()));
    // QTRY_COMPARE keeps the event loop running, because the print windows are created after the
    // first paint rather than inside show().
    QTRY_COMPARE(names(shown), expected);
    for (QWidget* w : shown.windows().mid(1))
        QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));

    // A print menu wanted before that paint makes them at once.
    Startup early(m_messages, m_platform, m_db->path(), Startup::PrintWindows::OnceShown);
    // SpeedButton3 is clicked on a window that was never shown, so no paint has happened yet.
    early.mainWindow().findChild<QToolButton*>(QStringLiteral("SpeedButton3"))->click();
    // Compared at once, without waiting: the click itself must create all the print windows.
    QCOMPARE(names(early), expected);
    auto* menu = early.mainWindow().findChild<QMenu*>(QStringLiteral("PopupMenu1"));
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    menu->close();
    // Neither start-up path shows a message box.
    QVERIFY(m_messages.shown().isEmpty());
}

void TestMainWindow::frameGeometry_data()
{
    // Each row gives a child's object name and its geometry in main-window coordinates.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("banner") << "Image1" << QRect(1, 1, 989, 66);
    QTest::newRow("minimise") << "Image2" << QRect(942, 5, 19, 19);
    QTest::newRow("close") << "Image3" << QRect(965, 5, 19, 19);
    // The page control starts one pixel left of the window and at y 123, inside the toolbar's band
    // from 68 to 147, so the toolbar covers its tab strip.
    QTest::newRow("page control") << "PageControl1" << QRect(-1, 123, 990, 550);
    QTest::newRow("toolbar") << "Panel2" << QRect(0, 68, 990, 80);
    QTest::newRow("status bar") << "StatusBar1" << QRect(1, 655, 986, 25);
}

void TestMainWindow::frameGeometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QWidget* w = m_window->findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(m_window->size(), QSize(992, 685));
    QVERIFY(m_window->windowFlags() & Qt::FramelessWindowHint);
    // Centred on the 1920 x 1080 test screen.
    QCOMPARE(m_window->geometry().center(), QRect(0, 0, 1920, 1080).center());
    if (name == QLatin1String("Image2"))
        QCOMPARE(w->toolTip(), QStringLiteral("最小化"));
    if (name == QLatin1String("Image3"))
        QCOMPARE(w->toolTip(), QStringLiteral("关闭"));
    // Image2 and Image3 act as buttons, so both show the pointing-hand cursor.
    if (name == QLatin1String("Image2") || name == QLatin1String("Image3"))
        QCOMPARE(w->cursor().shape(), Qt::PointingHandCursor);
}

void TestMainWindow::toolbarButtons()
{
    struct Expected {
        const char* name;
        int left;
        const char* caption;
    };
    // Lefts step by 73, the button width, so the buttons touch; from SpeedButton25 at 300 to
    // SpeedButton5 at 372 the step is 72.
    const Expected expected[] = {
        {"SpeedButton1", 8, "寄件信息"},   {"SpeedButton2", 81, "收件信息"},  {"SpeedButton3", 154, "单张打印"},
        {"SpeedButton4", 227, "批量打印"}, {"SpeedButton25", 300, "热敏打印"}, {"SpeedButton5", 372, "Excel导入"},
        {"SpeedButton6", 445, "数据导出"}, {"SpeedButton7", 518, "数据管理"},  {"SpeedButton8", 591, "显示日期"},
        {"SpeedButton9", 664, "帮助主题"}, {"SpeedButton10", 737, "退出软件"},
    };
    QWidget* toolbar = m_window->findChild<QWidget*>(QStringLiteral("Panel2"));
    for (const Expected& e : expected) {
        // Searched under Panel2 rather than the whole window, so each button must be inside the
        // toolbar.
        auto* b = toolbar->findChild<QToolButton*>(QString::fromLatin1(e.name));
        QVERIFY2(b, e.name);
        QCOMPARE(b->geometry(), QRect(e.left, 3, 73, 73));
        QCOMPARE(b->text(), QString::fromUtf8(e.caption));
        QCOMPARE(b->iconSize(), QSize(48, 48));
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QVERIFY(!b->icon().isNull());
        QCOMPARE(b->font().pixelSize(), 14);
    }
}

void TestMainWindow::statusPanels()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("StatusPanel1"))->text(),
             QStringLiteral("  以“好用、实用、易用”为设计理念！"));
    QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("StatusPanel2"))->text(), QStringLiteral(" 快捷键:帮助F1"));
    const QString site = m_window->findChild<QLabel*>(QStringLiteral("StatusPanel3"))->text();
    // Only the prefix is checked, not the rest of the address.
    QVERIFY2(site.startsWith(QStringLiteral(" 网站:www.")), qPrintable(site));
    // 600 plus 150 leaves 236 of the 986-pixel status bar for the last panel.
    QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("StatusPanel1"))->width(), 600);
    QCOMPARE(m_window->findChild<QLabel*>(QStringLiteral("StatusPanel2"))->width(), 150);
    const QLabel* last = m_window->findChild<QLabel*>(QStringLiteral("StatusPanel3"));
    QVERIFY(last->width() >= 50);
    // The status bar starts at x 1 with width 986; the last panel must reach within 4 pixels of
    // that width.
    QVERIFY(last->geometry().right() >= 986 - 4); // stretches to the right end
}

void TestMainWindow::recipientPageInFrontAndTabsCovered()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTabWidget* pages = m_window->pageControl();
    // The recipient page, TabSheet2, is the current one after start-up.
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheet2"));
    QWidget* toolbar = m_window->findChild<QWidget*>(QStringLiteral("Panel2"));
    // Each page is 982 x 522 and begins at the toolbar's lower edge; the tab strip lies under it.
    for (int i = 0; i < 3; ++i) {
        QWidget* page = pages->widget(i);
        QCOMPARE(page->size(), QSize(982, 522));
    }
    // The current page's rectangle in window coordinates, built from its top-left corner and the
    // expected size.
    const QRect page = QRect(pages->currentWidget()->mapTo(m_window, QPoint(0, 0)), QSize(982, 522));
    // The toolbar's bottom() is 147, so the page's top must fall between 147 and 151.
    QVERIFY2(page.top() >= toolbar->geometry().bottom(), qPrintable(QString::number(page.top())));
    QVERIFY2(page.top() <= toolbar->geometry().bottom() + 4, qPrintable(QString::number(page.top())));
    // The tab bar rectangle is clipped to the window, because the page control begins at x -1.
    const QRect tabs = QRect(pages->tabBar()->mapTo(m_window, QPoint(0, 0)), pages->tabBar()->size()) & m_window->rect();
    QVERIFY2(toolbar->geometry().contains(tabs), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(tabs.x()).arg(tabs.y()).arg(tabs.width()).arg(tabs.height())));
    // Later siblings in children() are painted over earlier ones, so the toolbar hides the tabs.
    QVERIFY(m_window->children().indexOf(toolbar) > m_window->children().indexOf(pages)); // stacked above
    // Nor does the keyboard change pages.
    QWidget* edit = m_window->findChild<QWidget*>(QStringLiteral("Edit10"));
    edit->setFocus();
    // QTabWidget normally switches pages on Ctrl with Tab, Backtab, PageUp or PageDown; each of
    // these must leave TabSheet2 in front.
    for (auto key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_PageUp, Qt::Key_PageDown})
        QTest::keyClick(edit, key, Qt::ControlModifier);
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("TabSheet2"));
}

void TestMainWindow::popupsOpenBelowTheirButton()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The window is moved to a known spot so that the menu positions can be computed.
    m_window->move(100, 50);
    for (const auto& [button, menu] : {std::pair{"SpeedButton7", "PopupMenu3"}, std::pair{"SpeedButton9", "PopupMenu4"}}) {
        auto* b = m_window->findChild<QToolButton*>(QString::fromLatin1(button));
        auto* m = m_window->findChild<QMenu*>(QString::fromLatin1(menu));
        QVERIFY(b && m);
        b->click();
        QTRY_VERIFY(m->isVisible());
        // The x is the window's x plus the button's x inside Panel2, which sits at x 0. The y is
        // always 145 below the window top. SpeedButton7 at 518 gives (618, 195), and SpeedButton9
        // at 664 gives (764, 195).
        QCOMPARE(m->pos(), QPoint(100 + b->x(), 50 + 145));
        // Hidden so that the next button's menu opens on its own.
        m->hide();
    }
    QStringList captions;
    for (QAction* a : m_window->findChild<QMenu*>(QStringLiteral("PopupMenu3"))->actions())
        captions << a->objectName() + QLatin1Char('=') + a->text();
    QCOMPARE(captions, (QStringList{"N1=数据备份", "N2=数据恢复"}));
}

void TestMainWindow::helpMenuEntries()
{
    auto* menu = m_window->findChild<QMenu*>(QStringLiteral("PopupMenu4"));
    QStringList captions;
    for (QAction* a : menu->actions())
        captions << a->objectName() + QLatin1Char('=') + a->text();
    QCOMPARE(captions, (QStringList{"N3=使用帮助", "N5=常见问题", "N6=软件网站"}));
    // The N3 entry and the F1 hot key both open the help file, so two openings are recorded.
    menu->findChild<QAction*>(QStringLiteral("N3"))->trigger();
    m_platform.pressF1();
    QCOMPARE(m_platform.helpOpened.size(), 2);
    QVERIFY(m_platform.helpOpened.first().endsWith(QStringLiteral("/使用帮助.chm")));
    // The help file is looked for under the current working directory.
    QVERIFY(m_platform.helpOpened.first().startsWith(QDir::currentPath()));
    menu->findChild<QAction*>(QStringLiteral("N5"))->trigger();
    menu->findChild<QAction*>(QStringLiteral("N6"))->trigger();
    // N5 and N6 each open an address; the second one, from N6, holds the program's name.
    QCOMPARE(m_platform.urlsOpened.size(), 2);
    QVERIFY(m_platform.urlsOpened[1].contains(QStringLiteral("kelvaro")));
}

void TestMainWindow::firstShowingEmptiesTheEdits()
{
    // 29 edits that the first showing must clear; the four kept below include Edit28, which holds
    // the sender's name.
    const QStringList emptied = {"Edit1",  "Edit2",  "Edit3",  "Edit4",  "Edit5",  "Edit6",  "Edit7",  "Edit8",
                                 "Edit9",  "Edit10", "Edit11", "Edit12", "Edit13", "Edit14", "Edit15", "Edit16",
                                 "Edit17", "Edit18", "Edit19", "Edit31", "Edit20", "Edit21", "Edit29", "Edit32",
                                 "Edit22", "Edit23", "Edit24", "Edit30", "Edit33"};
    const QStringList kept = {"Edit25", "Edit26", "Edit27", "Edit28"};
    // Every edit gets a marker first, which also checks that all 33 exist before the window is
    // shown.
    for (const QString& name : emptied + kept) {
        auto* e = m_window->findChild<QLineEdit*>(name);
        QVERIFY2(e, qPrintable(name));
        e->setText(QStringLiteral("旧") + name);
    }
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    for (const QString& name : emptied)
        QVERIFY2(m_window->findChild<QLineEdit*>(name)->text().isEmpty(), qPrintable(name));
    for (const QString& name : kept)
        QCOMPARE(m_window->findChild<QLineEdit*>(name)->text(), QStringLiteral("旧") + name);
}

void TestMainWindow::closeImageReleasesHotKeyAndCloses()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Start-up registered F1 with the fake platform.
    QVERIFY(m_platform.hotKeyHeld);
    QWidget* close = m_window->findChild<QWidget*>(QStringLiteral("Image3"));
    QTest::mouseClick(close, Qt::LeftButton);
    // The click gives F1 back before the window is hidden.
    QVERIFY(!m_platform.hotKeyHeld);
    QVERIFY(!m_window->isVisible());
}

void TestMainWindow::bannerDragNeedsTheLeftButton_data()
{
    QTest::addColumn<int>("pressed");  // the button that goes down
    QTest::addColumn<int>("held");     // every button down after the press
    QTest::addColumn<bool>("moves");
    QTest::newRow("left") << int(Qt::LeftButton) << int(Qt::LeftButton) << true;
    // A drag begins whenever the left button is among those held, even when the button that went
    // down is the right one.
    QTest::newRow("left while right is held") << int(Qt::LeftButton) << int(Qt::LeftButton | Qt::RightButton) << true;
    QTest::newRow("right while left is held") << int(Qt::RightButton) << int(Qt::LeftButton | Qt::RightButton) << true;
    // With no left button held, neither right nor middle starts a drag.
    QTest::newRow("right alone") << int(Qt::RightButton) << int(Qt::RightButton) << false;
    QTest::newRow("middle alone") << int(Qt::MiddleButton) << int(Qt::MiddleButton) << false;
}

void TestMainWindow::bannerDragNeedsTheLeftButton()
{
    QFETCH(int, pressed);
    QFETCH(int, held);
    QFETCH(bool, moves);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    auto* banner = m_window->findChild<ClickableLabel*>(QStringLiteral("Image1"));
    QSignalSpy started(banner, &ClickableLabel::moveStarted);
    const QPointF at(400, 30);
    // Built by hand so the held buttons can include one other than the button pressed.
    QMouseEvent press(QEvent::MouseButtonPress, at, banner->mapToGlobal(at), Qt::MouseButton(pressed),
                      Qt::MouseButtons(held), Qt::NoModifier);
    QCoreApplication::sendEvent(banner, &press);
    // moveStarted is emitted exactly once for a drag and not at all otherwise.
    QCOMPARE(started.count(), moves ? 1 : 0);
    QMouseEvent release(QEvent::MouseButtonRelease, at, banner->mapToGlobal(at), Qt::MouseButton(pressed), Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(banner, &release);
    if (moves) {
        // Where the window system cannot move it, the window follows the mouse itself.
        const QPoint before = m_window->pos();
        // A second press starts the fallback drag; the move of (30, 20), from (400, 30) to (430,
        // 50), must move the window by the same offset.
        QCoreApplication::sendEvent(banner, &press);
        QMouseEvent drag(QEvent::MouseMove, at + QPointF(30, 20), banner->mapToGlobal(at + QPointF(30, 20)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(banner, &drag);
        QCOMPARE(m_window->pos(), before + QPoint(30, 20));
        QCoreApplication::sendEvent(banner, &release);
    }
}

void TestMainWindow::minimiseImageMinimises()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTest::mouseClick(m_window->findChild<QWidget*>(QStringLiteral("Image2")), Qt::LeftButton);
    // Minimising finishes asynchronously, so the state is polled.
    QTRY_VERIFY(m_window->isMinimized());
}

void TestMainWindow::startWithoutHotKey()
{
    // A second copy of the program cannot take F1 and runs without it, silently.
    test::FakePlatform busy;
    // This platform refuses the hot key, as it would for a second running copy.
    busy.hotKeyAvailable = false;
    test::ScriptedMessageService messages;
    Startup second(messages, busy, m_db->path());
    QVERIFY(!second.mainWindow().helpHotKeyRegistered());
    // The desktop shortcut is still written once without the hot key.
    QCOMPARE(busy.shortcuts.size(), 1);
    QVERIFY(messages.shown().isEmpty());
}

void TestMainWindow::startupFailureIsReported()
{
    QTemporaryDir empty;
    // The path is inside an empty temporary folder, so the database file does not exist.
    const QString missing = empty.filePath(QStringLiteral("data.mdb"));
    test::ScriptedMessageService messages;
    test::FakePlatform platform;
    QVERIFY(!startProgram(messages, platform, missing));
    QCOMPARE(messages.shown().size(), 1);
    // Exactly one error box, naming both the file and its folder in native separators.
    QCOMPARE(messages.shown()[0].icon, MessageService::Icon::Error);
    QVERIFY(messages.shown()[0].text.contains(QStringLiteral("data.mdb")));
    QVERIFY(messages.shown()[0].text.contains(QDir::toNativeSeparators(empty.path())));
    // The failed start did not create the file.
    QVERIFY(!QFile::exists(missing));
    // No shortcut is written, so the failure stops start-up before that step.
    QVERIFY(platform.shortcuts.isEmpty());
}

void TestMainWindow::pipeNamedLikeTheDatabaseIsNotWaitedOn()
{
    // Opening a pipe would wait for a writer for ever; the program says what it found.
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("data.mdb"));
    // mkfifo creates a named pipe with the database's file name.
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0644) == 0);
    test::ScriptedMessageService messages;
    test::FakePlatform platform;
    // Start-up must return with a failure instead of blocking on the pipe.
    QVERIFY(!startProgram(messages, platform, pipe));
    QCOMPARE(messages.shown().size(), 1);
    QVERIFY2(messages.shown()[0].text.contains(QStringLiteral("“data.mdb”不是普通文件")), qPrintable(messages.shown()[0].text));
    QVERIFY(messages.shown()[0].text.contains(QDir::toNativeSeparators(dir.path())));
}

void TestMainWindow::lateStartupFailureGivesBackTheHotKey()
{
    // The book goes missing after the main window has taken F1, before a batch window reads it.
    test::ScriptedMessageService messages;
    test::FakePlatform platform;
    // The hook runs while the main window registers F1 and drops the excel table, so the failure
    // comes after the hot key is held.
    platform.whileRegistering = [this] { m_db->exec(QStringLiteral("DROP TABLE excel")); };
    QVERIFY(!startProgram(messages, platform, m_db->path()));
    QCOMPARE(messages.shown().size(), 1);
    // The single message names the missing table.
    QVERIFY(messages.shown()[0].text.contains(QStringLiteral("excel")));
    // The failed start released the hot key it had taken.
    QVERIFY(!platform.hotKeyHeld);
    platform.pressF1(); // nothing left to call
    QVERIFY(platform.helpOpened.isEmpty());
}

void TestMainWindow::desktopShortcutIsWritten()
{
    QTemporaryDir desktop;
    // The platform is given the desktop folder directly.
    LinuxPlatform platform(desktop.path());
    // The path holds a space, Chinese characters and a percent sign, to exercise quoting and
    // escaping.
    const QString program = QStringLiteral("/opt/快递 100%/kelvaro");
    platform.writeDesktopShortcut(program);
    platform.writeDesktopShortcut(program); // every start looks at it again
    const QString path = desktop.filePath(QStringLiteral("Kelvaro.desktop"));
    QVERIFY(QFile::exists(path));
    // The owner's execute bit is set on the launcher.
    QVERIFY(QFileInfo(path).permissions() & QFileDevice::ExeOwner);
    QFile raw(path);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // The text is split into lines, dropping empty ones, so it is checked line by line whatever
    // the order after the header.
    const QStringList lines = QString::fromUtf8(raw.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
    QVERIFY(lines.contains(QStringLiteral("Type=Application")));
    QVERIFY(lines.contains(QStringLiteral("Name=Kelvaro")));
    // Path is the program's folder with its trailing slash, and Icon is kelvaro.svg beside the
    // program.
    QVERIFY(lines.contains(QStringLiteral("Path=/opt/快递 100%/")));
    QVERIFY(lines.contains(QStringLiteral("Icon=/opt/快递 100%/kelvaro.svg")));
    // Exec quotes the path and doubles the percent sign, which would otherwise be a field code.
    QVERIFY(lines.contains(QStringLiteral("Exec=\"/opt/快递 100%%/kelvaro\"")));
    // Two writes still leave exactly one file in the folder.
    QCOMPARE(QDir(desktop.path()).entryList(QDir::Files).size(), 1);

    // The same launcher is not written again; a different one is.
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadWrite));
    QVERIFY(written.setFileTime(old, QFileDevice::FileModificationTime));
    written.close();
    platform.writeDesktopShortcut(program);
    // Identical content leaves the time as it was, so the file was not written again.
    QCOMPARE(QFileInfo(path).lastModified(), old);
    platform.writeDesktopShortcut(QStringLiteral("/opt/kelvaro-2/kelvaro"));
    QVERIFY(QFileInfo(path).lastModified() != old);
    // A different program replaces the launcher, and its bytes equal desktopEntry for that
    // program.
    QVERIFY(LinuxPlatform::desktopEntry(QStringLiteral("/opt/kelvaro-2/kelvaro")).toUtf8() == readAll(path));
}

void TestMainWindow::desktopFolderIsMadeWhereUserDirsSay()
{
    // A new account: user-dirs name a desktop folder that does not exist yet.
    QTemporaryDir home;
    // HOME and XDG_CONFIG_HOME are redirected to the temporary home; the scope guard puts them
    // back even when a QVERIFY leaves the slot early.
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", savedHome);
        qputenv("XDG_CONFIG_HOME", savedConfig);
    });
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".config")));
    // Writes user-dirs.dirs with the given desktop line, a comment line and a documents line;
    // WriteOnly truncates, so each call replaces the file.
    const auto userDirs = [&home](const QByteArray& desktopLine) {
        QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("# written by xdg-user-dirs-update\n" + desktopLine + "\nXDG_DOCUMENTS_DIR=\"$HOME/文档\"\n");
    };
    const QString program = QStringLiteral("/opt/kelvaro/kelvaro");
    // The named 桌面 folder does not exist yet; writing the shortcut must create it.
    userDirs("XDG_DESKTOP_DIR=\"$HOME/桌面\"");
    // Built without a folder, so the desktop comes from user-dirs.
    LinuxPlatform platform;
    platform.writeDesktopShortcut(program);
    QCOMPARE(readAll(home.filePath(QStringLiteral("桌面/Kelvaro.desktop"))), LinuxPlatform::desktopEntry(program).toUtf8());
    // The home folder itself as the desktop: the user has none, and nothing is written.
    userDirs("XDG_DESKTOP_DIR=\"$HOME/\"");
    platform.writeDesktopShortcut(program);
    QVERIFY(!QFile::exists(home.filePath(QStringLiteral("Kelvaro.desktop"))));
    // A folder given outright is made too.
    LinuxPlatform given(home.filePath(QStringLiteral("a/b")));
    given.writeDesktopShortcut(program);
    QVERIFY(QFile::exists(home.filePath(QStringLiteral("a/b/Kelvaro.desktop"))));
}

void TestMainWindow::windowIconIsTheLauncherPicture()
{
    // The launcher shows kelvaro.svg beside the program; the icon the program gives its windows must be the same
    // picture, as librsvg (not Qt) draws that file.
    const QString svg = QFileInfo(qEnvironmentVariable("KELVARO_EXECUTABLE")).dir().filePath(QStringLiteral("kelvaro.svg"));
    QVERIFY2(QFile::exists(svg), qPrintable(svg));
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("icon.png"));
    // rsvg-convert renders the file at 64 x 64 and must exit with 0, so the tool has to be
    // installed.
    QCOMPARE(QProcess::execute(QStringLiteral("rsvg-convert"), {QStringLiteral("-w"), QStringLiteral("64"),
                                                               QStringLiteral("-h"), QStringLiteral("64"),
                                                               QStringLiteral("-o"), png, svg}),
             0);
    // Both images are converted to ARGB32 so that pixel values compare in the same format.
    const QImage expected = QImage(png).convertToFormat(QImage::Format_ARGB32);
    const QImage shown = artwork::icon(artwork::Icon::AppIcon).pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(shown.size(), QSize(64, 64));
    int differing = 0, inked = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const QRgb a = expected.pixel(x, y), b = shown.pixel(x, y);
            // Counts reference pixels more than half opaque.
            inked += qAlpha(a) > 128;
            // A pixel's difference is its largest difference over the four channels.
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            differing += d > 48; // antialiasing of two renderers differs along edges
        }
    // More than 1365 of the 4096 pixels must be drawn.
    QVERIFY2(inked > 64 * 64 / 3, "the launcher picture is mostly empty");
    // Fewer than 81 of the 4096 pixels may differ by more than 48 in any channel.
    QVERIFY2(differing < 64 * 64 / 50, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
