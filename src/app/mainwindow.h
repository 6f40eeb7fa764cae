#pragma once

#include <QWidget>

#include <functional>

#include <memory>

class QMenu;
class QTabWidget;
class QToolButton;

namespace kelvaro {

class DataMaintenance;
class ImportPage;
class MainBooks;
class MessageService;
class PlatformServices;
class RecipientPage;
class TemplatePrintWindow;
class SenderPage;
class ThermalPrintWindow;
struct MainWindowFrame;

// TMainForm: the borderless main window with the banner, the toolbar, the three book
// pages and the status bar. It owns nothing of the data: the books are passed in.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 992;
    static constexpr int kClientHeight = 685;
    // Popups open this far below the window's top edge: the lower edge of the toolbar buttons.
    static constexpr int kPopupTop = 145;

    MainWindow(MainBooks& books, MessageService& messages, PlatformServices& platform, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Runs once after the window is built: desktop shortcut, F1 hot key, the sender's date.
    void completeStartup();

    MainBooks& books() { return m_books; }
    MessageService& messages() { return m_messages; }
    QTabWidget* pageControl() const;
    bool helpHotKeyRegistered() const { return m_hotKeyRegistered; }

    // Screen point where a toolbar button's popup opens.
    QPoint popupPosition(const QToolButton* button) const;
    void popupBelow(QToolButton* button, QMenu* menu);

    void openHelp();
    // The end of every import with a path: the three books reopened, the sender book
    // filtered on the chosen sender's name (Edit28).
    void reopenBooksAfterImport();

    // The four template windows, in menu order: single and batch over the recipient book,
    // single and batch over the import book. Builds the 单张打印 and 批量打印 menus.
    void setTemplateWindows(TemplatePrintWindow* singleRecipient, TemplatePrintWindow* batchRecipient,
                            TemplatePrintWindow* singleImport, TemplatePrintWindow* batchImport);
    // 单张打印 (batch false) and 批量打印 (batch true): the menu for the page in front.
    void openTemplateMenu(bool batch);
    // The four thermal windows in the same order; builds the 热敏打印 menus.
    void setThermalWindows(ThermalPrintWindow* singleRecipient, ThermalPrintWindow* batchRecipient,
                           ThermalPrintWindow* singleImport, ThermalPrintWindow* batchImport);
    // 热敏打印: the thermal menu for the page in front.
    void openThermalMenu();
    // Makes the print windows when a menu needs them before start-up has made them (they
    // are made once the main window is on screen, see Startup).
    void setPrintWindowMaker(std::function<void()> make) { m_makePrintWindows = std::move(make); }
    // The grid of the page in front at start: the one whose painted rows mean the window is up.
    QWidget* startupGrid() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The first showing empties every edit of the three pages.
    void emptyEditsOnFirstShow();
    void buildMenus();
    void connectToolbar();

    MainBooks& m_books;
    MessageService& m_messages;
    PlatformServices& m_platform;
    std::unique_ptr<MainWindowFrame> m_frame;
    SenderPage* m_senderPage = nullptr;
    RecipientPage* m_recipientPage = nullptr;
    ImportPage* m_importPage = nullptr;
    DataMaintenance* m_dataMaintenance = nullptr;
    QMenu* m_dataMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    std::function<void()> m_makePrintWindows;
    QMenu* m_templateMenus[4] = {};
    QMenu* m_recipientThermalMenu = nullptr; // PopupMenu9
    QMenu* m_importThermalMenu = nullptr;    // PopupMenu10
    bool m_shown = false;
    bool m_hotKeyRegistered = false;
};

} // namespace kelvaro
