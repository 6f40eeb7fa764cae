#pragma once

#include "printwindow.h"

#include "printing/pageoutput.h"
#include "printing/printstate.h"
#include "templates/waybilltemplate.h"

class QTabWidget;

namespace kelvaro {

class MainBooks;
class MessageService;
class TemplatePageView;
struct PageLayout;

// TDdForm, TEddForm, TPdForm and TPedForm: one class, parameterised by the recipient source
// (recipient book or import book) and the mode (one waybill, or one per row of the book).
// The window holds all 36 templates and shows one; its state for the whole run is the
// template on show, the user's font and the shift.
class TemplatePrintWindow : public PrintWindow {
    Q_OBJECT
public:
    static constexpr int kPageCount = 36;
    // Pixels between the window's client area and its page: the toolbar.
    static constexpr int kPageTop = kToolbarHeight;

    TemplatePrintWindow(TemplateWindow kind, MainBooks& books, MessageService& messages, QWidget* parent);
    ~TemplatePrintWindow() override;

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

    void chooseFont(); // 设置字体

protected:
    // The template's paper gives the whole window's height, frame included; the width is the
    // window's own.
    QSize outerSize(const QSize& frame) const override;
    Job job() const override;
    void setShift(QPoint shift) override;
    void refreshView() override;

private:
    PrintState m_state;
    FieldFont m_lastFont; // what the font dialog starts with
    int m_outerHeight = 0;
    QTabWidget* m_pageControl = nullptr;
    TemplatePageView* m_view = nullptr;
};

} // namespace kelvaro
