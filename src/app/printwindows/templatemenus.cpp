/*
 * Builds one template menu from the shared menu tree, using `which` to pick this menu's object
 * names from each entry. Every leaf is connected to open the given window modally on its own
 * caption and template number.
 */
#include "templatemenus.h"
#include "templateprintwindow.h"

#include <QMenu>

namespace kelvaro {

QMenu* buildTemplateMenu(TemplateMenu which, TemplatePrintWindow* window, QWidget* parent)
{
    // The index picks this menu's names from submenuNames and objectNames, so it must lie within
    // those arrays.
    const auto index = static_cast<size_t>(which);
    auto* menu = new QMenu(parent);
    menu->setObjectName(menuObjectName(which));
    for (const CourierEntry& courier : templateMenuTree()) {
        QMenu* target = menu;
        if (courier.isSubmenu()) {
            target = menu->addMenu(courier.caption);
            target->setObjectName(courier.submenuNames[index]);
            target->menuAction()->setObjectName(courier.submenuNames[index]);
        }
        for (const MenuLeaf& leaf : courier.leaves) {
            QAction* action = target->addAction(leaf.caption);
            action->setObjectName(leaf.objectNames[index]);
            // The caption and number are copied into locals and captured by value, so the slot
            // does not refer back into the tree. With window as the context object, Qt drops the
            // connection when the window is destroyed.
            const QString caption = leaf.windowCaption;
            const int number = leaf.templateNumber;
            QObject::connect(action, &QAction::triggered, window,
                             [window, caption, number] { window->openModal(caption, number); });
        }
    }
    return menu;
}

} // namespace kelvaro
