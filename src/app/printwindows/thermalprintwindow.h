#pragma once

#include "printwindowparts.h"

#include "printing/labellayout.h"
#include "printing/pageoutput.h"
#include "templates/waybilltemplate.h"

#include <QDate>
#include <QDialog>

#include <functional>

class QLineEdit;
class QScrollArea;

namespace kelvaro {

class BookQuery;
class MainBooks;
class MessageService;
class ThermalPageView;

// TRddForm, TErdForm, TPrdForm and TPerdForm: one class, parameterised like the template
// windows by the recipient book (recipient or import book) and the mode (one label, or one
// per row of the book). They share one label; each keeps its own shift and date for the run.
class ThermalPrintWindow : public QDialog {
    Q_OBJECT
public:
    // The whole window, frame included; the label scrolls inside.
    static constexpr QSize kOuterSize{751, 622};
    static constexpr int kPanelHeight = 79;

    ThermalPrintWindow(TemplateWindow kind, MainBooks& books, MessageService& messages, QWidget* parent);
    ~ThermalPrintWindow() override;

    TemplateWindow kind() const { return m_kind; }
    bool isBatch() const { return isBatchWindow(m_kind); }

    // Opening from a menu: the caption, centred on the screen; openModal() then shows the
    // window modally until it is closed.
    void prepare(const QString& caption);
    void openModal(const QString& caption);

    // The labels a print or preview produces right now: one for a single window, one per row of
    // the book for a batch window (one when it is empty).
    PrintSource pages() const;
    // What the window shows.
    LabelLayout screenLabel() const;
    const LabelState& labelState() const { return m_state; }

    // The day a print or preview stamps: today's, unless a caller fixes the clock.
    void setClock(std::function<QDate()> today) { m_today = std::move(today); }

    // Toolbar operations.
    void printDirect();     // 直接打印
    void preview();         // 单张预览 / 批量预览
    void shiftVertical();   // 确定 beside 上下移动
    void shiftHorizontal(); // 确定 beside 左右移动

    // A batch window re-reads its book whenever it becomes active.
    void reloadBatch();
    BookQuery* batchQuery() const { return m_recipients.batchQuery(); }

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildToolbar(QWidget* client);
    void stampDate();
    void refreshView();
    void fitOuterSize();

    TemplateWindow m_kind;
    MainBooks& m_books;
    MessageService& m_messages;
    printwindow::WindowRecipients m_recipients;
    printwindow::PositionShift m_shift;
    LabelState m_state;
    bool m_rendered = false; // a print or preview has rendered the label: the screen shows the data
    std::function<QDate()> m_today = [] { return QDate::currentDate(); };
    QSize m_fittedFrame;
    QScrollArea* m_scroll = nullptr;
    ThermalPageView* m_view = nullptr;
    QLineEdit* m_verticalEdit = nullptr;
    QLineEdit* m_horizontalEdit = nullptr;
};

} // namespace kelvaro
