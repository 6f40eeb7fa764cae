#include "bookgrid.h"

#include "app/messageservice.h"
#include "books/bookquery.h"
#include "books/booktexts.h"

#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace kelvaro {

BookGrid::BookGrid(BookQuery& query, QList<BookTableModel::Column> columns, QWidget* parent)
    : QTableView(parent), m_model(new BookTableModel(query, std::move(columns), this))
{
    // The data link between a book query and its grid: DataSource1 to DataSource3 for
    // ADOQuery1 to ADOQuery3.
    m_model->setObjectName(QStringLiteral("DataSource%1").arg(static_cast<int>(query.table()) + 1));
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setStyleSheet(QStringLiteral("QTableView { selection-background-color: #316ac5; gridline-color: #c0c0c0; }"));

    // Fixed row heights keep a grid of 100,000 rows as cheap as one of ten.
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(20);
    rows->setDefaultAlignment(Qt::AlignCenter);
    rows->setMinimumWidth(30);

    QHeaderView* titles = horizontalHeader();
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setSectionsClickable(true);
    titles->setSortIndicatorShown(true);
    titles->setSortIndicator(-1, Qt::AscendingOrder);
    titles->setHighlightSections(false);
    titles->setStretchLastSection(false);

    // The row indicator's first click made its row current; the second takes it.
    connect(rows, &QHeaderView::sectionDoubleClicked, this,
            [this](int) { emit rowDoubleClicked(m_model->query().currentRow()); });

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (current.isValid())
            m_model->query().setCurrentRow(current.row());
    });
    connect(&query, &BookQuery::currentRowChanged, this, &BookGrid::followQueryCursor);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { followQueryCursor(m_model->query().currentRow()); });
}

void BookGrid::followQueryCursor(int row)
{
    const QModelIndex target = row >= 0 ? m_model->index(row, std::max(0, currentIndex().column())) : QModelIndex();
    if (target.row() == currentIndex().row() && target.isValid() == currentIndex().isValid())
        return;
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    if (target.isValid())
        scrollTo(target);
}

std::vector<int> BookGrid::selectedBookRows() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void BookGrid::deleteSelectedRows()
{
    struct Suspended {
        QWidget* grid;
        ~Suspended() { grid->setUpdatesEnabled(true); }
    } suspended{this};
    setUpdatesEnabled(false);
    m_model->query().deleteRows(selectedBookRows());
    clearSelection();
}

void BookGrid::setPopupMenu(QMenu* menu)
{
    m_popup = menu;
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_popup->popup(viewport()->mapToGlobal(pos)); });
}

void BookGrid::setColumnShown(const QString& column, bool shown)
{
    const QList<BookTableModel::Column>& columns = m_model->bookColumns();
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name == column)
            setColumnHidden(i, !shown);
    fitColumns();
}

QList<BookTableModel::Column> gridColumns(BookTable book, const QHash<QString, int>& widths, const QStringList& leftOut,
                                          const QHash<QString, QString>& titles)
{
    QList<BookTableModel::Column> columns;
    for (const QString& name : bookColumns(book))
        if (!leftOut.contains(name))
            columns.append({name, titles.value(name, name), widths.value(name)});
    return columns;
}

QItemSelectionModel::SelectionFlags BookGrid::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // No event: the row numbers on the left (click or drag) select rows as usual.
    if (!event)
        return QTableView::selectionCommand(index, event);
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::MouseButtonDblClick:
        modifiers = static_cast<const QMouseEvent*>(event)->modifiers();
        break;
    case QEvent::KeyPress:
        modifiers = static_cast<const QKeyEvent*>(event)->modifiers();
        break;
    default:
        break;
    }
    // A plain click or cursor key only moves the current row; Ctrl and Shift select. A
    // plain click also drops an earlier selection, so 删除 never takes rows the user has
    // since clicked away from.
    if (!(modifiers & (Qt::ControlModifier | Qt::ShiftModifier)))
        return event->type() == QEvent::MouseButtonPress ? QItemSelectionModel::Clear : QItemSelectionModel::NoUpdate;
    return QTableView::selectionCommand(index, event);
}

void BookGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fitColumns();
}

void BookGrid::mousePressEvent(QMouseEvent* event)
{
    // Choosing a row is a left click; any other button leaves the current row (and so the
    // chosen sender) alone: the right button only opens the popup menu.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        emit cellClicked(index.row());
}

void BookGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    // Anywhere in the grid, below the last row too, a double click takes the current row.
    if (event->button() == Qt::LeftButton)
        emit rowDoubleClicked(m_model->query().currentRow());
}

void BookGrid::fitColumns()
{
    const int available = viewport()->width();
    if (available <= 0)
        return;
    // Relative widths stretched to the visible columns; a column the user drags keeps its
    // width until the grid is resized or a column is hidden or shown.
    QList<int> shares;
    int total = 0;
    const auto& columns = m_model->bookColumns();
    for (int c = 0; c < columns.size(); ++c) {
        const int share = isColumnHidden(c) ? 0 : columns[c].relativeWidth;
        shares << share;
        total += share;
    }
    if (total <= 0)
        return;
    int used = 0;
    int lastShown = -1;
    for (int c = 0; c < columns.size(); ++c) {
        if (shares[c] == 0)
            continue;
        const int width = available * shares[c] / total;
        horizontalHeader()->resizeSection(c, width);
        used += width;
        lastShown = c;
    }
    if (lastShown >= 0)
        horizontalHeader()->resizeSection(lastShown, horizontalHeader()->sectionSize(lastShown) + available - used);
}

void confirmAndDeleteSelected(QWidget* page, BookGrid& grid, MessageService& messages)
{
    if (grid.selectedBookRows().empty()) {
        messages.message(page, booktexts::promptCaption(), booktexts::selectRowsFirst(), MessageService::Icon::Information,
                         MessageService::Buttons::Ok);
        return;
    }
    if (messages.message(page, booktexts::promptCaption(), booktexts::confirmDelete(), MessageService::Icon::Warning,
                         MessageService::Buttons::OkCancel) != MessageService::Answer::Ok)
        return;
    if (grid.bookModel()->query().rowCount() > 0)
        grid.deleteSelectedRows();
}

} // namespace kelvaro

namespace kelvaro {

const QHash<QString, int>& recipientGridWidths()
{
    static const QHash<QString, int> widths = {
        {QStringLiteral("姓名"), 60},     {QStringLiteral("城市"), 65},  {QStringLiteral("收件单位"), 100},
        {QStringLiteral("邮编"), 50},     {QStringLiteral("地址"), 200}, {QStringLiteral("手机"), 80},
        {QStringLiteral("电话"), 90},     {QStringLiteral("内件品名"), 110}, {QStringLiteral("数量"), 40},
        {QStringLiteral("运单号"), 90},   {QStringLiteral("备注"), 90},
    };
    return widths;
}

} // namespace kelvaro
