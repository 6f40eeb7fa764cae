#pragma once

class QMenu;
class QWidget;

namespace kelvaro {

class ThermalPrintWindow;

// PopupMenu9 (recipient book: N159, N160) or PopupMenu10 (import book: N161, N162): 单张打印
// and 批量打印 of 100 x 180 mm labels, each opening its thermal window modally.
QMenu* buildThermalMenu(bool importBook, ThermalPrintWindow* single, ThermalPrintWindow* batch, QWidget* parent);

} // namespace kelvaro
