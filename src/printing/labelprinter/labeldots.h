#pragma once

#include "printing/labellayout.h"

#include <QImage>
#include <QSize>

namespace kelvaro {

// A label as a thermal printer's head prints it: one bit a dot, at the printer's own
// resolution. The paper is 100.01 x 180.45 mm: 800 x 1443 dots at 203 dpi (8 dots a mm),
// 1181 x 2131 at 300 dpi.
QSize labelDotsSize(int dpi);

// The label painted as on paper, each dot black where the painted page is darker than half
// grey. A barcode's bars are then set on whole dots: every module the same whole number of
// dots (its layout's dots at 203 dpi, the nearest whole number at 300), so that no bar or
// space gains or loses a dot to the rounding of its edges. QImage::Format_Mono, where 1 is
// black.
QImage labelDots(const LabelLayout& label, int dpi);

// The same for the labels of a job one after another, on buffers kept from one to the next.
class LabelDots {
public:
    explicit LabelDots(int dpi);
    // Valid until the next draw.
    const QImage& draw(const LabelLayout& label);

private:
    int m_dpi;
    QImage m_grey;
    QImage m_dots;
};

} // namespace kelvaro
