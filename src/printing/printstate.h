#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPoint>
#include <QString>

#include <optional>

namespace kelvaro {

// The column texts of one book row by column name; empty when there is no row.
using RowValues = QHash<QString, QString>;

// A font the user chose for the fields of a window ("设置字体"): typeface, size, style and
// effects in the font, its colour beside it.
struct FieldFont {
    QFont font;
    QColor color = Qt::black;
};

// What a template window keeps for the whole run: the user's font for its fields (none:
// the catalogue fonts) and the shift of its fields and brand lines in px.
struct PrintState {
    std::optional<FieldFont> fontOverride;
    QPoint shift;
};

} // namespace kelvaro
