#pragma once

#include "printwindow.h"

#include "printing/labellayout.h"
#include "printing/pageoutput.h"
#include "templates/waybilltemplate.h"

#include <QDate>

#include <functional>

namespace kelvaro {

class MainBooks;
class MessageService;
class ThermalPageView;

// TRddForm, TErdForm, TPrdForm and TPerdForm: one class, parameterised like the template
// windows by the recipient book (recipient or import book) and the mode (one label, or one
// per row of the book). They share one label; each keeps its own shift and date for the run.
class ThermalPrintWindow : public PrintWindow {
    Q_OBJECT
public:
    // The whole window, frame included; the label scrolls inside.
    static constexpr QSize kOuterSize{751, 622};

    ThermalPrintWindow(TemplateWindow kind, MainBooks& books, MessageService& messages, QWidget* parent);
    ~ThermalPrintWindow() override;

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

protected:
    QSize outerSize(const QSize& frame) const override;
    Job job() const override;
    // A print or preview stamps the day on the label, and from then on the screen shows the
    // label's data rather than its column names.
    void startJob() override;
    void setShift(QPoint shift) override;
    void refreshView() override;

private:
    LabelState m_state;
    bool m_rendered = false; // a print or preview has rendered the label: the screen shows the data
    std::function<QDate()> m_today = [] { return QDate::currentDate(); };
    ThermalPageView* m_view = nullptr;
};

} // namespace kelvaro
