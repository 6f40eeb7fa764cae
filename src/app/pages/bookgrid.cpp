#include "bookgrid.h"

#include "pagewidgets.h"

#include "app/messageservice.h"
#include "books/bookquery.h"
#include "books/booktexts.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QToolTip>

#include <algorithm>

namespace kelvaro {

namespace {

// The grids draw in 宋体 like the rest of the pages; titles in bold.
constexpr int kFontPixels = 14;

// The values a column is made for, which its default width shows whole.
QString typicalValue(const QString& column)
{
    static const QHash<QString, QString> values = {
        {QStringLiteral("邮编"), QStringLiteral("888888")},
        {QStringLiteral("手机"), QStringLiteral("88888888888")},
        {QStringLiteral("电话"), QStringLiteral("0571-88888888")},
    };
    return values.value(column);
}

} // namespace

BookGrid::BookGrid(BookQuery& query, QList<BookTableModel::Column> columns, QWidget* parent)
    : QTableView(parent), m_model(new BookTableModel(query, std::move(columns), this))
{
    // The data link between a book query and its grid: DataSource1 to DataSource3 for
    // ADOQuery1 to ADOQuery3.
    m_model->setObjectName(QStringLiteral("DataSource%1").arg(static_cast<int>(query.table()) + 1));
    setFont(pagewidgets::songFont(kFontPixels));
    m_model->setFont(font());
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setStyleSheet(QStringLiteral("QTableView { selection-background-color: #316ac5; gridline-color: #c0c0c0; }"));

    // Fixed row heights keep a grid of 100,000 rows as cheap as one of ten. Set before the
    // model comes: afterwards each setting would touch every row.
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(20);
    rows->setDefaultAlignment(Qt::AlignCenter);
    rows->setMinimumWidth(30);
    setModel(m_model);

    QHeaderView* titles = horizontalHeader();
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setSectionsClickable(true);
    titles->setSortIndicatorShown(true);
    titles->setSortIndicator(-1, Qt::AscendingOrder);
    titles->setHighlightSections(false);
    titles->setStretchLastSection(false);
    // A drag on a title's edge: from now on every width stays as it is.
    connect(titles, &QHeaderView::sectionResized, this, [this] {
        if (!m_fitting)
            m_widthsSetByUser = true;
    });

    // The row indicator's first click made its row current; the second takes it.
    connect(rows, &QHeaderView::sectionDoubleClicked, this,
            [this](int) { emit rowDoubleClicked(m_model->query().currentRow()); });

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (current.isValid())
            m_model->query().setCurrentRow(current.row());
    });
    connect(&query, &BookQuery::currentRowChanged, this, &BookGrid::followQueryCursor);
    // Rows selected for deletion are fixed as they are selected, not when 删除 is pressed.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection& selected) {
        int last = -1;
        for (const QItemSelectionRange& range : selected)
            last = std::max(last, range.bottom());
        m_model->query().fixRowsUpTo(last);
    });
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
    // From the selection's ranges: a selection dragged over 100,000 rows is one range, not
    // 100,000 indexes.
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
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
    m_fitting = true;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name == column)
            setColumnHidden(i, !shown);
    m_fitting = false;
    // A column shown again comes back at the width it had; the others keep theirs once the
    // user has set any.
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
    // Only a change of width refits: a scroll bar coming or going changes the height.
    if (viewport()->width() != m_fittedWidth)
        fitColumns();
}

bool BookGrid::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        // The cell's delegate needs this much room for the whole text; the grid line takes one pixel.
        if (index.isValid() && sizeHintForIndex(index).width() > columnWidth(index.column()) - 1) {
            QToolTip::showText(help->globalPos(), index.data().toString(), viewport(), visualRect(index));
            return true;
        }
    }
    return QTableView::viewportEvent(event);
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

int BookGrid::textWidth(const QString& text) const
{
    // What the cell's delegate asks for the text, margins included.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.text = text;
    option.features |= QStyleOptionViewItem::HasDisplay;
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width();
}

int BookGrid::minimumWidth(int column) const
{
    // The title in bold within the header's margins (a sort marker, when one shows, may
    // cover its end); a value as its cell draws it, and the grid line takes one pixel.
    const QHeaderView* titles = horizontalHeader();
    const int margin = titles->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, titles);
    const QFont bold = m_model->headerData(column, Qt::Horizontal, Qt::FontRole).value<QFont>();
    const int title = QFontMetrics(bold).horizontalAdvance(m_model->bookColumns()[column].title) + 2 * margin + 2;
    const QString value = typicalValue(m_model->bookColumns()[column].name);
    return std::max(title, value.isEmpty() ? 0 : textWidth(value) + 1);
}

void BookGrid::fitColumns()
{
    const int available = viewport()->width();
    if (available <= 0 || m_widthsSetByUser)
        return;
    m_fittedWidth = available;
    m_fitting = true;
    // Relative widths stretched to the visible columns; a column whose share is too narrow
    // for its title or values gets what it needs, taken from the others' shares.
    const auto& columns = m_model->bookColumns();
    const int count = static_cast<int>(columns.size());
    std::vector<int> widths(static_cast<size_t>(count), 0);
    std::vector<bool> fixed(static_cast<size_t>(count), false);
    int lastShown = -1;
    for (int c = 0; c < count; ++c)
        if (!isColumnHidden(c) && columns[c].relativeWidth > 0)
            lastShown = c;
    for (bool changed = true; changed;) {
        changed = false;
        int share = 0;
        int room = available;
        for (int c = 0; c < count; ++c) {
            if (isColumnHidden(c) || columns[c].relativeWidth <= 0)
                continue;
            if (fixed[static_cast<size_t>(c)])
                room -= widths[static_cast<size_t>(c)];
            else
                share += columns[c].relativeWidth;
        }
        for (int c = 0; c < count && share > 0; ++c) {
            if (isColumnHidden(c) || columns[c].relativeWidth <= 0 || fixed[static_cast<size_t>(c)])
                continue;
            const int width = std::max(0, room) * columns[c].relativeWidth / share;
            const int needed = minimumWidth(c);
            widths[static_cast<size_t>(c)] = std::max(width, needed);
            if (width < needed) {
                fixed[static_cast<size_t>(c)] = true;
                changed = true;
            }
        }
    }
    int used = 0;
    for (int c = 0; c < count; ++c)
        used += widths[static_cast<size_t>(c)];
    // Rounding leaves a few pixels: the last column takes them, never below its own need.
    if (lastShown >= 0 && used < available)
        widths[static_cast<size_t>(lastShown)] += available - used;
    for (int c = 0; c < count; ++c)
        if (widths[static_cast<size_t>(c)] > 0)
            horizontalHeader()->resizeSection(c, widths[static_cast<size_t>(c)]);
    m_fitting = false;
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
