#pragma once

#include <QList>
#include <QStringList>

#include <initializer_list>

class QLineEdit;
class QWidget;

namespace kelvaro {

class BookQuery;

// The 单项查询 fields of the recipient and import pages, in their fixed order 姓名, 手机,
// 收件单位, 运单号: a search lists the match on the last non-empty field; a refresh lists
// every row and keeps only the 运单号 field's text.
class SearchFields {
public:
    struct Field {
        const char* column;
        const char* objectName;
        int left, top, width, fontPixels;
    };

    // Builds the labels and edits on the page.
    SearchFields(QWidget* page, std::initializer_list<Field> fields);

    const QList<QLineEdit*>& edits() const { return m_edits; }

    void search(BookQuery& book) const;
    void refresh(BookQuery& book) const;
    void emptyAll() const;
    // Showing a page empties the 姓名 and 手机 fields only.
    void emptyNameAndMobile() const;

private:
    QList<QLineEdit*> m_edits;
    QStringList m_columns;
};

} // namespace kelvaro
