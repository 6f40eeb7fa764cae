/*
 * Builds the recipient page and wires it: eleven edits bound to a recipient row, four single-field
 * search edits, six buttons, the listing grid and its popup menu. 增加 and 修改 take turns: loading a
 * grid row (by double-click or the popup's change entry) enables 修改 and disables 增加, and a change
 * turns them back. Every button action except 切换, and the popup's remove entry, runs inside
 * m_messages.guarded with the page as parent. Adding, changing, searching and refreshing all act
 * on the BookQuery passed in, and the grid is built on that same query.
 */
#include "recipientpage.h"
#include "bookgrid.h"
#include "boundedits.h"
#include "columnmenu.h"
#include "pagewidgets.h"
#include "searchfields.h"

#include "app/messageservice.h"
#include "books/bookquery.h"
#include "books/booktexts.h"
#include "books/statements.h"

#include <QLineEdit>
#include <QMenu>
#include <QToolButton>


namespace kelvaro {

namespace {

// In column order, which is also the tab order. 备注 (Edit31) is last.
const std::initializer_list<EditField> kEdits = {
    {"姓名", "Edit10", 88, 16, 137},     {"城市", "Edit11", 296, 16, 137},  {"收件单位", "Edit12", 506, 16, 335},
    {"邮编", "Edit13", 88, 43, 137},     {"地址", "Edit14", 296, 43, 545},  {"手机", "Edit15", 88, 70, 137},
    {"电话", "Edit16", 296, 70, 137},    {"内件品名", "Edit17", 506, 70, 335}, {"数量", "Edit18", 88, 97, 137},
    {"运单号", "Edit19", 296, 97, 137},  {"备注", "Edit31", 506, 97, 335},
};

// 备注 alone does not make a recipient, and it keeps its text when the page is shown.
const QString kRemark = QStringLiteral("备注");

} // namespace

RecipientPage::RecipientPage(BookQuery& recipients, MessageService& messages, QWidget* tabSheet)
    : QWidget(tabSheet), m_recipients(recipients), m_messages(messages)
{
    setObjectName(QStringLiteral("RecipientPage"));
    // The page takes the tab sheet's size before sectionHeading, which reads this->width() to lay
    // out its line.
    setGeometry(0, 0, tabSheet->width(), tabSheet->height());

    pagewidgets::verticalTitle(this, booktexts::recipientTitle());
    m_edits = std::make_unique<BoundEdits>(this, BookTable::Recipients, kEdits);
    pagewidgets::sectionHeading(this, booktexts::singleSearch(), 40, 128);
    // The fixed search order: the last non-empty field decides.
    m_search = std::make_unique<SearchFields>(this, std::initializer_list<SearchFields::Field>{
                                                        {"姓名", "Edit20", 88, 152, 137, 13},
                                                        {"手机", "Edit21", 296, 152, 137, 13},
                                                        {"收件单位", "Edit29", 506, 152, 335, 14},
                                                        {"运单号", "Edit32", 88, 179, 137, 14}});
    // The search fields follow the last edit.
    const QList<QLineEdit*> tabOrder = QList<QLineEdit*>{m_edits->edits().last()} + m_search->edits();
    // This only chains Edit31 to Edit20, then Edit20 to Edit21 to Edit29 to Edit32. The bound
    // edits keep their kEdits order among themselves.
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    m_addButton = pagewidgets::button(this, QStringLiteral("SpeedButton15"), booktexts::add(), 880, 15, 65);
    m_changeButton = pagewidgets::button(this, QStringLiteral("SpeedButton16"), booktexts::change(), 880, 42, 65);
    QToolButton* removeButton = pagewidgets::button(this, QStringLiteral("SpeedButton17"), booktexts::remove(), 880, 69, 65);
    QToolButton* switchButton = pagewidgets::button(this, QStringLiteral("SpeedButton18"), booktexts::switchPage(), 880, 96, 65);
    QToolButton* searchButton = pagewidgets::button(this, QStringLiteral("SpeedButton19"), booktexts::search(), 880, 151, 65);
    QToolButton* refreshButton = pagewidgets::button(this, QStringLiteral("SpeedButton20"), booktexts::refresh(), 880, 178, 65);
    // The page starts in add mode, with 增加 enabled and 修改 disabled.
    setEditState(true);

    m_grid = new BookGrid(recipients, gridColumns(BookTable::Recipients, recipientGridWidths()), this);
    m_grid->setObjectName(QStringLiteral("DBGridEh2"));
    m_grid->setGeometry(2, 211, 976, 296);
    m_grid->setToolTip(booktexts::doubleClickHint());

    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu8"));
    QAction* changeEntry = popup->addAction(booktexts::changeRecord());
    changeEntry->setObjectName(QStringLiteral("N52"));
    QAction* removeEntry = popup->addAction(booktexts::removeRecord());
    removeEntry->setObjectName(QStringLiteral("N53"));
    popup->addSeparator()->setObjectName(QStringLiteral("N163"));
    // Only these four columns get show/hide entries in the popup.
    addColumnToggles(popup, m_grid,
                     {{"城市", "N164", "N165"}, {"收件单位", "N166", "N167"}, {"邮编", "N168", "N169"}, {"运单号", "N170", "N171"}});
    m_grid->setPopupMenu(popup);

    // Turns a member function into a slot that calls it inside m_messages.guarded(this, ...). The
    // member pointer is captured by value, so each connect gets its own slot object.
    const auto guarded = [this](void (RecipientPage::*action)()) {
        return [this, action] { m_messages.guarded(this, [this, action] { (this->*action)(); }); };
    };
    connect(m_addButton, &QToolButton::clicked, this, guarded(&RecipientPage::add));
    connect(m_changeButton, &QToolButton::clicked, this, guarded(&RecipientPage::change));
    connect(removeButton, &QToolButton::clicked, this, guarded(&RecipientPage::remove));
    connect(switchButton, &QToolButton::clicked, this, &RecipientPage::switchRequested);
    connect(searchButton, &QToolButton::clicked, this, guarded(&RecipientPage::search));
    connect(refreshButton, &QToolButton::clicked, this, guarded(&RecipientPage::refresh));
    // Loading a row is connected directly, without the guard that the edit actions have.
    connect(changeEntry, &QAction::triggered, this, &RecipientPage::loadCurrentRow);
    connect(removeEntry, &QAction::triggered, this, guarded(&RecipientPage::remove));
    connect(m_grid, &BookGrid::rowDoubleClicked, this, &RecipientPage::loadCurrentRow);
}

RecipientPage::~RecipientPage() = default;

void RecipientPage::setEditState(bool adding)
{
    m_addButton->setEnabled(adding);
    m_changeButton->setEnabled(!adding);
}

void RecipientPage::clearEdits()
{
    m_edits->clear();
}

void RecipientPage::clearEditsAndSearch()
{
    clearEdits();
    m_search->emptyAll();
}

void RecipientPage::showPage()
{
    // Edit31 (备注) and the 收件单位 / 运单号 search fields keep their text.
    m_edits->clear({kRemark});
    // Only 姓名 and 手机 are emptied here, unlike clearEditsAndSearch, which empties all four search
    // fields.
    m_search->emptyNameAndMobile();
    emit pageRequested();
    // Focus moves to Edit10 (姓名) only after pageRequested has been emitted and its directly
    // connected receivers have run.
    m_edits->edits().first()->setFocus();
}

void RecipientPage::loadCurrentRow()
{
    setEditState(false);
    // The mode switches to change before the current row's values fill the edits, so 修改 is enabled
    // even if loading fills nothing.
    m_edits->load(m_recipients);
}

void RecipientPage::add()
{
    // Text only in 备注 counts as empty: the prompt shows and nothing is appended.
    if (m_edits->allEmpty({kRemark})) {
        m_messages.prompt(this, booktexts::recipientEmpty());
        return;
    }
    m_recipients.append(m_edits->values());
    // The edits are cleared only after append returns, so a failing append leaves the typed values
    // in place.
    clearEdits();
}

void RecipientPage::change()
{
    // The page returns to add mode and the edits clear only once changeCurrentRow returns.
    changeCurrentRow(this, *m_edits, m_recipients, m_messages);
    setEditState(true);
    clearEdits();
}

void RecipientPage::remove()
{
    // This deletes the grid's selected rows after a confirmation, not just the row loaded into the
    // edits.
    confirmAndDeleteSelected(this, *m_grid, m_messages);
}

void RecipientPage::search()
{
    m_search->search(m_recipients);
}

void RecipientPage::refresh()
{
    m_search->refresh(m_recipients);
}

} // namespace kelvaro
