#pragma once

#include "books/booktablemodel.h"
#include "books/booktables.h"

#include <QHash>

#include <QTableView>

#include <vector>

class QMenu;

namespace kelvaro {

// The grid of a book page: whole-row display, rows selected for deletion through the row
// numbers on the left (click, drag), Ctrl and Shift; a plain click on a cell only makes its
// row current. Columns keep their relative widths stretched to the grid; titles show sort
// markers that re-sort nothing; cells are never edited.
class BookGrid : public QTableView {
    Q_OBJECT
public:
    BookGrid(BookQuery& query, QList<BookTableModel::Column> columns, QWidget* parent = nullptr);

    BookTableModel* bookModel() const { return m_model; }
    // Snapshot rows selected in the grid, ascending.
    std::vector<int> selectedBookRows() const;
    // Deletes the selected rows from the book with repainting suspended; the selection is
    // empty afterwards.
    void deleteSelectedRows();
    void setPopupMenu(QMenu* menu);
    // Shows or hides the grid column of a book column (on screen only).
    void setColumnShown(const QString& column, bool shown);

signals:
    // A left press on a data cell, after the row became current.
    void cellClicked(int row);
    // A left double click anywhere on the rows or their indicators; row is the current row.
    void rowDoubleClicked(int row);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void fitColumns();
    void followQueryCursor(int row);

    BookTableModel* m_model;
    QMenu* m_popup = nullptr;
};

// The grid columns of a book: its columns in table order less those left out, each with
// its relative width, titled by its name unless a title is given.
QList<BookTableModel::Column> gridColumns(BookTable book, const QHash<QString, int>& widths,
                                          const QStringList& leftOut = {}, const QHash<QString, QString>& titles = {});

// Relative widths of the recipient and import grids, by column.
const QHash<QString, int>& recipientGridWidths();

class MessageService;

// 删除 of every book page: with no selected row an information box explains how to select;
// otherwise, after OK to the warning question, the selected rows are deleted.
void confirmAndDeleteSelected(QWidget* page, BookGrid& grid, MessageService& messages);

} // namespace kelvaro
