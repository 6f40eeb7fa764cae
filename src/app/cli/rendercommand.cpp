// kelvaro render: the pages that "直接打印" of a template window or of a thermal window sends
// to the printer, written to PDF or PNG; or, with --screen, the page as the window shows it.
#include "clioutput.h"
#include "clitexts.h"
#include "commandline.h"

#include "books/bookquery.h"
#include "books/booktexts.h"
#include "books/database.h"
#include "books/fileguard.h"
#include "books/statements.h"
#include "printing/windowpages.h"
#include "printing/pageoutput.h"
#include "templates/catalogue.h"
#include "templates/thermallabel.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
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
};

// A failure in the user's terms (exit 1) or a command line that makes no sense (exit 2).
struct Failure {
    int code;
    QString message;
};

Failure usageError()
{
    return {2, usage()};
}

int integerValue(const QString& option, const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // Digits that do not fit in an int are a whole number all the same, only too large.
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!ok && digits.match(text.trimmed()).hasMatch())
        throw Failure{1, clitexts::outOfRange(option, text)};
    if (!ok)
        throw Failure{1, clitexts::notAnInteger(option, text)};
    return value;
}

RenderOptions parse(const QStringList& arguments)
{
    RenderOptions o;
    bool haveTemplate = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        auto value = [&]() -> QString {
            if (i + 1 >= arguments.size())
                throw usageError();
            return arguments[++i];
        };
        if (a == QLatin1String("--template")) {
            o.templateNumber = integerValue(a, value());
            haveTemplate = true;
        } else if (a == QLatin1String("--thermal")) {
            o.thermal = true;
        } else if (a == QLatin1String("--date")) {
            const QString text = value();
            const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
            if (!date.isValid())
                throw Failure{1, clitexts::badDate(text)};
            o.date = date;
        } else if (a == QLatin1String("--source")) {
            const QString source = value();
            if (source == QLatin1String("inr"))
                o.recipients = BookTable::Recipients;
            else if (source == QLatin1String("excel"))
                o.recipients = BookTable::Imports;
            else
                throw Failure{1, clitexts::badSource(source)};
        } else if (a == QLatin1String("--batch")) {
            o.batch = true;
        } else if (a == QLatin1String("--row")) {
            o.row = integerValue(a, value());
        } else if (a == QLatin1String("--sender-row")) {
            o.senderRow = integerValue(a, value());
        } else if (a == QLatin1String("--shift-x")) {
            o.shift.setX(integerValue(a, value()));
        } else if (a == QLatin1String("--shift-y")) {
            o.shift.setY(integerValue(a, value()));
        } else if (a == QLatin1String("--dpi")) {
            o.dpi = integerValue(a, value());
        } else if (a == QLatin1String("--screen")) {
            o.screen = true;
        } else if (a == QLatin1String("-o")) {
            o.output = value();
        } else {
            throw usageError();
        }
    }
    // Either a template window or a thermal window; the date belongs to the label only.
    if (haveTemplate == o.thermal || o.output.isEmpty() || (o.date && !o.thermal))
        throw usageError();
    const QString suffix = QFileInfo(o.output).suffix().toLower();
    if (suffix != QLatin1String("pdf") && suffix != QLatin1String("png"))
        throw Failure{1, clitexts::badOutputType(o.output)};
    if (suffix == QLatin1String("pdf") && (o.screen || o.dpi))
        throw Failure{1, clitexts::pngOnlyOptions()};
    if (o.screen && o.dpi)
        throw Failure{1, clitexts::screenWithDpi()};
    if (!o.thermal && (o.templateNumber < 1 || o.templateNumber > Catalogue::kTemplateCount))
        throw Failure{1, clitexts::noSuchTemplate(o.templateNumber, Catalogue::kTemplateCount)};
    if (o.row < 1)
        throw Failure{1, clitexts::badRow(o.row)};
    if (o.senderRow < 1)
        throw Failure{1, clitexts::badSenderRow(o.senderRow)};
    if (o.dpi && (*o.dpi < 24 || *o.dpi > 1200))
        throw Failure{1, clitexts::badDpi(*o.dpi)};
    return o;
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
        throw Failure{1, clitexts::rowPastEnd(bookTitle(query.table()), query.rowCount(), number)};
    return number - 1;
}

void render(const RenderOptions& o)
{
    DatabaseConnection connection(QDir::current().filePath(QString::fromLatin1(kDatabaseFileName)), QStringLiteral("render"),
                                  DatabaseConnection::Access::ReadOnly);
    BookQuery senders(connection, BookTable::Senders);
    senders.reopen(statements::selectAll(BookTable::Senders));
    BookQuery recipients(connection, o.recipients);
    recipients.reopen(statements::selectAll(o.recipients));

    // The window's current rows, as a user would have chosen them.
    senders.setCurrentRow(pickRow(senders, o.senderRow));
    const bool png = QFileInfo(o.output).suffix().toLower() == QLatin1String("png");
    // A batch PDF prints every row: --row plays no part there and is not checked.
    if (png || !o.batch)
        recipients.setCurrentRow(pickRow(recipients, o.row));

    const RecipientRows rows(recipients, o.batch);
    QString error;
    bool written = false;
    if (o.thermal) {
        // The label as a print stamps it; on screen too, as the window shows it after that print.
        LabelState state;
        state.shift = layoutShift(o.shift.x(), o.shift.y());
        state.date = LabelState::dateStamp(o.date.value_or(QDate::currentDate()));
        if (png) {
            PaintOptions options;
            options.mode = o.screen ? PageMode::Screen : PageMode::Print;
            const LabelLayout label = shownLabel(thermalLabel(), senders.currentValues(), rows, state);
            written = writePng(o.output, renderPageImage(label, options, o.dpi.value_or(96)), &error);
        } else {
            written = writePdf(o.output, labelPages(thermalLabel(), senders.currentValues(), rows, state), &error);
        }
        if (!written)
            throw Failure{1, error};
        return;
    }

    const WaybillTemplate& waybill = *findTemplate(templateWindowFor(o.recipients, o.batch), o.templateNumber);
    PrintState state;
    state.shift = layoutShift(o.shift.x(), o.shift.y());
    if (png) {
        // One page: the one the window shows.
        PaintOptions options;
        options.mode = o.screen ? PageMode::Screen : PageMode::Print;
        const PageLayout page = shownWaybill(waybill, senders.currentValues(), rows, state);
        written = writePng(o.output, renderPageImage(page, options, o.dpi.value_or(96)), &error);
    } else {
        written = writePdf(o.output, waybillPages(waybill, senders.currentValues(), rows, state), &error);
    }
    if (!written)
        throw Failure{1, error};
}

} // namespace

int render(const QStringList& arguments)
{
    try {
        const RenderOptions options = parse(arguments);
        // Never write over the database, whatever name or link leads to it.
        if (isDatabaseFile(options.output, QDir::current().filePath(QString::fromLatin1(kDatabaseFileName))))
            throw Failure{1, booktexts::outputIsDatabase(options.output, QString::fromLatin1(kDatabaseFileName))};
        render(options);
    } catch (const Failure& failure) {
        writeErr(failure.message.endsWith(QLatin1Char('\n')) ? failure.message : failure.message + QLatin1Char('\n'));
        return failure.code;
    } catch (const DatabaseError& e) {
        writeErr(e.message() + QLatin1Char('\n'));
        return 1;
    }
    return 0;
}

} // namespace kelvaro::cli
