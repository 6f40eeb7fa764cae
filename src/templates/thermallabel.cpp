/*
 * Reads and checks the table that lays out the thermal label, and loads the compiled-in copy once.
 * readThermalLabel turns each row into a LabelComponent through readComponent, which checks the
 * name pattern, the kind, the kind's source, the box against the label's bounds and the font
 * cells. It then checks that names are unique and that each kind occurs exactly the expected
 * number of times. thermalLabel reads the resource table on first call and stops the program on
 * any fault, so a caller that gets a label gets one that passed every check.
 */
#include "thermallabel.h"
#include "tablereader.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cstdlib>
#include <map>

namespace kelvaro {

namespace {

// The components every label has, by kind: the position adjustment and the windows name them.
constexpr int kBrandLines = 1, kTexts = 7, kDates = 1, kRules = 2, kDataTexts = 17, kAddresses = 4, kBarcodes = 2;

// Matching is exact and case-sensitive; an unknown word gives nullopt.
std::optional<LabelKind> kindFromName(const QString& name)
{
    static const QHash<QString, LabelKind> kinds = {
        {QStringLiteral("brand"), LabelKind::Brand},     {QStringLiteral("text"), LabelKind::Text},
        {QStringLiteral("date"), LabelKind::Date},       {QStringLiteral("rule"), LabelKind::Rule},
        {QStringLiteral("data"), LabelKind::Data},       {QStringLiteral("address"), LabelKind::Address},
        {QStringLiteral("barcode"), LabelKind::Barcode},
    };
    const auto it = kinds.constFind(name);
    return it == kinds.cend() ? std::nullopt : std::optional<LabelKind>(*it);
}

// The columns the label prints from each book.
bool printableColumn(Side side, const QString& column)
{
    // Each book has its own printable columns: 城市 is allowed only on the recipient side, so a
    // source of "S:城市" fails.
    static const QSet<QString> sender = {QStringLiteral("姓名"), QStringLiteral("手机"), QStringLiteral("地址"),
                                         QStringLiteral("签名")};
    static const QSet<QString> recipient = {QStringLiteral("姓名"), QStringLiteral("城市"), QStringLiteral("手机"),
                                            QStringLiteral("地址"), QStringLiteral("内件品名"), QStringLiteral("数量"),
                                            QStringLiteral("备注"), QStringLiteral("运单号")};
    return (side == Side::Sender ? sender : recipient).contains(column);
}

// Rules and barcodes take no font; their three font cells must each hold "-".
bool usesFont(LabelKind kind)
{
    return kind != LabelKind::Rule && kind != LabelKind::Barcode;
}

bool readsColumn(LabelKind kind)
{
    return kind == LabelKind::Data || kind == LabelKind::Address || kind == LabelKind::Barcode;
}

// A row has ten cells: name, kind, source, left, top, width and height in mm, font, point size,
// and bold as 0 or 1.
LabelComponent readComponent(const TableReader& table, const TableRow& row)
{
    table.expectCells(row, 10);
    LabelComponent c;
    c.name = row.cells[0];
    // QRLabel, QRHRule, QRDBText or QRRichText followed by a number from 1 to 99 with no leading
    // zero.
    static const QRegularExpression name(QStringLiteral("^QR(Label|HRule|DBText|RichText)[1-9][0-9]?$"));
    if (!name.match(c.name).hasMatch())
        table.fail(row, QStringLiteral("\"%1\" is no component name").arg(c.name));
    const std::optional<LabelKind> kind = kindFromName(row.cells[1]);
    if (!kind)
        table.fail(row, QStringLiteral("kind \"%1\" is none of brand, text, date, rule, data, address, barcode").arg(row.cells[1]));
    c.kind = *kind;

    const QString& source = row.cells[2];
    if (readsColumn(c.kind)) {
        // section splits at the first colon only, so "R:地址" gives side R and column 地址. A source
        // with no colon gives an empty column, which printableColumn rejects.
        const QString side = source.section(QLatin1Char(':'), 0, 0);
        c.column = source.section(QLatin1Char(':'), 1);
        if (side != QLatin1String("S") && side != QLatin1String("R"))
            table.fail(row, QStringLiteral("source \"%1\" is not S:column or R:column").arg(source));
        c.side = side == QLatin1String("S") ? Side::Sender : Side::Recipient;
        if (!printableColumn(c.side, c.column))
            table.fail(row, QStringLiteral("\"%1\" is no column the label prints from that book").arg(c.column));
    } else if (c.kind == LabelKind::Text) {
        // "-" marks an empty cell in this table, so it cannot serve as a caption.
        if (source.isEmpty() || source == QLatin1String("-"))
            table.fail(row, QStringLiteral("a fixed text needs its caption"));
        c.caption = source;
    } else if (source != QLatin1String("-")) {
        table.fail(row, QStringLiteral("a %1 takes no source, found \"%2\"").arg(row.cells[1], source));
    }

    const QString place = QStringLiteral("a place in mm");
    const QString length = QStringLiteral("a length in mm");
    // Left and width are bounded by the paper width, top and height by the band length rather than
    // the paper length. Each value is checked alone, so the sum is checked below: left 60 and
    // width 50 pass here but end at 110 mm, past 100.01.
    c.boxMm = QRectF(table.decimal(row, 3, 0, ThermalLabel::kPaperWidthMm, place),
                     table.decimal(row, 4, 0, ThermalLabel::kBandLengthMm, place),
                     table.decimal(row, 5, 0.5, ThermalLabel::kPaperWidthMm, length),
                     table.decimal(row, 6, 0.5, ThermalLabel::kBandLengthMm, length));
    if (c.boxMm.right() > ThermalLabel::kPaperWidthMm || c.boxMm.bottom() > ThermalLabel::kBandLengthMm)
        table.fail(row, QStringLiteral("the box leaves the %1 x %2 mm label")
                            .arg(ThermalLabel::kPaperWidthMm)
                            .arg(ThermalLabel::kBandLengthMm));

    if (usesFont(c.kind)) {
        c.fontFamily = row.cells[7];
        if (c.fontFamily != QStringLiteral("宋体") && c.fontFamily != QStringLiteral("黑体"))
            table.fail(row, QStringLiteral("font \"%1\" is neither 宋体 nor 黑体").arg(c.fontFamily));
        // The point size must be 4 to 72, and bold must read 0 or 1.
        c.pointSize = table.decimal(row, 8, 4, 72, QStringLiteral("a size in points"));
        c.bold = table.integer(row, 9, 0, 1) == 1;
    } else {
        for (int cell = 7; cell <= 9; ++cell)
            if (row.cells[cell] != QLatin1String("-"))
                table.fail(row, QStringLiteral("a %1 has no font, found \"%2\" in cell %3")
                                    .arg(row.cells[1], row.cells[cell])
                                    .arg(cell + 1));
    }
    return c;
}

} // namespace

const LabelComponent* ThermalLabel::find(const QString& name) const
{
    for (const LabelComponent& c : components)
        if (c.name == name)
            return &c;
    return nullptr;
}

ThermalLabel readThermalLabel(const QString& text)
{
    const TableReader table(QStringLiteral("thermal"), text);
    ThermalLabel label;
    QSet<QString> names;
    std::map<LabelKind, int> counts;
    for (const TableRow& row : table.rows()) {
        // readComponent throws on the first bad row, so a table reports one fault at a time.
        LabelComponent c = readComponent(table, row);
        if (names.contains(c.name))
            table.fail(row, QStringLiteral("%1 is there twice").arg(c.name));
        names.insert(c.name);
        ++counts[c.kind];
        label.components.push_back(std::move(c));
    }
    // Each kind must occur exactly as often as the constants above say, 34 components in all. A
    // table with 16 data texts fails with "16 data texts, expected 17".
    const struct {
        LabelKind kind;
        int count;
        const char* what;
    } expected[] = {{LabelKind::Brand, kBrandLines, "brand lines"}, {LabelKind::Text, kTexts, "fixed texts"},
                    {LabelKind::Date, kDates, "dates"},             {LabelKind::Rule, kRules, "rules"},
                    {LabelKind::Data, kDataTexts, "data texts"},    {LabelKind::Address, kAddresses, "address blocks"},
                    {LabelKind::Barcode, kBarcodes, "barcodes"}};
    // counts.at would throw for a kind that never occurred, so an absent kind counts as 0.
    const auto count = [&counts](LabelKind kind) { return counts.count(kind) ? counts.at(kind) : 0; };
    for (const auto& e : expected)
        if (count(e.kind) != e.count)
            table.fail(QStringLiteral("%1 %2, expected %3").arg(count(e.kind)).arg(QLatin1String(e.what)).arg(e.count));
    return label;
}

QString builtInThermalTable()
{
    // The table is a Qt resource compiled into the program; failing to open it is a build fault
    // and ends the program.
    QFile file(QStringLiteral(":/templates/thermal.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The compiled-in thermal label table is missing");
    return QString::fromUtf8(file.readAll());
}

const ThermalLabel& thermalLabel()
{
    // The static is initialised once, on the first call. A CatalogueError ends the program through
    // qFatal, and std::abort keeps the catch branch from reaching the end of the lambda without a
    // value.
    static const ThermalLabel label = [] {
        try {
            return readThermalLabel(builtInThermalTable());
        } catch (const CatalogueError& e) {
            qFatal("%s", e.what());
            std::abort();
        }
    }();
    return label;
}

} // namespace kelvaro
