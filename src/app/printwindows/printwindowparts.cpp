/*
 * Builds the widgets that the print windows share and keeps two pieces of state behind them.
 * toolButton and buildPositionGroup create children at fixed geometry and hand back the pointers a
 * window connects, while the parent widget owns them through Qt's object tree. PositionShift sums
 * the presses of 确定 in 64 bits and converts the totals into a layout shift only when it is read.
 * WindowRecipients chooses the rows a job prints: the main books' query for a single window, or a
 * connection and query of its own for a batch. reload() re-reads that batch query, and
 * standOnLastRow() moves it to its end after a run.
 */
#include "printwindowparts.h"
#include "printtexts.h"

#include "app/messageservice.h"
#include "app/pages/pagewidgets.h"
#include "books/bookquery.h"
#include "books/database.h"
#include "books/mainbooks.h"
#include "books/statements.h"
#include "printing/positionamount.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace kelvaro::printwindow {

QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption, artwork::Icon icon, int left)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setFont(pagewidgets::songFont(14));
    button->setIcon(QIcon(artwork::drawnIcon(icon, 48)));
    button->setIconSize(QSize(48, 48));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    // A button is 73 wide, the same as kButtonStep in printwindow.cpp, so the buttons touch.
    // Placed 2 from the top and 73 high, it fits inside the 79-high toolbar.
    button->setGeometry(left, 2, 73, 73);
    return button;
}

PositionControls buildPositionGroup(QWidget* panel, const QRect& geometry, const char* verticalButtonName,
                                    const char* horizontalButtonName)
{
    auto* group = new QGroupBox(printtexts::adjustPosition(), panel);
    group->setObjectName(QStringLiteral("GroupBox1"));
    group->setFont(pagewidgets::songFont(15));
    group->setGeometry(geometry);
    // The labels are not returned because no caller connects them. adjustSize() runs before move()
    // so that each label takes the width of its text.
    const auto label = [group](const char* name, const QString& text, int left) {
        auto* l = new QLabel(text, group);
        l->setObjectName(QString::fromLatin1(name));
        l->adjustSize();
        l->move(left, 28);
    };
    const auto edit = [group](const char* name, int left) {
        auto* e = new QLineEdit(group);
        e->setObjectName(QString::fromLatin1(name));
        e->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #7f9db9; }"));
        e->setGeometry(left, 24, 41, 21);
        return e;
    };
    const auto confirm = [group](const char* name, int left) {
        auto* b = new QToolButton(group);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(printtexts::confirm());
        b->setAutoRaise(false);
        b->setGeometry(left, 24, 57, 21);
        return b;
    };
    PositionControls controls;
    label("Label1", printtexts::moveVertically(), 22);
    controls.verticalEdit = edit("Edit1", 89);
    controls.verticalButton = confirm(verticalButtonName, 144);
    label("Label2", printtexts::moveHorizontally(), 229);
    controls.horizontalEdit = edit("Edit2", 296);
    controls.horizontalButton = confirm(horizontalButtonName, 352);
    return controls;
}

bool PositionShift::press(const QString& text, bool vertical, MessageService& messages, QWidget* parent)
{
    // An empty edit returns false without any message, so the window neither changes its shift nor
    // refreshes.
    if (text.isEmpty())
        return false;
    const std::optional<int> amount = parsePositionAmount(text);
    if (!amount) {
        messages.error(parent, invalidIntegerMessage(text));
        return false;
    }
    (vertical ? m_y : m_x) += *amount;
    return true;
}

WindowRecipients::WindowRecipients(MainBooks& books, BookTable table, bool batch, const QString& connectionName)
    : m_books(books), m_table(table)
{
    // A single window gets no connection, so m_batchQuery stays null, isBatch() is false and
    // rows() uses the main books' query.
    if (!batch)
        return;
    // Its own connection and query: a batch prints the whole book, whatever the main window lists.
    m_batchConnection = std::make_unique<DatabaseConnection>(books.connection().filePath(), connectionName);
    // Read each time the window is shown (reload()), not while the program starts.
    m_batchQuery = std::make_unique<BookQuery>(*m_batchConnection, table);
}

WindowRecipients::~WindowRecipients() = default;

RecipientRows WindowRecipients::rows() const
{
    // A batch walks its own query; a single window the main window's current row.
    return RecipientRows(m_batchQuery ? *m_batchQuery : m_books.query(m_table), isBatch());
}

void WindowRecipients::reload(MessageService& messages, QWidget* parent)
{
    if (m_batchQuery)
        messages.guarded(parent, [this] { m_batchQuery->reopen(statements::selectAll(m_batchQuery->table())); });
}

bool WindowRecipients::standOnLastRow()
{
    // With an empty book or a single window there is nothing to move to, and without this check
    // the row index would be -1.
    if (!m_batchQuery || m_batchQuery->rowCount() == 0)
        return false;
    // The last row has index rowCount() - 1, so a book of 12 rows stands on row 11.
    m_batchQuery->setCurrentRow(m_batchQuery->rowCount() - 1);
    return true;
}

} // namespace kelvaro::printwindow
