#pragma once

#include "app/artwork.h"
#include "books/booktables.h"
#include "printing/windowpages.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>

class QLineEdit;
class QToolButton;
class QWidget;

namespace kelvaro {

class BookQuery;
class DatabaseConnection;
class MainBooks;
class MessageService;

// The pieces of the template windows and the thermal windows (see PrintWindow): their toolbar
// buttons, the position adjustment and where their recipients come from.
namespace printwindow {

// A flat 73 x 73 toolbar button with its 48 x 48 picture above the caption.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption, artwork::Icon icon, int left);

// The group "调整打印位置": 上下移动 Edit1 确定, 左右移动 Edit2 确定.
struct PositionControls {
    QLineEdit* verticalEdit = nullptr;
    QLineEdit* horizontalEdit = nullptr;
    QToolButton* verticalButton = nullptr;
    QToolButton* horizontalButton = nullptr;
};
PositionControls buildPositionGroup(QWidget* panel, const QRect& geometry, const char* verticalButtonName,
                                    const char* horizontalButtonName);

// The sum of every shift pressed in a window, added exactly in 64 bits.
class PositionShift {
public:
    // A press of 确定 with the edit's text: an empty text does nothing; a text that is no whole
    // number shows the conversion error and moves nothing. True when the shift was added.
    bool press(const QString& text, bool vertical, MessageService& messages, QWidget* parent);
    QPoint shift() const { return layoutShift(m_x, m_y); }

private:
    qint64 m_x = 0;
    qint64 m_y = 0;
};

// The recipients of a print window: the main window's current row of its book, or, for a
// batch window, every row of the book through a connection and a query of its own, re-read
// whenever the window becomes active.
class WindowRecipients {
public:
    WindowRecipients(MainBooks& books, BookTable table, bool batch, const QString& connectionName);
    ~WindowRecipients();

    bool isBatch() const { return bool(m_batchQuery); }
    RecipientRows rows() const;
    BookQuery* batchQuery() const { return m_batchQuery.get(); }
    // Re-reads a batch window's book; a failure is shown and leaves the book closed.
    void reload(MessageService& messages, QWidget* parent);
    // After a batch run the window stands on the book's last row. True when it moved.
    bool standOnLastRow();

private:
    MainBooks& m_books;
    BookTable m_table;
    std::unique_ptr<DatabaseConnection> m_batchConnection;
    std::unique_ptr<BookQuery> m_batchQuery;
};

} // namespace printwindow
} // namespace kelvaro
