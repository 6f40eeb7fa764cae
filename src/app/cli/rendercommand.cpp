// kelvaro render: the pages that "直接打印" of a template window or of a thermal window sends
// to the printer, written to PDF or PNG; or, with --screen, the page as the window shows it.
#include "clitexts.h"
#include "commandarguments.h"
#include "commandline.h"

#include "books/bookquery.h"
#include "books/database.h"
#include "books/exporttexts.h"
#include "books/fileguard.h"
#include "books/statements.h"
#include "printing/windowpages.h"
#include "printing/pageoutput.h"
#include "printing/labelprinter/labelprinterchoice.h"
#include "printing/labelprinter/printerlanguage.h"
#include "templates/catalogue.h"
#include "templates/thermallabel.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>

#include <limits>
#include <optional>

namespace kelvaro::cli {

namespace {

struct RenderOptions {
    int templateNumber = 0;
    bool thermal = false;
    std::optional<QDate> date; // the thermal label's stamp; today's when not given
    BookTable recipients = BookTable::Recipients;
    bool batch = false;
    int row = 1;
    int senderRow = 1;
    QPoint shift;
    std::optional<int> dpi;
    bool screen = false;
    QString output;
    enum class Kind { Pdf, Png, Tspl, Zpl } kind = Kind::Pdf;
    bool png = false;
    bool printerData() const { return kind == Kind::Tspl || kind == Kind::Zpl; }
};

constexpr int kLowestDpi = 24;
constexpr int kHighestDpi = 1200;

const QList<Option>& renderOptions()
{
    using Takes = Option::Takes;
    static const QList<Option> options = {
        {QStringLiteral("template"), Takes::Value},
        {QStringLiteral("thermal")},
        {QStringLiteral("date"), Takes::Value},
        {QStringLiteral("source"), Takes::Value},
        {QStringLiteral("batch")},
        {QStringLiteral("row"), Takes::Value},
        {QStringLiteral("sender-row"), Takes::Value},
        {QStringLiteral("shift-x"), Takes::Value},
        {QStringLiteral("shift-y"), Takes::Value},
        {QStringLiteral("dpi"), Takes::Value},
        {QStringLiteral("screen")},
        {QStringLiteral("o"), Takes::Value},
    };
    return options;
}

int integerValue(const QString& option, const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // Digits that do not fit in an int are a whole number all the same, only too large.
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!ok && digits.match(text.trimmed()).hasMatch())
        throw Failure{clitexts::outOfRange(option, text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())};
    if (!ok)
        throw Failure{clitexts::notAnInteger(option, text)};
    return value;
}

// The value of an integer option, if given.
std::optional<int> integerOption(const CommandArguments& given, const QString& option)
{
    const std::optional<QString> text = given.value(option);
    if (!text)
        return std::nullopt;
    return integerValue(dashed(option), *text);
}

RenderOptions parse(const QStringList& arguments)
{
    const CommandArguments given(arguments, renderOptions());
    RenderOptions o;
    o.thermal = given.isSet(QStringLiteral("thermal"));
    o.output = given.value(QStringLiteral("o")).value_or(QString());
    // Either a template window or a thermal window; the date belongs to the label only.
    if (given.isSet(QStringLiteral("template")) == o.thermal)
        throw UsageError{clitexts::templateOrThermal()};
    if (o.output.isEmpty())
        throw UsageError{clitexts::missingOutput()};
    if (given.isSet(QStringLiteral("date")) && !o.thermal)
        throw UsageError{clitexts::dateWithoutThermal()};
    o.templateNumber = integerOption(given, QStringLiteral("template")).value_or(0);
    if (const std::optional<QString> text = given.value(QStringLiteral("date"))) {
        const QDate date = QDate::fromString(*text, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            throw Failure{clitexts::badDate(*text)};
        o.date = date;
    }
    if (const std::optional<QString> source = given.value(QStringLiteral("source"))) {
        if (*source == QLatin1String("inr"))
            o.recipients = BookTable::Recipients;
        else if (*source == QLatin1String("excel"))
            o.recipients = BookTable::Imports;
        else
            throw Failure{clitexts::badSource(*source)};
    }
    o.batch = given.isSet(QStringLiteral("batch"));
    o.row = integerOption(given, QStringLiteral("row")).value_or(1);
    o.senderRow = integerOption(given, QStringLiteral("sender-row")).value_or(1);
    o.shift = QPoint(integerOption(given, QStringLiteral("shift-x")).value_or(0), integerOption(given, QStringLiteral("shift-y")).value_or(0));
    o.dpi = integerOption(given, QStringLiteral("dpi"));
    o.screen = given.isSet(QStringLiteral("screen"));

    const QString suffix = QFileInfo(o.output).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        o.kind = RenderOptions::Kind::Pdf;
    else if (suffix == QLatin1String("png"))
        o.kind = RenderOptions::Kind::Png;
    else if (suffix == QLatin1String("tspl"))
        o.kind = RenderOptions::Kind::Tspl;
    else if (suffix == QLatin1String("zpl"))
        o.kind = RenderOptions::Kind::Zpl;
    else
        throw Failure{clitexts::badOutputType(o.output)};
    o.png = o.kind == RenderOptions::Kind::Png;
    if (o.printerData()) {
        if (!o.thermal)
            throw Failure{clitexts::printerDataOnlyThermal()};
        if (o.screen)
            throw Failure{clitexts::printerDataWithScreen()};
        if (o.dpi && *o.dpi != 203 && *o.dpi != 300)
            throw Failure{clitexts::badPrinterDpi(*o.dpi)};
    } else if (!o.png && (o.screen || (o.dpi && !o.thermal))) {
        // A label's PDF for a printer of a given resolution has its bars narrowed for it.
        throw Failure{clitexts::pngOnlyOptions()};
    }
    if (o.screen && o.dpi)
        throw Failure{clitexts::screenWithDpi()};
    if (!o.thermal && (o.templateNumber < 1 || o.templateNumber > Catalogue::kTemplateCount))
        throw Failure{clitexts::noSuchTemplate(o.templateNumber, Catalogue::kTemplateCount)};
    if (o.row < 1)
        throw Failure{clitexts::badRow(o.row)};
    if (o.senderRow < 1)
        throw Failure{clitexts::badSenderRow(o.senderRow)};
    if (o.dpi && (*o.dpi < kLowestDpi || *o.dpi > kHighestDpi))
        throw Failure{clitexts::badDpi(*o.dpi, kLowestDpi, kHighestDpi)};
    return o;
}

// How the label printer prints: as 直接打印 of the thermal windows sends it on this computer.
LabelPrinterSettings printerSettings()
{
    return savedLabelPrinterChoice().jobSettings();
}

QString bookTitle(BookTable table)
{
    switch (table) {
    case BookTable::Senders: return clitexts::sendersTitle();
    case BookTable::Recipients: return clitexts::recipientsTitle();
    case BookTable::Imports: return clitexts::importsTitle();
    }
    return {};
}

// The 0-based row a 1-based row number picks; -1 for an empty book, where there is no
// current row and the fields stay empty.
int pickRow(const BookQuery& query, int number)
{
    if (query.rowCount() == 0 && number == 1)
        return -1;
    if (number > query.rowCount())
        throw Failure{clitexts::rowPastEnd(bookTitle(query.table()), query.rowCount(), number)};
    return number - 1;
}

void render(const RenderOptions& o)
{
    DatabaseConnection connection(databasePath(), QStringLiteral("render"), DatabaseConnection::Access::ReadOnly);
    BookQuery senders(connection, BookTable::Senders);
    senders.reopen(statements::selectAll(BookTable::Senders));
    BookQuery recipients(connection, o.recipients);
    recipients.reopen(statements::selectAll(o.recipients));

    // The window's current rows, as a user would have chosen them.
    senders.setCurrentRow(pickRow(senders, o.senderRow));
    // A batch prints every row: --row plays no part there and is not checked.
    if (o.png || !o.batch)
        recipients.setCurrentRow(pickRow(recipients, o.row));

    const RecipientRows rows(recipients, o.batch);
    QString error;
    bool written = false;
    if (o.thermal) {
        // The label as a print stamps it; on screen too, as the window shows it after that print.
        LabelState state;
        state.shift = layoutShift(o.shift.x(), o.shift.y());
        state.date = LabelState::dateStamp(o.date.value_or(QDate::currentDate()));
        if (o.png) {
            PaintOptions options;
            options.mode = o.screen ? PageMode::Screen : PageMode::Print;
            const LabelLayout label = shownLabel(thermalLabel(), senders.currentValues(), rows, state);
            written = writePng(o.output, renderPageImage(label, options, o.dpi.value_or(96)), &error);
        } else if (o.printerData()) {
            LabelPrinterSettings printer = printerSettings();
            printer.language = o.kind == RenderOptions::Kind::Tspl ? PrinterLanguage::Tspl : PrinterLanguage::Zpl;
            printer.dpi = o.dpi.value_or(printer.dpi);
            written = writePrinterFile(o.output, labelPages(thermalLabel(), senders.currentValues(), rows, state), printer, &error);
        } else {
            PaintOptions options;
            options.printerDpi = o.dpi;
            written = writePdf(o.output, labelPages(thermalLabel(), senders.currentValues(), rows, state), &error, options);
        }
        if (!written)
            throw Failure{error};
        return;
    }

    const WaybillTemplate& waybill = *findTemplate(templateWindowFor(o.recipients, o.batch), o.templateNumber);
    PrintState state;
    state.shift = layoutShift(o.shift.x(), o.shift.y());
    if (o.png) {
        // One page: the one the window shows.
        PaintOptions options;
        options.mode = o.screen ? PageMode::Screen : PageMode::Print;
        const PageLayout page = shownWaybill(waybill, senders.currentValues(), rows, state);
        written = writePng(o.output, renderPageImage(page, options, o.dpi.value_or(96)), &error);
    } else {
        written = writePdf(o.output, waybillPages(waybill, senders.currentValues(), rows, state), &error);
    }
    if (!written)
        throw Failure{error};
}

} // namespace

int render(const QStringList& arguments)
{
    const RenderOptions options = parse(arguments);
    // Never write over the database, whatever name or link leads to it.
    if (isDatabaseFile(options.output, databasePath()))
        throw Failure{exporttexts::targetIsDatabase(options.output)};
    render(options);
    return 0;
}

} // namespace kelvaro::cli
