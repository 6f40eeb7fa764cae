/*
 * Adds two popup entries with one caption for each column given and wires them so one shows at a
 * time: hiding the grid column swaps in the checked twin, and showing it swaps back.
 */
#include "columnmenu.h"
#include "bookgrid.h"

#include "books/booktexts.h"

#include <QMenu>

namespace kelvaro {

void addColumnToggles(QMenu* menu, BookGrid* grid, std::initializer_list<ColumnToggle> toggles)
{
    for (const ColumnToggle& toggle : toggles) {
        const QString column = QString::fromUtf8(toggle.column);
        const QString caption = booktexts::hideColumn(column);
        QAction* hide = menu->addAction(caption);
        hide->setObjectName(QString::fromLatin1(toggle.hideEntry));
        // Not checkable: an unchecked entry would still draw an empty check box.
        QAction* show = menu->addAction(caption);
        show->setObjectName(QString::fromLatin1(toggle.showEntry));
        show->setCheckable(true);
        show->setChecked(true);
        show->setVisible(false);
        // Using grid as context ends both connections when the grid is destroyed.
        QObject::connect(hide, &QAction::triggered, grid, [=] {
            hide->setVisible(false);
            show->setVisible(true);
            grid->setColumnShown(column, false);
        });
        QObject::connect(show, &QAction::triggered, grid, [=] {
            // Triggering a checkable action toggles it off first, so the check is set again or the
            // twin would reappear unchecked.
            show->setChecked(true);
            show->setVisible(false);
            hide->setVisible(true);
            grid->setColumnShown(column, true);
        });
    }
}

} // namespace kelvaro
