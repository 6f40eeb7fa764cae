#pragma once

#include "waybilltemplate.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace kelvaro {

// What a component of the thermal label prints.
enum class LabelKind {
    Brand,   // the product's own line
    Text,    // a fixed caption
    Date,    // the print date ("日期" until the first print or preview)
    Rule,    // a thin line across its width, halfway down its box
    Data,    // a column's text on one line, its box growing to the right
    Address, // a column's lines in a fixed block, cut at its edges
    Barcode, // a column as a Code 128 symbol over the box
};

// One printed component of the label, in millimetres from the label's top-left corner.
struct LabelComponent {
    QString name; // "QRDBText2": the object the position adjustment and the tests name
    LabelKind kind = LabelKind::Text;
    Side side = Side::Recipient; // Data, Address, Barcode
    QString column;              // Data, Address, Barcode
    QString caption;             // Text
    QRectF boxMm;
    QString fontFamily; // "宋体" or "黑体"; empty for rules and barcodes
    qreal pointSize = 0;
    bool bold = false;
};

// The label that the four thermal windows print: one layout for all of them.
struct ThermalLabel {
    // Paper 100.01 x 180.45 mm, portrait; the band on screen is 100.01 x 180.18 mm.
    static constexpr double kPaperWidthMm = 100.01;
    static constexpr double kPaperLengthMm = 180.45;
    static constexpr double kBandLengthMm = 180.18;

    std::vector<LabelComponent> components; // in painting order

    static QSizeF paperSizeMm() { return {kPaperWidthMm, kPaperLengthMm}; }
    const LabelComponent* find(const QString& name) const;
};

// Reads the label's table (tab-separated, one row per component); throws CatalogueError
// naming the line and the fault when a row is malformed, a component is missing, repeated or
// leaves the label.
ThermalLabel readThermalLabel(const QString& table);

// The table compiled into the program, and the label read from it once (a malformed table
// is a fault of the build and stops the program).
QString builtInThermalTable();
const ThermalLabel& thermalLabel();

} // namespace kelvaro
