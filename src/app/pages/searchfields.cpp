/*
 * Keeps the single-field search edits and their column names in two parallel lists filled in the
 * given order, so m_edits[i] always belongs to m_columns[i]. search hands every column/text pair
 * to searchBook; refresh and the two empty functions clear edits only through pagewidgets::empty,
 * so the fields never look edited by the user.
 */
#include "searchfields.h"
#include "pagewidgets.h"

#include "books/bookquery.h"
#include "books/booksearch.h"
#include "books/statements.h"

#include <QLineEdit>

namespace kelvaro {

SearchFields::SearchFields(QWidget* page, std::initializer_list<Field> fields)
{
    for (const Field& field : fields) {
        const QString column = QString::fromUtf8(field.column);
        pagewidgets::labelBefore(page, column, field.left, field.top);
        m_edits << pagewidgets::edit(page, QString::fromLatin1(field.objectName), field.left, field.top, field.width,
                                     field.fontPixels);
        m_columns << column;
    }
}

void SearchFields::search(BookQuery& book) const
{
    std::vector<std::pair<QString, QString>> texts;
    for (int i = 0; i < m_edits.size(); ++i)
        texts.emplace_back(m_columns[i], m_edits[i]->text());
    searchBook(book, texts);
}

void SearchFields::refresh(BookQuery& book) const
{
    // The last field, 运单号, keeps its text.
    for (int i = 0; i + 1 < m_edits.size(); ++i)
        pagewidgets::empty(m_edits[i]);
    // Reopens the book with every row of its own table.
    book.reopen(statements::selectAll(book.table()));
}

void SearchFields::emptyAll() const
{
    for (QLineEdit* e : m_edits)
        pagewidgets::empty(e);
}

void SearchFields::emptyNameAndMobile() const
{
    // Columns are looked up by name, so a page without one of these fields just skips it.
    for (const QString& column : {QStringLiteral("姓名"), QStringLiteral("手机")})
        if (const qsizetype i = m_columns.indexOf(column); i >= 0)
            pagewidgets::empty(m_edits[i]);
}

} // namespace kelvaro
