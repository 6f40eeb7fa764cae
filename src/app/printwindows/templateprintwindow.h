#pragma once

#include "printwindowparts.h"

#include "printing/pageoutput.h"
#include "printing/printstate.h"
#include "printing/windowpages.h"
#include "templates/waybilltemplate.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QTabWidget;
class QToolButton;

namespace kelvaro {

class BookQuery;
class DatabaseConnection;
class MainBooks;
class MessageService;
class TemplatePageView;
struct PageLayout;

// TDdForm, TEddForm, TPdForm and TPedForm: one class, parameterised by the recipient source
// (recipient book or import book) and the mode (one waybill, or one per row of the book).
// The window holds all 36 templates and shows one; its state for the whole run is the
// template on show, the user's font and the shift.
class TemplatePrintWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPageCount = 36;
    // Pixels between the window's client area and its page, under the toolbar.
    static constexpr int kPageTop = 79;

    TemplatePrintWindow(TemplateWindow kind, MainBooks& books, MessageService& messages, QWidget* parent);
    ~TemplatePrintWindow() override;

    TemplateWindow kind() const { return m_kind; }
    bool isBatch() const { return isBatchWindow(m_kind); }

    // Opening from a menu: caption, the template's page in front, the outer height for its
    // paper, centred on the screen; openModal() then shows it modally until it is closed.
    void prepare(const QString& caption, int templateNumber);
    void openModal(const QString& caption, int templateNumber);

    int currentTemplate() const;
    const WaybillTemplate& currentWaybill() const;
    const PrintState& printState() const { return m_state; }
    int outerHeight() const { return m_outerHeight; }

    // The pages a print or preview of the template on show produces right now: one for a
    // single window, one per row of the book for a batch window (one when it is empty).
    PageSource pages() const;
    // What the window shows: the template on show with the current rows.
    PageLayout screenPage() const;

    // Toolbar operations.
    void chooseFont();      // 设置字体
    void printDirect();     // 直接打印
    void preview();         // 单张预览 / 批量预览
    void shiftVertical();   // 确定 beside 上下移动
    void shiftHorizontal(); // 确定 beside 左右移动

    // A batch window re-reads its book whenever it becomes active: each time it is shown
    // and when the preview, the only window of its own it hands over to, closes.
    void reloadBatch();
    BookQuery* batchQuery() const { return m_recipients.batchQuery(); }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void buildToolbar();
    void applyOuterHeight();
    // Title bar and borders around the client area; 0 until the window manager has framed it.
    int frameHeight() const;
    void shift(QLineEdit* edit, bool vertical);
    void refreshView();

    TemplateWindow m_kind;
    MainBooks& m_books;
    MessageService& m_messages;
    PrintState m_state;
    FieldFont m_lastFont; // what the font dialog starts with
    int m_outerHeight = 0;
    int m_appliedFrameHeight = 0; // title bar and borders the height was last fitted to
    printwindow::PositionShift m_shift;
    printwindow::WindowRecipients m_recipients;
    QWidget* m_client = nullptr;
    QTabWidget* m_pages = nullptr;
    TemplatePageView* m_view = nullptr;
    QLineEdit* m_verticalEdit = nullptr;
    QLineEdit* m_horizontalEdit = nullptr;
};

} // namespace kelvaro
