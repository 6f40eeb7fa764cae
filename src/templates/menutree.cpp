/*
 * Builds the shared template menu tree by joining the menus table to the catalogue's templates and
 * checking that each side names the other exactly once. readMenuTree first reads every row into
 * two lookups: leaf names keyed by template number, and submenu names keyed by courier caption. It
 * then groups the templates by courier in order of first appearance and sorts the leaves of a
 * courier with several templates by variant. Each name is taken out of its lookup as it is used,
 * so names left over at the end, or missing when needed, raise CatalogueError through the table
 * reader. templateMenuTree hands out the tree that the built-in catalogue holds.
 */
#include "menutree.h"
#include "catalogue.h"
#include "tablereader.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>

namespace kelvaro {

namespace {

// A courier's templates appear in its submenu in this order.
const QStringList& variantOrder()
{
    // A variant caption's index in this list is its sort key. A caption outside the list is
    // rejected before sorting, so indexOf never yields -1 inside the sort.
    static const QStringList order = {QStringLiteral("模板一"), QStringLiteral("模板二"), QStringLiteral("模板三"),
                                      QStringLiteral("模板四"), QStringLiteral("模板五")};
    return order;
}

// One row of the menus table: the item's object name in each of the four menus, the caption of the
// window it opens (leaves only), and the row's line for later messages.
struct MenuNames {
    std::array<QString, 4> names;
    QString windowCaption;
    int line = 0;
};

} // namespace

std::vector<CourierEntry> readMenuTree(const QString& menusTable, const std::vector<WaybillTemplate>& templates)
{
    const TableReader table(QStringLiteral("menus"), menusTable);
    QHash<int, MenuNames> leafNames;
    QHash<QString, MenuNames> submenuNames;
    // One set per menu column. An item name may repeat across menus but not within one, so a name
    // used in menu 1 can still appear in menu 2.
    std::array<QSet<QString>, 4> used;
    for (const TableRow& row : table.rows()) {
        table.expectCells(row, 6);
        MenuNames entry;
        entry.line = row.line;
        for (size_t m = 0; m < entry.names.size(); ++m) {
            const QString& name = row.cells[static_cast<int>(m) + 1];
            if (name.isEmpty())
                table.fail(row, QStringLiteral("no item name for menu %1").arg(m + 1));
            if (used[m].contains(name))
                table.fail(row, QStringLiteral("item name \"%1\" used twice in one menu").arg(name));
            used[m].insert(name);
            entry.names[m] = name;
        }
        entry.windowCaption = row.cells[5];
        // A key that parses as a whole number is a template leaf; anything else is a courier
        // caption naming a submenu. table.integer then checks the 1..36 range, so key "37" parses
        // here but fails there.
        const QString& key = row.cells[0];
        bool isNumber = false;
        key.toInt(&isNumber);
        if (isNumber) {
            const int number = table.integer(row, 0, 1, Catalogue::kTemplateCount);
            if (leafNames.contains(number))
                table.fail(row, QStringLiteral("template %1 named twice").arg(number));
            leafNames.insert(number, entry);
        } else {
            if (submenuNames.contains(key))
                table.fail(row, QStringLiteral("submenu \"%1\" named twice").arg(key));
            // Only leaves carry a window caption, so a submenu row must leave cell 6 empty.
            if (!entry.windowCaption.isEmpty())
                table.fail(row, QStringLiteral("a submenu opens no window"));
            submenuNames.insert(key, entry);
        }
    }

    // The couriers by their first template number, each with its templates.
    std::vector<std::vector<const WaybillTemplate*>> couriers;
    // Couriers keep the order in which they first occur in templates, and each group keeps
    // template order until the sort below; each template costs a linear scan of the groups so far.
    for (const WaybillTemplate& t : templates) {
        auto same = std::find_if(couriers.begin(), couriers.end(),
                                 [&](const auto& list) { return list.front()->courier == t.courier; });
        if (same == couriers.end())
            couriers.push_back({&t});
        else
            same->push_back(&t);
    }

    std::vector<CourierEntry> tree;
    for (auto& list : couriers) {
        const QString caption = list.front()->courier;
        CourierEntry courier;
        courier.caption = caption;
        // A courier with one template becomes a plain entry whose single leaf takes the courier
        // caption. A courier with two or more needs a submenu row, variant captions from 模板一 to
        // 模板五, and no variant used twice.
        const bool several = list.size() > 1;
        if (several) {
            if (!submenuNames.contains(caption))
                table.fail(QStringLiteral("no submenu for \"%1\", which has %2 templates").arg(caption).arg(list.size()));
            // take removes the submenu's names, so any still left after the loop belong to no
            // courier with several templates.
            courier.submenuNames = submenuNames.take(caption).names;
            for (const WaybillTemplate* t : list)
                if (!variantOrder().contains(t->variant))
                    table.fail(QStringLiteral("template %1 of \"%2\" has no variant caption 模板一 to 模板五").arg(t->number).arg(caption));
            std::sort(list.begin(), list.end(), [](const WaybillTemplate* a, const WaybillTemplate* b) {
                return variantOrder().indexOf(a->variant) < variantOrder().indexOf(b->variant);
            });
            // After sorting, equal variants sit side by side, so comparing neighbours finds every
            // duplicate.
            for (size_t i = 1; i < list.size(); ++i)
                if (list[i]->variant == list[i - 1]->variant)
                    table.fail(QStringLiteral("\"%1\" has two templates %2").arg(caption, list[i]->variant));
        } else if (!list.front()->variant.isEmpty()) {
            table.fail(QStringLiteral("template %1 is the only one of \"%2\" but has a variant caption")
                           .arg(list.front()->number)
                           .arg(caption));
        }
        for (const WaybillTemplate* t : list) {
            if (!leafNames.contains(t->number))
                table.fail(QStringLiteral("no menu item for template %1").arg(t->number));
            // take removes the leaf, so numbers still left at the end name templates absent from
            // the catalogue. A leaf with an empty window caption opens its window under the
            // courier caption.
            const MenuNames names = leafNames.take(t->number);
            courier.leaves.push_back({several ? t->variant : caption, t->number,
                                      names.windowCaption.isEmpty() ? caption : names.windowCaption, names.names});
        }
        tree.push_back(std::move(courier));
    }
    // Only the first leftover in hash order is reported, since fail throws.
    if (!submenuNames.isEmpty())
        table.fail(QStringLiteral("submenu \"%1\" is no courier with several templates").arg(submenuNames.begin().key()));
    if (!leafNames.isEmpty())
        table.fail(QStringLiteral("template %1 is not in the catalogue").arg(leafNames.begin().key()));
    return tree;
}

const std::vector<CourierEntry>& templateMenuTree()
{
    return builtInCatalogue().menuTree();
}

// The empty string after the switch is reached only by a value outside the four enumerators.
QString menuObjectName(TemplateMenu menu)
{
    switch (menu) {
    case TemplateMenu::SingleRecipient: return QStringLiteral("PopupMenu1");
    case TemplateMenu::BatchRecipient: return QStringLiteral("PopupMenu2");
    case TemplateMenu::SingleImport: return QStringLiteral("PopupMenu5");
    case TemplateMenu::BatchImport: return QStringLiteral("PopupMenu6");
    }
    return {};
}

} // namespace kelvaro
