#pragma once

#include "formlayout.h"
#include "templates/waybilltemplate.h"

#include <QImage>

namespace kelvaro {

// The picture of the blank waybill shown behind the fields on screen: the form of
// formlayout.h drawn at the template's picture size (laid out in band px and scaled to it).
// It is never printed and never previewed.
QImage drawBackgroundPicture(const WaybillTemplate& waybill);

} // namespace kelvaro
