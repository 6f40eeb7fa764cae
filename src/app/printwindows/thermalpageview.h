#pragma once

#include "printing/labellayout.h"

#include <QWidget>

namespace kelvaro {

// The label on show in a thermal window: the drawn blank label at 100 % with the label over
// it and a read-only memo for each address block, painted by the one label painter from the
// same layout that prints.
class ThermalPageView : public QWidget {
    Q_OBJECT
public:
    explicit ThermalPageView(QWidget* parent = nullptr);

    void showLabel(LabelLayout label);
    const LabelLayout& label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LabelLayout m_label;
};

} // namespace kelvaro
