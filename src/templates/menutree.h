#pragma once

#include <QString>

#include <array>
#include <vector>

namespace kelvaro {

// The four template menus share one tree: 23 courier entries, a submenu "模板一".."模板五"
// for a courier with several templates, 36 leaves in all. Item names differ per menu. The
// tree is built from the catalogue's templates (captions, numbers, order) and its menus
// table (item names), and loads with the catalogue.
enum class TemplateMenu {
    SingleRecipient = 0, // PopupMenu1: 单张打印 over the recipient book (TDdForm)
    BatchRecipient = 1,  // PopupMenu2: 批量打印 over the recipient book (TPdForm)
    SingleImport = 2,    // PopupMenu5: 单张打印 over the import book (TEddForm)
    BatchImport = 3,     // PopupMenu6: 批量打印 over the import book (TPedForm)
};

struct MenuLeaf {
    QString caption;                      // "模板一" .. or the courier's caption for a plain entry
    int templateNumber;                   // 1..36
    QString windowCaption;                // the caption the opened window gets
    std::array<QString, 4> objectNames;   // per TemplateMenu
};

struct CourierEntry {
    QString caption;                      // "申通快递单模板"
    std::array<QString, 4> submenuNames;  // empty for a plain entry
    std::vector<MenuLeaf> leaves;         // one leaf for a plain entry
    bool isSubmenu() const { return !submenuNames[0].isEmpty(); }
};

struct WaybillTemplate;

// Builds the tree from the menus table over the templates; throws CatalogueError when the
// table is malformed or does not name every template and submenu exactly once.
std::vector<CourierEntry> readMenuTree(const QString& menusTable, const std::vector<WaybillTemplate>& templates);

// The tree of the built-in catalogue.
const std::vector<CourierEntry>& templateMenuTree();
QString menuObjectName(TemplateMenu menu); // "PopupMenu1", "PopupMenu2", "PopupMenu5", "PopupMenu6"

} // namespace kelvaro
