#include "recipientpage.h"
#include "bookgrid.h"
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

#include <algorithm>

namespace kelvaro {

namespace {

struct EditSpec {
    const char* column;
    const char* objectName;
    int left, top, width;
};

// In column order, which is also the tab order. 备注 (Edit31) is last.
const EditSpec kEdits[] = {
    {"姓名", "Edit10", 88, 16, 137},     {"城市", "Edit11", 296, 16, 137},  {"收件单位", "Edit12", 506, 16, 335},
    {"邮编", "Edit13", 88, 43, 137},     {"地址", "Edit14", 296, 43, 545},  {"手机", "Edit15", 88, 70, 137},
    {"电话", "Edit16", 296, 70, 137},    {"内件品名", "Edit17", 506, 70, 335}, {"数量", "Edit18", 88, 97, 137},
    {"运单号", "Edit19", 296, 97, 137},  {"备注", "Edit31", 506, 97, 335},
};

} // namespace

RecipientPage::RecipientPage(BookQuery& recipients, MessageService& messages, QWidget* tabSheet)
    : QWidget(tabSheet), m_recipients(recipients), m_messages(messages)
{
    setObjectName(QStringLiteral("RecipientPage"));
    setGeometry(0, 0, tabSheet->width(), tabSheet->height());

    pagewidgets::verticalTitle(this, QStringLiteral("收件信息"));
    for (const EditSpec& entry : kEdits) {
        pagewidgets::labelBefore(this, QString::fromUtf8(entry.column), entry.left, entry.top);
        m_edits << pagewidgets::edit(this, QString::fromLatin1(entry.objectName), entry.left, entry.top, entry.width);
    }
    pagewidgets::sectionHeading(this, QStringLiteral("单项查询"), 40, 128);
    // The fixed search order: the last non-empty field decides.
    m_search = std::make_unique<SearchFields>(this, std::initializer_list<SearchFields::Field>{
                                                        {"姓名", "Edit20", 88, 152, 137, 13},
                                                        {"手机", "Edit21", 296, 152, 137, 13},
                                                        {"收件单位", "Edit29", 506, 152, 335, 14},
                                                        {"运单号", "Edit32", 88, 179, 137, 14}});
    QList<QLineEdit*> tabOrder = m_edits + m_search->edits();
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    m_addButton = pagewidgets::button(this, QStringLiteral("SpeedButton15"), QStringLiteral("添加"), 880, 15, 65);
    m_changeButton = pagewidgets::button(this, QStringLiteral("SpeedButton16"), QStringLiteral("修改"), 880, 42, 65);
    QToolButton* removeButton = pagewidgets::button(this, QStringLiteral("SpeedButton17"), QStringLiteral("删除"), 880, 69, 65);
    QToolButton* switchButton = pagewidgets::button(this, QStringLiteral("SpeedButton18"), QStringLiteral("切换"), 880, 96, 65);
    QToolButton* searchButton = pagewidgets::button(this, QStringLiteral("SpeedButton19"), QStringLiteral("查询"), 880, 151, 65);
    QToolButton* refreshButton = pagewidgets::button(this, QStringLiteral("SpeedButton20"), QStringLiteral("刷新"), 880, 178, 65);
    setEditState(true);

    QList<BookTableModel::Column> columns;
    const int widths[] = {60, 65, 100, 50, 200, 80, 90, 110, 40, 90, 90};
    int i = 0;
    for (const EditSpec& entry : kEdits) {
        const QString name = QString::fromUtf8(entry.column);
        columns.append({name, name, widths[i++]});
    }
    m_grid = new BookGrid(recipients, columns, this);
    m_grid->setObjectName(QStringLiteral("DBGridEh2"));
    m_grid->setGeometry(2, 211, 976, 296);
    m_grid->setToolTip(booktexts::doubleClickHint());

    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu8"));
    QAction* changeEntry = popup->addAction(QStringLiteral("修改记录"));
    changeEntry->setObjectName(QStringLiteral("N52"));
    QAction* removeEntry = popup->addAction(QStringLiteral("删除记录"));
    removeEntry->setObjectName(QStringLiteral("N53"));
    popup->addSeparator()->setObjectName(QStringLiteral("N163"));
    addColumnToggles(popup, m_grid,
                     {{"隐藏城市", 1, "N164", "N165"},
                      {"隐藏收件单位", 2, "N166", "N167"},
                      {"隐藏邮编", 3, "N168", "N169"},
                      {"隐藏运单号", 9, "N170", "N171"}});
    m_grid->setPopupMenu(popup);

    const auto guarded = [this](void (RecipientPage::*action)()) {
        return [this, action] { m_messages.guarded(this, [this, action] { (this->*action)(); }); };
    };
    connect(m_addButton, &QToolButton::clicked, this, guarded(&RecipientPage::add));
    connect(m_changeButton, &QToolButton::clicked, this, guarded(&RecipientPage::change));
    connect(removeButton, &QToolButton::clicked, this, guarded(&RecipientPage::remove));
    connect(switchButton, &QToolButton::clicked, this, &RecipientPage::switchRequested);
    connect(searchButton, &QToolButton::clicked, this, guarded(&RecipientPage::search));
    connect(refreshButton, &QToolButton::clicked, this, guarded(&RecipientPage::refresh));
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
    for (QLineEdit* e : m_edits)
        pagewidgets::empty(e);
}

void RecipientPage::clearEditsAndSearch()
{
    clearEdits();
    m_search->emptyAll();
}

void RecipientPage::showPage()
{
    // Edit31 (备注) and the 收件单位 / 运单号 search fields keep their text.
    for (int i = 0; i < 10; ++i)
        pagewidgets::empty(m_edits[i]);
    m_search->emptyNameAndMobile();
    emit pageRequested();
    m_edits.first()->setFocus();
}

void RecipientPage::loadCurrentRow()
{
    setEditState(false);
    for (int i = 0; i < m_edits.size(); ++i)
        m_edits[i]->setText(m_recipients.value(QString::fromUtf8(kEdits[i].column)));
}

void RecipientPage::add()
{
    // 备注 alone does not make a recipient: only Edit10..Edit19 are looked at.
    if (std::all_of(m_edits.cbegin(), m_edits.cbegin() + 10, [](const QLineEdit* e) { return e->text().isEmpty(); })) {
        m_messages.prompt(this, booktexts::recipientEmpty());
        return;
    }
    QHash<QString, QString> row;
    for (int i = 0; i < m_edits.size(); ++i)
        row.insert(QString::fromUtf8(kEdits[i].column), m_edits[i]->text());
    m_recipients.append(row);
    clearEdits();
}

void RecipientPage::change()
{
    if (m_recipients.rowCount() == 0) {
        m_messages.prompt(this, booktexts::nothingToChange());
    } else {
        QHash<QString, QString> changed;
        for (int i = 0; i < m_edits.size(); ++i)
            if (m_edits[i]->isModified())
                changed.insert(QString::fromUtf8(kEdits[i].column), m_edits[i]->text());
        m_recipients.updateCurrent(changed);
        m_messages.prompt(this, booktexts::changeDone());
    }
    setEditState(true);
    clearEdits();
}

void RecipientPage::remove()
{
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
