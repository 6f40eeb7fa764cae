#pragma once

#include <QList>
#include <QWidget>

#include <functional>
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
    // "..." (SpeedButton21): an open-file dialog; the chosen file's path replaces Edit22.
    void choosePath();
    // 开始导入 (SpeedButton22): the workbook named in Edit22 replaces the import book.
    void startImport();
    // What runs after every import with a path, whatever its outcome: reopening the books.
    void setAfterImport(std::function<void()> afterImport) { m_afterImport = std::move(afterImport); }
    // How long an import runs before it shows its progress window.
    void setProgressDelay(int milliseconds) { m_progressDelay = milliseconds; }

    BookGrid* grid() const { return m_grid; }

signals:
    void pageRequested();

private:
    BookQuery& m_imports;
    MessageService& m_messages;
    QLineEdit* m_path = nullptr;   // Edit22
    std::unique_ptr<SearchFields> m_search; // Edit23, Edit24, Edit30, Edit33
    BookGrid* m_grid = nullptr;
    std::function<void()> m_afterImport;
    int m_progressDelay = 500;
};

} // namespace kelvaro
