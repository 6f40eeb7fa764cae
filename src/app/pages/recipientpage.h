#pragma once

#include <QList>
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
class SearchFields;

// The recipient book (收件信息): recipients typed in by hand, with the single-field search
// and the column toggles. Its current row is the chosen recipient of single printing.
class RecipientPage : public QWidget {
    Q_OBJECT
public:
    RecipientPage(BookQuery& recipients, MessageService& messages, QWidget* tabSheet);
    ~RecipientPage() override;

    // 收件信息 and the sender page's 切换: the listing stays as it is.
    void showPage();
    // Empties every edit and search field (the main window's first showing).
    void clearEditsAndSearch();

    void add();
    void change();
    void remove();
    void search();
    void refresh();
    void loadCurrentRow();

    BookGrid* grid() const { return m_grid; }

signals:
    void switchRequested();
    void pageRequested();

private:
    void clearEdits();
    void setEditState(bool adding);

    BookQuery& m_recipients;
    MessageService& m_messages;
    std::unique_ptr<BoundEdits> m_edits; // Edit10..Edit19, Edit31 in column order
    std::unique_ptr<SearchFields> m_search; // Edit20, Edit21, Edit29, Edit32
    QToolButton* m_addButton = nullptr;
    QToolButton* m_changeButton = nullptr;
    BookGrid* m_grid = nullptr;
};

} // namespace kelvaro
