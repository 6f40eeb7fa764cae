#pragma once

#include "templates/waybilltemplate.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

namespace kelvaro {

// The blank waybill shown behind the fields on screen, as a shipper knows the couriers'
// forms: a header with the courier and the service, the boxes of the printed fields with
// their captions before or above them, and the parts of the form no value is printed on
// (waybill number and barcode, weight and charges, the terms and the recipient's
// signature). It only helps the eye: it is never printed and never previewed. This is
// where everything goes, in band px; backgroundpicture.h paints it.

// "申通快递 STO EXPRESS": the header of the courier's form.
QString courierTitle(const WaybillTemplate& waybill);
QColor courierColor(const WaybillTemplate& waybill);
// The service a variant of a courier's form is for ("标准快递", "特快专递" …): the variants
// of one courier tell themselves apart by it and by the arrangement of their form.
QString serviceName(const WaybillTemplate& waybill);

// The caption of a field's box on the form: 寄件人姓名, 收件人地址, 目的地, 年 …, and a
// shorter one for tight spots.
QString fieldLabel(const PrintField& field);
QString shortFieldLabel(const PrintField& field);

// A field's caption: before its box, level with its first line, or above it.
struct LabelPlacement {
    int fieldNumber = 0;
    QString text;
    int pixelSize = 0;
    QRectF rect;
};

// A part of the printed form that carries no value.
struct FormArea {
    enum class Kind { WaybillNumber, Charges, Terms };
    Kind kind;
    QRectF rect;
    QString title;
    QStringList cells; // the captions of its boxes, or its lines of small print
};

struct FormLayout {
    QRectF frame;        // the form's outer edge
    QRectF inside;       // where captions and areas may go: inside the frame, off its edge
    QRectF title;        // the courier's name
    QRectF service;      // the service and the form's name, top right
    int labelPixelSize = 0; // one caption size for the whole form
    std::vector<LabelPlacement> labels;
    std::vector<FormArea> areas;
};

FormLayout layoutForm(const WaybillTemplate& waybill);

// The captions alone.
inline std::vector<LabelPlacement> placeFieldLabels(const WaybillTemplate& waybill) { return layoutForm(waybill).labels; }

} // namespace kelvaro
