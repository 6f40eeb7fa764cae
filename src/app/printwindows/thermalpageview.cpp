/*
 * Shows a thermal window's label, repainting it through the label painter in screen mode.
 */
#include "thermalpageview.h"

#include "printing/labelpainter.h"

#include <QPainter>

namespace kelvaro {

ThermalPageView::ThermalPageView(QWidget* parent) : QWidget(parent)
{
    // Marked opaque because paintEvent always fills its whole rect with white before drawing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(LabelLayout::bandSize());
}

void ThermalPageView::showLabel(LabelLayout label)
{
    m_label = std::move(label);
    update();
}

void ThermalPageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    paintLabel(painter, m_label, PaintOptions{PageMode::Screen, 1.0, nullptr, std::nullopt, false});
}

} // namespace kelvaro
