#pragma once

#include "templates/menutree.h"

class QMenu;
class QWidget;

namespace kelvaro {

class TemplatePrintWindow;

// One of the four template menus over its window: 23 courier entries, 36 leaves; a leaf
// opens the window on its template, modally.
QMenu* buildTemplateMenu(TemplateMenu which, TemplatePrintWindow* window, QWidget* parent);

} // namespace kelvaro
