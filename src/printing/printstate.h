#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPoint>
#include <QString>

#include <algorithm>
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

// A shift as laid out: any sum of amounts is accepted, and what reaches the layout is kept
// at most a million pixels (about 260 m) off the page, so pixel coordinates never overflow.
inline QPoint layoutShift(qint64 dx, qint64 dy)
{
    constexpr qint64 kFarOff = 1'000'000;
    return {int(std::clamp(dx, -kFarOff, kFarOff)), int(std::clamp(dy, -kFarOff, kFarOff))};
}

} // namespace kelvaro
