/*
 * Builds the waybill template catalogue from six tab-separated tables. Templates and their fields
 * are read once into a common list, couriers add form titles and inks, and the list is copied for
 * each template window before that window's brand lines and overrides are applied. Every copy is
 * then checked so its fields and brand line stay on the page, and the menu tree is read last. Any
 * inconsistency ends the build with an error from the table reader or a CatalogueError from the
 * final check, and the built-in catalogue stops the program on such an error.
 */
#include "catalogue.h"
#include "tablereader.h"

#include "books/booktables.h"

#include <QFile>
#include <QSet>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <cstdlib>

namespace kelvaro {

namespace {

// The columns a field may print, per side: the book's columns less the sender's 备注 and the
// recipient's 运单号, which no waybill carries.
bool printable(Side side, const QString& column)
{
    // Recipient fields are checked against the recipient book's columns for every window, so
    // import windows use the same column names.
    const BookTable book = side == Side::Sender ? BookTable::Senders : BookTable::Recipients;
    const QString unprinted = side == Side::Sender ? QStringLiteral("备注") : QStringLiteral("运单号");
    return column != unprinted && bookColumns(book).contains(column);
}

// A field whose size is not 15 px must have one of these large sizes, and readFields allows that
// only for the recipient's 城市.
constexpr int kStandardFontPx = 15;
constexpr int kLargeFontPx[] = {48, 56, 29};
// Every brand line has this size; the brandlines table gives only its top-left corner for each
// window.
constexpr QSize kBrandLineSize{308, 20};

std::vector<WaybillTemplate> readTemplates(const QString& text)
{
    const TableReader table(QStringLiteral("templates"), text);
    std::vector<WaybillTemplate> templates;
    for (const TableRow& row : table.rows()) {
        table.expectCells(row, 10);
        WaybillTemplate t;
        // Numbers must run 1, 2, 3 without gaps, so a template's index is its number minus one,
        // which find and the other readers use.
        t.number = table.integer(row, 0, 1, Catalogue::kTemplateCount);
        if (t.number != static_cast<int>(templates.size()) + 1)
            table.fail(row, QStringLiteral("template %1 out of order").arg(t.number));
        t.courier = row.cells[1];
        t.variant = row.cells[2];
        if (t.courier.isEmpty())
            table.fail(row, QStringLiteral("no courier caption"));
        t.paperWidthMm = table.millimetres(row, 3);
        t.paperLengthMm = table.millimetres(row, 4);
        t.windowHeight = table.integer(row, 5, 100, 2000);
        t.pictureSize = {table.integer(row, 6, 1, 10000), table.integer(row, 7, 1, 10000)};
        // Only the field count comes from this table; the slots stay default-built until
        // readFields fills each one.
        t.fields.resize(static_cast<size_t>(table.integer(row, 8, 1, 99)));
        t.zones = row.cells[9];
        templates.push_back(std::move(t));
    }
    if (templates.size() != Catalogue::kTemplateCount)
        table.fail(QStringLiteral("%1 templates, expected %2").arg(templates.size()).arg(Catalogue::kTemplateCount));
    return templates;
}

void readFields(const QString& text, std::vector<WaybillTemplate>& templates)
{
    const TableReader table(QStringLiteral("fields"), text);
    int pair = 0;
    // Fields come in pair order: template by template, field by field.
    size_t templateIndex = 0;
    int fieldNumber = 0;
    for (const TableRow& row : table.rows()) {
        table.expectCells(row, 10);
        PrintField f;
        f.pair = table.integer(row, 0, 1, Catalogue::kPairCount);
        if (f.pair != ++pair)
            table.fail(row, QStringLiteral("pair %1 out of order, expected %2").arg(f.pair).arg(pair));
        const int templateNumber = table.integer(row, 1, 1, Catalogue::kTemplateCount);
        while (templateIndex < templates.size() && fieldNumber == static_cast<int>(templates[templateIndex].fields.size())) {
            ++templateIndex;
            fieldNumber = 0;
        }
        // With counts 3 and 2, the rows must name templates 1, 1, 1, 2, 2; a row naming template 2
        // early, or any row past the last slot, fails here.
        if (templateIndex >= templates.size() || templateNumber != templates[templateIndex].number)
            table.fail(row, QStringLiteral("field of template %1 where template %2 still needs fields")
                                .arg(templateNumber)
                                .arg(templateIndex < templates.size() ? templates[templateIndex].number : 0));
        f.number = table.integer(row, 2, 1, 99);
        if (f.number != fieldNumber + 1)
            table.fail(row, QStringLiteral("field %1 out of order, expected %2").arg(f.number).arg(fieldNumber + 1));
        if (row.cells[3] == QLatin1String("S"))
            f.side = Side::Sender;
        else if (row.cells[3] == QLatin1String("R"))
            f.side = Side::Recipient;
        else
            table.fail(row, QStringLiteral("side \"%1\" is neither S nor R").arg(row.cells[3]));
        f.column = row.cells[4];
        if (!printable(f.side, f.column))
            table.fail(row, QStringLiteral("\"%1\" is no column the %2 side prints")
                                .arg(f.column, f.side == Side::Sender ? QStringLiteral("sender") : QStringLiteral("recipient")));
        f.rect = QRect(table.integer(row, 5, 0, 2000), table.integer(row, 6, 0, 2000), table.integer(row, 7, 1, 2000),
                       table.integer(row, 8, 1, 2000));
        f.fontPixelSize = table.integer(row, 9, 1, 200);
        // large follows from the size alone: 48 px marks a field large, 15 px does not.
        f.large = f.fontPixelSize != kStandardFontPx;
        if (f.large && std::find(std::begin(kLargeFontPx), std::end(kLargeFontPx), f.fontPixelSize) == std::end(kLargeFontPx))
            table.fail(row, QStringLiteral("font size %1 px is neither 15 nor a large city size").arg(f.fontPixelSize));
        if (f.large && (f.side != Side::Recipient || f.column != QStringLiteral("城市")))
            table.fail(row, QStringLiteral("only the recipient's 城市 is printed large"));
        templates[templateIndex].fields[static_cast<size_t>(fieldNumber)] = f;
        ++fieldNumber;
    }
    // After the last row the walk must stand on the last template with all its slots filled, so a
    // table that stops early, even in order, fails.
    if (pair != Catalogue::kPairCount || templateIndex != templates.size() - 1 ||
        fieldNumber != static_cast<int>(templates.back().fields.size()))
        table.fail(QStringLiteral("%1 fields, expected %2 as the templates table counts them")
                       .arg(pair)
                       .arg(Catalogue::kPairCount));
}

// Each courier of the templates has exactly one row, and each row a courier with templates.
void readCouriers(const QString& text, std::vector<WaybillTemplate>& templates)
{
    const TableReader table(QStringLiteral("couriers"), text);
    QSet<QString> seen;
    for (const TableRow& row : table.rows()) {
        table.expectCells(row, 3);
        const QString& courier = row.cells[0];
        // Without this test a second row for a courier would overwrite the first row's title and
        // ink.
        if (seen.contains(courier))
            table.fail(row, QStringLiteral("courier \"%1\" twice").arg(courier));
        seen.insert(courier);
        if (row.cells[1].isEmpty())
            table.fail(row, QStringLiteral("no form title"));
        const QColor ink = QColor::fromString(row.cells[2]);
        // QColor::fromString accepts other notations as well, so the text must also be '#'
        // followed by six characters.
        if (!row.cells[2].startsWith(QLatin1Char('#')) || row.cells[2].size() != 7 || !ink.isValid())
            table.fail(row, QStringLiteral("cell 3 \"%1\" is not a colour #rrggbb").arg(row.cells[2]));
        bool used = false;
        for (WaybillTemplate& t : templates)
            if (t.courier == courier) {
                t.formTitle = row.cells[1];
                t.formInk = ink.rgb();
                used = true;
            }
        if (!used)
            table.fail(row, QStringLiteral("no template of courier \"%1\"").arg(courier));
    }
    // The reverse check: a courier named by a template but missing from this table fails once all
    // rows are read.
    for (const WaybillTemplate& t : templates)
        if (!seen.contains(t.courier))
            table.fail(QStringLiteral("no row for \"%1\" (template %2)").arg(t.courier).arg(t.number));
}

void readBrandLines(const QString& text, std::array<std::vector<WaybillTemplate>, 4>& windows)
{
    const TableReader table(QStringLiteral("brandlines"), text);
    int expected = 0;
    for (const TableRow& row : table.rows()) {
        table.expectCells(row, 5);
        const int number = table.integer(row, 0, 1, Catalogue::kTemplateCount);
        if (number != ++expected)
            table.fail(row, QStringLiteral("template %1 out of order").arg(number));
        // Cells 2 to 5 give the corner for each of the four windows in the order of the array; the
        // first number of the pair becomes the left and the second the top.
        for (size_t w = 0; w < windows.size(); ++w) {
            const QSize position = table.size(row, static_cast<int>(w) + 1, QLatin1Char(','));
            windows[w][static_cast<size_t>(number - 1)].brandLine =
                QRect(QPoint(position.width(), position.height()), kBrandLineSize);
        }
    }
    if (expected != Catalogue::kTemplateCount)
        table.fail(QStringLiteral("%1 brand lines, expected %2").arg(expected).arg(Catalogue::kTemplateCount));
}

void applyOverrides(const QString& text, std::array<std::vector<WaybillTemplate>, 4>& windows)
{
    const TableReader table(QStringLiteral("overrides"), text);
    for (const TableRow& row : table.rows()) {
        table.expectCells(row, 5);
        const std::optional<TemplateWindow> window = windowFromName(row.cells[0]);
        if (!window)
            table.fail(row, QStringLiteral("no template window \"%1\"").arg(row.cells[0]));
        WaybillTemplate& t =
            windows[static_cast<size_t>(*window)][static_cast<size_t>(table.integer(row, 1, 1, Catalogue::kTemplateCount) - 1)];
        const QString& fieldCell = row.cells[2];
        const QString& attribute = row.cells[3];
        // A field cell of "-" changes the template itself, and only paper_h_mm and picture may be
        // set that way.
        if (fieldCell == QLatin1String("-")) {
            if (attribute == QLatin1String("paper_h_mm"))
                t.paperLengthMm = table.millimetres(row, 4);
            else if (attribute == QLatin1String("picture"))
                t.pictureSize = table.size(row, 4, QLatin1Char('x'));
            else
                table.fail(row, QStringLiteral("\"%1\" is no template attribute").arg(attribute));
            continue;
        }
        std::vector<PrintField*> targets;
        // "*" applies the change to every field of the template; otherwise the cell is a field
        // number checked against that template's field count.
        if (fieldCell == QLatin1String("*")) {
            for (PrintField& f : t.fields)
                targets.push_back(&f);
        } else {
            targets.push_back(&t.fields[static_cast<size_t>(table.integer(row, 2, 1, static_cast<int>(t.fields.size())) - 1)]);
        }
        for (PrintField* f : targets) {
            // left and top move the rectangle and keep its size, while width and height keep its
            // top-left corner.
            if (attribute == QLatin1String("left"))
                f->rect.moveLeft(table.integer(row, 4, 0, 2000));
            else if (attribute == QLatin1String("top"))
                f->rect.moveTop(table.integer(row, 4, 0, 2000));
            else if (attribute == QLatin1String("width"))
                f->rect.setWidth(table.integer(row, 4, 1, 2000));
            else if (attribute == QLatin1String("height"))
                f->rect.setHeight(table.integer(row, 4, 1, 2000));
            else if (attribute == QLatin1String("print_bold"))
                f->printBold = table.integer(row, 4, 0, 1) == 1;
            else
                table.fail(row, QStringLiteral("\"%1\" is no field attribute").arg(attribute));
        }
    }
}

// What every window's copy must satisfy whatever the tables say.
void checkWindow(const std::vector<WaybillTemplate>& templates)
{
    for (const WaybillTemplate& t : templates) {
        // QRect::contains needs the whole rectangle inside the band, so a field reaching even one
        // pixel past the edge fails.
        const QRect page(QPoint(0, 0), t.bandSize());
        auto fail = [&](const QString& what) {
            throw CatalogueError(QStringLiteral("catalogue, %1 template %2: %3").arg(windowName(t.window)).arg(t.number).arg(what));
        };
        if (!page.contains(t.brandLine))
            fail(QStringLiteral("the brand line leaves the page"));
        for (const PrintField& f : t.fields)
            if (!page.contains(f.rect))
                fail(QStringLiteral("field %1 leaves the %2 x %3 px page").arg(f.number).arg(page.width()).arg(page.height()));
    }
}

QString readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The compiled-in catalogue table %s is missing", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

} // namespace

Catalogue::Catalogue(const Tables& tables)
{
    // The order matters: fields need the template slots, couriers need complete templates, and
    // brand lines and overrides work on the per-window copies.
    std::vector<WaybillTemplate> common = readTemplates(tables.templates);
    readFields(tables.fields, common);
    readCouriers(tables.couriers, common);
    for (TemplateWindow window : kTemplateWindows) {
        std::vector<WaybillTemplate>& copy = m_windows[static_cast<size_t>(window)];
        // Each window starts from a full copy of the common list, so an override on one window
        // cannot reach another.
        copy = common;
        for (WaybillTemplate& t : copy)
            t.window = window;
    }
    readBrandLines(tables.brandLines, m_windows);
    applyOverrides(tables.overrides, m_windows);
    // Checks run after the overrides, so an override that pushes a field off the page fails the
    // build.
    for (const std::vector<WaybillTemplate>& window : m_windows)
        checkWindow(window);
    m_menus = readMenuTree(tables.menus, common);
}

const WaybillTemplate* Catalogue::find(TemplateWindow window, int number) const
{
    const std::vector<WaybillTemplate>& list = templates(window);
    // Zero, negative and too-large numbers give nullptr rather than reading outside the list.
    if (number < 1 || number > static_cast<int>(list.size()))
        return nullptr;
    return &list[static_cast<size_t>(number - 1)];
}

const std::vector<WaybillTemplate>& Catalogue::templates(TemplateWindow window) const
{
    return m_windows[static_cast<size_t>(window)];
}

Catalogue::Tables builtInCatalogueTables()
{
    return {readResource(QStringLiteral(":/templates/templates.tsv")), readResource(QStringLiteral(":/templates/fields.tsv")),
            readResource(QStringLiteral(":/templates/brandlines.tsv")), readResource(QStringLiteral(":/templates/overrides.tsv")),
            readResource(QStringLiteral(":/templates/menus.tsv")), readResource(QStringLiteral(":/templates/couriers.tsv"))};
}

const Catalogue& builtInCatalogue()
{
    // Built once, on first use; qFatal ends the program on a CatalogueError, and std::abort leaves
    // the lambda no path that returns without a value.
    static const Catalogue catalogue = [] {
        try {
            return Catalogue(builtInCatalogueTables());
        } catch (const CatalogueError& e) {
            qFatal("%s", e.what());
            std::abort();
        }
    }();
    return catalogue;
}

const WaybillTemplate* findTemplate(TemplateWindow window, int number)
{
    // The first call from anywhere builds the built-in catalogue.
    return builtInCatalogue().find(window, number);
}

} // namespace kelvaro
