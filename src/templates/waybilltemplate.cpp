/*
 * Gives the template windows their object names and the reverse lookup, classifies windows as
 * batch or import, and converts a template's paper size to whole screen pixels at 96 per inch.
 */
#include "waybilltemplate.h"

#include <cmath>

namespace kelvaro {

QString windowName(TemplateWindow window)
{
    switch (window) {
    case TemplateWindow::RecipientSingle: return QStringLiteral("TDdForm");
    case TemplateWindow::ImportSingle: return QStringLiteral("TEddForm");
    case TemplateWindow::RecipientBatch: return QStringLiteral("TPdForm");
    case TemplateWindow::ImportBatch: return QStringLiteral("TPedForm");
    }
    return {};
}

std::optional<TemplateWindow> windowFromName(const QString& name)
{
    // Scanning kTemplateWindows through windowName keeps the two directions in step; an unknown
    // name gives nullopt.
    for (TemplateWindow window : kTemplateWindows)
        if (windowName(window) == name)
            return window;
    return std::nullopt;
}

bool isBatchWindow(TemplateWindow window)
{
    return window == TemplateWindow::RecipientBatch || window == TemplateWindow::ImportBatch;
}

bool isImportWindow(TemplateWindow window)
{
    return window == TemplateWindow::ImportSingle || window == TemplateWindow::ImportBatch;
}

QSize WaybillTemplate::bandSize() const
{
    // 230 and 229.92 mm both come to 869 px, 215.9 mm to 816 px.
    return {units::wholePxFromMm(paperWidthMm), units::wholePxFromMm(paperLengthMm)};
}

// Indexes by position from 1, so field(1) is fields[0]; 0 or a number past the end gives null.
const PrintField* WaybillTemplate::field(int fieldNumber) const
{
    if (fieldNumber < 1 || fieldNumber > static_cast<int>(fields.size()))
        return nullptr;
    return &fields[static_cast<size_t>(fieldNumber - 1)];
}

namespace units {

// lround rounds to the nearest pixel, halves away from zero: 230 mm is 869.29 px and gives 869.
int wholePxFromMm(double mm)
{
    return static_cast<int>(std::lround(pxFromMm(mm)));
}

} // namespace units
} // namespace kelvaro
