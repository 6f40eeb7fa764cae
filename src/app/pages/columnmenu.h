#pragma once

#include <QString>

class QMenu;

namespace kelvaro {

class BookGrid;

// A pair of popup entries with one caption ("隐藏" and the column) that works as one checkable entry: the one
// without check mark shows while the grid column is visible and hides it; its twin with
// check mark shows while the column is hidden and shows it again. Only the screen changes.
struct ColumnToggle {
    const char* column;    // the book column the entries hide and show
    const char* hideEntry; // objectName of the entry without check mark
    const char* showEntry; // objectName of the entry with check mark
};

void addColumnToggles(QMenu* menu, BookGrid* grid, std::initializer_list<ColumnToggle> toggles);

} // namespace kelvaro
