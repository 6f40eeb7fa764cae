#pragma once

#include "templates/waybilltemplate.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <vector>

namespace kelvaro {

// The blank waybill shown behind the fields on screen, drawn at run time: the courier's
// name as a header, an outer frame and a thin labelled box where each field prints. It
// only helps the eye; it is never printed and never previewed.

// "申通快递 STO EXPRESS": the header of the courier's form.
QString courierTitle(const WaybillTemplate& waybill);
QColor courierColor(const WaybillTemplate& waybill);

// The caption of a field's box on the form: 寄件人姓名, 收件人地址, 目的地, 年 …, and a
// shorter one for tight spots.
QString fieldLabel(const PrintField& field);
QString shortFieldLabel(const PrintField& field);

// Where a box's caption goes, in band px: outside the box, so the memo that covers the
// box on screen leaves it readable.
struct LabelPlacement {
    int fieldNumber = 0;
    QString text;
    int pixelSize = 0;
    QRectF rect;
};
std::vector<LabelPlacement> placeFieldLabels(const WaybillTemplate& waybill);

// The picture at the template's picture size, laid out in band px and scaled to it.
QImage drawBackgroundPicture(const WaybillTemplate& waybill);

} // namespace kelvaro
