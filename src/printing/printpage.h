#pragma once

#include "labellayout.h"
#include "pagelayout.h"
#include "pagepainter.h"

#include <QSizeF>

#include <variant>

class QPainter;

namespace kelvaro {

// A page of any kind a print job puts out: a waybill or a thermal label, each laid out once
// and painted by its own painter on any device.
using PrintPage = std::variant<PageLayout, LabelLayout>;

QSizeF paperSizeMm(const PrintPage& page);
void paintPage(QPainter& painter, const PrintPage& page, const PaintOptions& options = {});

} // namespace kelvaro
