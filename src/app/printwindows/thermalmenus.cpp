/*
 * Builds the thermal popup menu with two actions, single and batch. The book the labels draw from
 * picks the menu's and the actions' object names, and each action opens its window modally with
 * the thermal caption.
 */
#include "thermalmenus.h"
#include "printtexts.h"
#include "thermalprintwindow.h"

#include <QMenu>

namespace kelvaro {

QMenu* buildThermalMenu(bool importBook, ThermalPrintWindow* single, ThermalPrintWindow* batch, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(importBook ? QStringLiteral("PopupMenu10") : QStringLiteral("PopupMenu9"));
    const struct {
        const char* objectName;
        QString caption;
        ThermalPrintWindow* window;
    } entries[] = {{importBook ? "N161" : "N159", printtexts::thermalSingle(), single},
                   {importBook ? "N162" : "N160", printtexts::thermalBatch(), batch}};
    for (const auto& entry : entries) {
        QAction* action = menu->addAction(entry.caption);
        action->setObjectName(QString::fromLatin1(entry.objectName));
        ThermalPrintWindow* window = entry.window;
        // The window is both the captured pointer and the connection's context, so the action
        // stops reaching it once that window is destroyed.
        QObject::connect(action, &QAction::triggered, window, [window] { window->openModal(printtexts::thermalCaption()); });
    }
    return menu;
}

} // namespace kelvaro
