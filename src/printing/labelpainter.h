#pragma once

#include "labellayout.h"
#include "pagepainter.h"

class QPainter;

namespace kelvaro {

// Paints a laid-out label with its origin at the painter's origin (the paper's top-left
// corner): texts black on white, the address blocks cut at their boxes, the rules, and the
// barcodes' bars last, so nothing covers them. On screen the blank label lies beneath and
// each address block shows as its memo; the background is never printed.
void paintLabel(QPainter& painter, const LabelLayout& label, const PaintOptions& options = {});

} // namespace kelvaro
