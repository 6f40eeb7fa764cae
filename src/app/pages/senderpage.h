#pragma once

#include <QWidget>

#include <memory>

class QLineEdit;
class QMenu;
class QToolButton;

namespace kelvaro {

class BookGrid;
class BoundEdits;
class BookQuery;
class MessageService;

// The sender book (寄件信息): the shipper's return addresses. Its current row is the chosen
// sender for every print window, and its 年 / 月 / 日 columns are the date that prints.
class SenderPage : public QWidget {
    Q_OBJECT
public:
    SenderPage(BookQuery& senders, MessageService& messages, QToolButton* dateToggle, QWidget* tabSheet);
    ~SenderPage() override;

    // 寄件信息 and the recipient page's 切换: all senders listed, the first one chosen.
    void showPage();
    // At start-up: a first row that carries a date gets today's date.
    void startupDateStep();
    // The toolbar's 显示日期 / 隐藏日期.
    void toggleDate();
    void clearEdits();

    void add();
    void change();
    void remove();
    void loadCurrentRow();
    void cellClicked();

    // Edit28: the name of the chosen sender, which the import filters the sender book on.
    QString chosenSenderName() const;
    BookGrid* grid() const { return m_grid; }

signals:
    void switchRequested();
    void pageRequested();

private:
    // The date state and the toolbar caption that tells it.
    void setDated(bool dated);
    void showDateOf(const QString& year, const QString& month, const QString& day);
    void setDateEdits(const QString& year, const QString& month, const QString& day);
    void setEditState(bool adding);

    BookQuery& m_senders;
    MessageService& m_messages;
    QToolButton* m_dateToggle;
    std::unique_ptr<BoundEdits> m_edits; // Edit1..Edit9 in column order
    bool m_dated = false;                // a date prints: 隐藏日期 is offered
    QLineEdit* m_year = nullptr;
    QLineEdit* m_month = nullptr;
    QLineEdit* m_day = nullptr;
    QLineEdit* m_chosenName = nullptr; // Edit28
    QToolButton* m_addButton = nullptr;
    QToolButton* m_changeButton = nullptr;
    BookGrid* m_grid = nullptr;
    QMenu* m_popup = nullptr;
};

} // namespace kelvaro
