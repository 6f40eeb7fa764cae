#pragma once

#include <QList>
#include <QWidget>

#include <memory>

class QLineEdit;
class QToolButton;

namespace kelvaro {

class BookGrid;
class BookQuery;
class MessageService;
class SearchFields;

// The import book (Excel导入): recipients taken over from a workbook, with the search,
// deletion and column toggles of the recipient page. Rows are not typed in here.
class ImportPage : public QWidget {
    Q_OBJECT
public:
    ImportPage(BookQuery& imports, MessageService& messages, QWidget* tabSheet);
    ~ImportPage() override;

    // The toolbar's Excel导入: all imported rows listed.
    void showPage();
    // Empties the path and the search fields (the main window's first showing).
    void clearEdits();

    void search();
    void refresh();
    void remove();

    BookGrid* grid() const { return m_grid; }

signals:
    void pageRequested();

private:
    BookQuery& m_imports;
    MessageService& m_messages;
    QLineEdit* m_path = nullptr;   // Edit22
    std::unique_ptr<SearchFields> m_search; // Edit23, Edit24, Edit30, Edit33
    BookGrid* m_grid = nullptr;
};

} // namespace kelvaro
