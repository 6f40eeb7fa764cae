#pragma once

#include "books/booktables.h"
#include "printing/printstate.h"

#include <QList>
#include <QStringList>

#include <initializer_list>

class QLineEdit;
class QWidget;

namespace kelvaro {

class BookQuery;
class MessageService;

// An edit of a book page and the column it is bound to, with its label before it.
struct EditField {
    const char* column;
    const char* objectName;
    int left, top, width;
};

// The edits of a page bound to book columns, in tab order: they load the current row, give
// every column for 添加 and only what the user changed for 修改.
class BoundEdits {
public:
    BoundEdits(QWidget* page, BookTable book, std::initializer_list<EditField> fields);

    const QList<QLineEdit*>& edits() const { return m_edits; }
    QLineEdit* edit(const QString& column) const;

    // The current row of the book into the edits.
    void load(const BookQuery& book) const;
    // Every edit by its column.
    RowValues values() const;
    // The edits the user changed since they were last loaded or emptied.
    RowValues changedValues() const;
    // Whether every edit is empty, leaving out the given columns.
    bool allEmpty(const QStringList& except = {}) const;
    // Empties the edits as the program does (not as a user's change), except the given columns.
    void clear(const QStringList& except = {}) const;

private:
    QStringList m_columns;
    QList<QLineEdit*> m_edits;
};

// 修改 of a book page: writes the edits the user changed into the book's current row and
// says so; a book without rows has nothing to change.
void changeCurrentRow(QWidget* page, const BoundEdits& edits, BookQuery& book, MessageService& messages);

} // namespace kelvaro
