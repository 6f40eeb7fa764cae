#pragma once

#include "menutree.h"
#include "waybilltemplate.h"

#include <QString>

#include <array>
#include <stdexcept>
#include <vector>

namespace kelvaro {

// A table of the catalogue that does not hold what it must: the message names the table,
// the line and what is wrong.
class CatalogueError : public std::runtime_error {
public:
    explicit CatalogueError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The 36 waybill templates of the four template windows, built from six tab-separated
// tables: templates (one row per template), fields (one row per field, 648 in all),
// brand lines (one row per template, a position per window), the per-window overrides
// applied on top of the common values, the item names of the template menus, and the
// title and ink of each courier's drawn blank form.
class Catalogue {
public:
    static constexpr int kTemplateCount = 36;
    static constexpr int kPairCount = 648;

    struct Tables {
        QString templates;
        QString fields;
        QString brandLines;
        QString overrides;
        QString menus;
        QString couriers;
    };
    // Throws CatalogueError when a table is malformed or inconsistent with another.
    explicit Catalogue(const Tables& tables);

    // The template as the window carries it; null outside 1..36.
    const WaybillTemplate* find(TemplateWindow window, int number) const;
    const std::vector<WaybillTemplate>& templates(TemplateWindow window) const;
    // The template menus over these templates.
    const std::vector<CourierEntry>& menuTree() const { return m_menus; }

private:
    std::array<std::vector<WaybillTemplate>, 4> m_windows;
    std::vector<CourierEntry> m_menus;
};

// The catalogue compiled into the program, parsed and checked on first use. A malformed
// table is a fault of the build: it stops the program with the table's error.
const Catalogue& builtInCatalogue();

// Shorthand for builtInCatalogue().find(window, number).
const WaybillTemplate* findTemplate(TemplateWindow window, int number);

// The tables as compiled in, for tools and tests that read them.
Catalogue::Tables builtInCatalogueTables();

} // namespace kelvaro
