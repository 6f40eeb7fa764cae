#pragma once

#include "printing/labelprinter/labelprinterchoice.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace kelvaro {

// 标签打印机设置: how 直接打印 of the thermal windows prints on this computer. The choice is
// saved when 确定 is pressed.
class LabelPrinterDialog : public QDialog {
    Q_OBJECT
public:
    LabelPrinterDialog(const LabelPrinterChoice& choice, QWidget* parent);

    LabelPrinterChoice choice() const;

    void accept() override;

private:
    void showChoice(const LabelPrinterChoice& choice);
    void followMethod();
    void followConnection();

    QComboBox* m_method = nullptr;
    QComboBox* m_connection = nullptr;
    QLineEdit* m_address = nullptr;
    QComboBox* m_dpi = nullptr;
    QSpinBox* m_darkness = nullptr;
    QSpinBox* m_speed = nullptr;
    QDoubleSpinBox* m_gap = nullptr;
    QList<QWidget*> m_printerFields;
};

} // namespace kelvaro
