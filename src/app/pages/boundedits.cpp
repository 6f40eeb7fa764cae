/*
 * Builds a page's labelled line edits from a list of column bindings and moves values between them
 * and a book: load fills them from the current row, values and changedValues collect them by
 * column, and clear and allEmpty skip excepted columns. Edits and columns sit in two parallel
 * lists filled together, so index i of one always matches index i of the other.
 */
#include "boundedits.h"
#include "pagewidgets.h"

#include "app/messageservice.h"
#include "books/bookquery.h"
#include "books/booktexts.h"

#include <QLineEdit>
#include <QWidget>

namespace kelvaro {

BoundEdits::BoundEdits(QWidget* page, BookTable book, std::initializer_list<EditField> fields)
{
    for (const EditField& field : fields) {
        const QString column = QString::fromUtf8(field.column);
        // Checked only in debug builds, where Q_ASSERT_X is active.
        Q_ASSERT_X(bookColumns(book).contains(column), "BoundEdits", "an edit bound to no column of its book");
        pagewidgets::labelBefore(page, column, field.left, field.top);
        m_columns << column;
        m_edits << pagewidgets::edit(page, QString::fromLatin1(field.objectName), field.left, field.top, field.width);
    }
    // Tab follows the field list; with fewer than two edits no order is set.
    for (int i = 1; i < m_edits.size(); ++i)
        QWidget::setTabOrder(m_edits[i - 1], m_edits[i]);
}

QLineEdit* BoundEdits::edit(const QString& column) const
{
    const qsizetype i = m_columns.indexOf(column);
    // An unbound column gives null, so callers must check before use.
    return i < 0 ? nullptr : m_edits[i];
}

void BoundEdits::load(const BookQuery& book) const
{
    for (qsizetype i = 0; i < m_edits.size(); ++i)
        m_edits[i]->setText(book.value(m_columns[i]));
}

RowValues BoundEdits::values() const
{
    RowValues row;
    for (qsizetype i = 0; i < m_edits.size(); ++i)
        row.insert(m_columns[i], m_edits[i]->text());
    return row;
}

RowValues BoundEdits::changedValues() const
{
    RowValues changed;
    // setText clears isModified, so after load only edits typed into since count; if the user
    // changes just 手机, the map holds that one entry.
    for (qsizetype i = 0; i < m_edits.size(); ++i)
        if (m_edits[i]->isModified())
            changed.insert(m_columns[i], m_edits[i]->text());
    return changed;
}

bool BoundEdits::allEmpty(const QStringList& except) const
{
    for (qsizetype i = 0; i < m_edits.size(); ++i)
        if (!except.contains(m_columns[i]) && !m_edits[i]->text().isEmpty())
            return false;
    return true;
}

void BoundEdits::clear(const QStringList& except) const
{
    for (qsizetype i = 0; i < m_edits.size(); ++i)
        if (!except.contains(m_columns[i]))
            pagewidgets::empty(m_edits[i]);
}

void changeCurrentRow(QWidget* page, const BoundEdits& edits, BookQuery& book, MessageService& messages)
{
    if (book.rowCount() == 0) {
        messages.prompt(page, booktexts::nothingToChange());
        return;
    }
    // With nothing changed the map is empty, and the done prompt still shows.
    book.updateCurrent(edits.changedValues());
    messages.prompt(page, booktexts::changeDone());
}

} // namespace kelvaro
