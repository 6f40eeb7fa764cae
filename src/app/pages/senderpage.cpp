/*
 * Builds the sender page and wires it: nine edits bound to a sender row, three read-only date
 * edits, a hidden edit holding the chosen sender's name, four buttons, a grid without the date
 * columns, and a popup menu. The date state is m_dated together with the toolbar button's caption,
 * which setDated keeps in step. The 年/月/日 edits show the current row's date; toggleDate and
 * startupDateStep also write it back to that row. A cell click copies the row's name into Edit28
 * and its date into the edits, and add stores the date edits' text with the new row. 增加 and 修改
 * take turns as on the recipient page.
 */
#include "senderpage.h"
#include "bookgrid.h"
#include "boundedits.h"
#include "pagewidgets.h"

#include "app/messageservice.h"
#include "books/bookquery.h"
#include "books/booktexts.h"
#include "books/booksearch.h"
#include "books/statements.h"

#include <QLineEdit>
#include <QMenu>
#include <QToolButton>


namespace kelvaro {

namespace {

// In column order, which is also the tab order.
const std::initializer_list<EditField> kEdits = {
    {"姓名", "Edit1", 88, 16, 137},   {"城市", "Edit2", 296, 16, 137}, {"寄件单位", "Edit3", 504, 16, 337},
    {"邮编", "Edit4", 88, 43, 137},   {"地址", "Edit5", 296, 43, 545}, {"手机", "Edit6", 88, 70, 137},
    {"电话", "Edit7", 296, 70, 137},  {"签名", "Edit8", 504, 70, 137}, {"备注", "Edit9", 88, 97, 753},
};

const QString kName = QStringLiteral("姓名");
const QString kYear = QStringLiteral("年");
const QString kMonth = QStringLiteral("月");
const QString kDay = QStringLiteral("日");

// The edits are read-only and take no focus, so only the program fills them, from a row or from
// today's date. All three sit on row 70 with their label before them.
QLineEdit* dateEdit(QWidget* page, const char* name, const QString& label, int left, int width)
{
    pagewidgets::labelBefore(page, label, left, 70);
    QLineEdit* e = pagewidgets::edit(page, QString::fromLatin1(name), left, 70, width);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #7f9db9; color: white; background: rgb(0, 128, 255); }"));
    return e;
}

} // namespace

SenderPage::SenderPage(BookQuery& senders, MessageService& messages, QToolButton* dateToggle, QWidget* tabSheet)
    : QWidget(tabSheet), m_senders(senders), m_messages(messages), m_dateToggle(dateToggle)
{
    setObjectName(QStringLiteral("SenderPage"));
    setGeometry(0, 0, tabSheet->width(), tabSheet->height());

    pagewidgets::verticalTitle(this, booktexts::senderTitle());
    m_edits = std::make_unique<BoundEdits>(this, BookTable::Senders, kEdits);
    m_year = dateEdit(this, "Edit25", kYear, 672, 57);
    m_month = dateEdit(this, "Edit26", kMonth, 752, 33);
    m_day = dateEdit(this, "Edit27", kDay, 808, 33);
    m_chosenName = new QLineEdit(this);
    m_chosenName->setObjectName(QStringLiteral("Edit28"));
    // Edit28 is never shown. It only carries the chosen sender's name for chosenSenderName, and is
    // set by a cell click, by add and at start-up.
    m_chosenName->hide();

    m_addButton = pagewidgets::button(this, QStringLiteral("SpeedButton11"), booktexts::add(), 880, 15, 65);
    m_changeButton = pagewidgets::button(this, QStringLiteral("SpeedButton12"), booktexts::change(), 880, 42, 65);
    QToolButton* removeButton = pagewidgets::button(this, QStringLiteral("SpeedButton13"), booktexts::remove(), 880, 69, 65);
    QToolButton* switchButton = pagewidgets::button(this, QStringLiteral("SpeedButton14"), booktexts::switchPage(), 880, 96, 65);
    // The page starts in add mode, with 增加 enabled and 修改 disabled.
    setEditState(true);

    // The date columns show in the date edits, not in the grid.
    m_grid = new BookGrid(senders,
                          gridColumns(BookTable::Senders,
                                      {{QStringLiteral("姓名"), 70}, {QStringLiteral("城市"), 70}, {QStringLiteral("寄件单位"), 135},
                                       {QStringLiteral("邮编"), 80}, {QStringLiteral("地址"), 200}, {QStringLiteral("手机"), 80},
                                       {QStringLiteral("电话"), 90}, {QStringLiteral("签名"), 70}, {QStringLiteral("备注"), 120}},
                                      {kYear, kMonth, kDay}),
                          this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setGeometry(2, 129, 976, 375);
    m_grid->setToolTip(booktexts::doubleClickHint());

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu7"));
    QAction* changeEntry = m_popup->addAction(booktexts::changeRecord());
    changeEntry->setObjectName(QStringLiteral("N50"));
    QAction* removeEntry = m_popup->addAction(booktexts::removeRecord());
    removeEntry->setObjectName(QStringLiteral("N51"));
    m_grid->setPopupMenu(m_popup);

    // Same pattern as on the recipient page: each action runs inside m_messages.guarded(this,
    // ...).
    const auto guarded = [this](void (SenderPage::*action)()) {
        return [this, action] { m_messages.guarded(this, [this, action] { (this->*action)(); }); };
    };
    connect(m_addButton, &QToolButton::clicked, this, guarded(&SenderPage::add));
    connect(m_changeButton, &QToolButton::clicked, this, guarded(&SenderPage::change));
    connect(removeButton, &QToolButton::clicked, this, guarded(&SenderPage::remove));
    connect(switchButton, &QToolButton::clicked, this, &SenderPage::switchRequested);
    connect(changeEntry, &QAction::triggered, this, &SenderPage::loadCurrentRow);
    connect(removeEntry, &QAction::triggered, this, guarded(&SenderPage::remove));
    // A single click changes the chosen sender; a double click also loads the row for editing.
    connect(m_grid, &BookGrid::cellClicked, this, &SenderPage::cellClicked);
    connect(m_grid, &BookGrid::rowDoubleClicked, this, &SenderPage::loadCurrentRow);
}

void SenderPage::setEditState(bool adding)
{
    m_addButton->setEnabled(adding);
    m_changeButton->setEnabled(!adding);
}

SenderPage::~SenderPage() = default;

void SenderPage::clearEdits()
{
    m_edits->clear();
}

void SenderPage::setDateEdits(const QString& year, const QString& month, const QString& day)
{
    m_year->setText(year);
    m_month->setText(month);
    m_day->setText(day);
}

void SenderPage::setDated(bool dated)
{
    m_dated = dated;
    // A dated page offers 隐藏日期 and an undated one offers 显示日期, so the caption always names the
    // opposite action.
    m_dateToggle->setText(dated ? booktexts::hideDate() : booktexts::showDate());
}

void SenderPage::showDateOf(const QString& year, const QString& month, const QString& day)
{
    setDateEdits(year, month, day);
    // Any one non-empty part counts as dated. Example: year and day empty, month set, gives a
    // dated page whose edits show only the month.
    setDated(!year.isEmpty() || !month.isEmpty() || !day.isEmpty());
}

void SenderPage::showPage()
{
    // The date, and so the toggle caption, is read from whatever row the reopened query stands on.
    m_senders.reopen(statements::selectAll(m_senders.table()));
    showDateOf(m_senders.value(kYear), m_senders.value(kMonth), m_senders.value(kDay));
    // Only the bound edits clear; the date edits keep what showDateOf just put in them.
    clearEdits();
    emit pageRequested();
    m_edits->edits().first()->setFocus();
}

void SenderPage::startupDateStep()
{
    const QString year = m_senders.value(kYear);
    const QString month = m_senders.value(kMonth);
    const QString day = m_senders.value(kDay);
    // An undated current row stays undated with blank edits. A dated one has its stored date
    // replaced by today's, both in the edits and in the row through updateCurrent.
    if (year.isEmpty() && month.isEmpty() && day.isEmpty()) {
        setDated(false);
        setDateEdits({}, {}, {});
    } else {
        const StoredDate today = todayStoredDate();
        setDated(true);
        setDateEdits(today.year, today.month, today.day);
        m_senders.updateCurrent({{kYear, today.year}, {kMonth, today.month}, {kDay, today.day}});
    }
    // The name is copied whether or not the row is dated.
    m_chosenName->setText(m_senders.value(kName));
}

void SenderPage::toggleDate()
{
    // With no sender row there is nothing to date: the caption and the edits change, no row is written.
    const bool hasRow = !m_senders.eof();
    // Each call flips the state. Turning the date on always uses today's date, never a date stored
    // earlier.
    if (!m_dated) {
        const StoredDate today = todayStoredDate();
        setDated(true);
        setDateEdits(today.year, today.month, today.day);
        if (hasRow)
            m_senders.updateCurrent({{kYear, today.year}, {kMonth, today.month}, {kDay, today.day}});
    } else {
        setDated(false);
        setDateEdits({}, {}, {});
        // Clearing writes empty strings to all three columns, which showDateOf and startupDateStep
        // later read as undated.
        if (hasRow)
            m_senders.updateCurrent({{kYear, QString()}, {kMonth, QString()}, {kDay, QString()}});
    }
}

void SenderPage::cellClicked()
{
    m_chosenName->setText(m_senders.value(kName));
    showDateOf(m_senders.value(kYear), m_senders.value(kMonth), m_senders.value(kDay));
}

void SenderPage::loadCurrentRow()
{
    setEditState(false);
    // The mode switches to change before the edits are filled from the current row.
    m_edits->load(m_senders);
}

void SenderPage::add()
{
    // Unlike the recipient page, 备注 counts here, so text in any edit is enough to add a row.
    if (m_edits->allEmpty()) {
        m_messages.prompt(this, booktexts::senderEmpty());
        return;
    }
    RowValues row = m_edits->values();
    // Edit28 takes the new row's name before the append.
    m_chosenName->setText(row.value(kName));
    // The new row takes the date as the edits show it: today's date when dated, empty strings when
    // not.
    row.insert(kYear, m_year->text());
    row.insert(kMonth, m_month->text());
    row.insert(kDay, m_day->text());
    m_senders.append(row);
    clearEdits();
}

void SenderPage::change()
{
    // The page returns to add mode and the edits clear only once changeCurrentRow returns; the
    // date columns are not touched here.
    changeCurrentRow(this, *m_edits, m_senders, m_messages);
    setEditState(true);
    clearEdits();
}

void SenderPage::remove()
{
    // This deletes the grid's selected rows after a confirmation.
    confirmAndDeleteSelected(this, *m_grid, m_messages);
}

QString SenderPage::chosenSenderName() const
{
    // Returns the last name copied in by a cell click, add or startupDateStep, not a value read
    // from the query now.
    return m_chosenName->text();
}

} // namespace kelvaro
