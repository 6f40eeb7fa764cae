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
// row current. Cells are never edited; titles show sort markers that re-sort nothing.
//
// Columns share the grid's width by their relative widths, each at least as wide as its
// title and the values it is made for (a 6-digit 邮编, an 11-digit 手机, a 0571-88888888
// 电话). Once the user drags a column's edge, every width stays as it then is for the run,
// past the grid's width too (the horizontal scroll bar shows the rest). A cell too narrow
// for its text shows the whole text as its tooltip.
class BookGrid : public QTableView {
    Q_OBJECT
public:
    BookGrid(BookQuery& query, QList<BookTableModel::Column> columns, QWidget* parent = nullptr);

    BookTableModel* bookModel() const { return m_model; }
    // Listed rows selected in the grid, ascending.
    std::vector<int> selectedBookRows() const;
    // Deletes the selected rows from the book with repainting suspended; the selection is
    // empty afterwards.
    void deleteSelectedRows();
    void setPopupMenu(QMenu* menu);
    // Shows or hides the grid column of a book column (on screen only).
    void setColumnShown(const QString& column, bool shown);
    // True once the user has set a column's width.
    bool widthsSetByUser() const { return m_widthsSetByUser; }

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
    bool viewportEvent(QEvent* event) override;

private:
    void fitColumns();
    // The narrowest width that shows the column's title, and its typical value if it has one.
    int minimumWidth(int column) const;
    int textWidth(const QString& text) const;
    void followQueryCursor(int row);

    BookTableModel* m_model;
    QMenu* m_popup = nullptr;
    bool m_widthsSetByUser = false;
    bool m_fitting = false;
    int m_fittedWidth = -1;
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
