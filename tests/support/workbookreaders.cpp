/*
 * Reads a workbook back through three independent readers, the FreeXL library, an xlrd dump script
 * run with python3 and ssconvert's CSV export, each into a ReadWorkbook of sheet names, rows of
 * cell text and diagnostics. Every reader trims trailing empty cells from rows so that results can
 * be compared, and records problems in error. The FreeXL and xlrd readers also list non-text cells
 * by names such as Sheet1!B3. parseCsv reads the CSV files that ssconvert writes.
 */
#include "workbookreaders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <freexl.h>

#include <algorithm>

namespace kelvaro::test {

namespace {

// Columns become bijective base-26 letters: index 25 gives c 26 and 'Z'. Index 27 gives c 28, so
// (28-1)%26 = 1 is 'B', then c = 27/26 = 1 is 'A', giving AB. Sheet and row are shown 1-based.
QString cellName(int sheet, int row, int column)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return QStringLiteral("Sheet%1!%2%3").arg(sheet + 1).arg(letters).arg(row + 1);
}

// Trailing empty cells are not part of a row for the comparison: readers differ on them.
QStringList trimmed(QStringList row)
{
    while (!row.isEmpty() && row.last().isEmpty())
        row.removeLast();
    return row;
}

} // namespace

// Drops the first row of each sheet, taken as its title row, and joins the rest in sheet order.
QList<QStringList> ReadWorkbook::rowsBelowTitles() const
{
    QList<QStringList> rows;
    for (const auto& sheet : sheets)
        rows += sheet.mid(1);
    return rows;
}

ReadWorkbook readWithFreeXL(const QString& path)
{
    ReadWorkbook book;
    const void* handle = nullptr;
    const QByteArray name = QFile::encodeName(path);
    int rc = freexl_open(name.constData(), &handle);
    if (rc != FREEXL_OK) {
        book.error = QStringLiteral("freexl_open: %1").arg(rc);
        freexl_close(handle);
        return book;
    }
    unsigned int sheetCount = 0;
    rc = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount);
    if (rc != FREEXL_OK || sheetCount == 0) {
        book.error = QStringLiteral("freexl_get_info: %1, %2 sheets").arg(rc).arg(sheetCount);
        freexl_close(handle);
        return book;
    }
    for (unsigned short s = 0; s < sheetCount; ++s) {
        const char* sheetName = nullptr;
        freexl_get_worksheet_name(handle, s, &sheetName);
        book.sheetNames << QString::fromUtf8(sheetName);
        QList<QStringList> rows;
        unsigned int rowCount = 0;
        unsigned short columnCount = 0;
        // A sheet that cannot be selected ends reading, leaving the sheets before it.
        if (freexl_select_active_worksheet(handle, s) != FREEXL_OK ||
            freexl_worksheet_dimensions(handle, &rowCount, &columnCount) != FREEXL_OK) {
            book.error = QStringLiteral("sheet %1 cannot be selected").arg(s);
            break;
        }
        for (unsigned int r = 0; r < rowCount; ++r) {
            QStringList row;
            for (unsigned short c = 0; c < columnCount; ++c) {
                FreeXL_CellValue value;
                // A failed cell ends only its row: the row keeps the cells read so far, the next
                // row is read, and a later failure replaces the message.
                if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK) {
                    book.error = QStringLiteral("cell %1 cannot be read").arg(cellName(s, static_cast<int>(r), c));
                    break;
                }
                // Only text cells keep their value. Numbers and other types become empty strings
                // and are listed in nonTextCells, so a stored number cannot pass as text. Null
                // cells are neither kept nor listed.
                if (value.type == FREEXL_CELL_SST_TEXT || value.type == FREEXL_CELL_TEXT)
                    row << QString::fromUtf8(value.value.text_value);
                else
                    row << QString();
                if (value.type != FREEXL_CELL_NULL && value.type != FREEXL_CELL_SST_TEXT && value.type != FREEXL_CELL_TEXT)
                    book.nonTextCells << cellName(s, static_cast<int>(r), c);
            }
            rows << trimmed(row);
        }
        book.sheets << rows;
    }
    freexl_close(handle);
    return book;
}

ReadWorkbook readWithXlrd(const QString& path)
{
    ReadWorkbook book;
    QProcess python;
    // The script is found under KELVARO_SOURCE_DIR and prints a JSON object with sheets (each a
    // name and rows of [type, text] cells), textFormats and log.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {qEnvironmentVariable("KELVARO_SOURCE_DIR") + QStringLiteral("/tests/support/xlrddump.py"), path});
    // Ten minutes are allowed, and a non-zero exit is treated like a timeout.
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        book.error = QStringLiteral("xlrd: ") + QString::fromUtf8(python.readAllStandardError());
        return book;
    }
    QJsonParseError parsed;
    const QJsonObject dump = QJsonDocument::fromJson(python.readAllStandardOutput(), &parsed).object();
    if (parsed.error != QJsonParseError::NoError) {
        book.error = QStringLiteral("xlrd gave no readable answer: ") + parsed.errorString();
        return book;
    }
    const QJsonArray sheets = dump.value(QStringLiteral("sheets")).toArray();
    for (int s = 0; s < sheets.size(); ++s) {
        const QJsonObject sheet = sheets[s].toObject();
        book.sheetNames << sheet.value(QStringLiteral("name")).toString();
        QList<QStringList> rows;
        const QJsonArray jsonRows = sheet.value(QStringLiteral("rows")).toArray();
        for (int r = 0; r < jsonRows.size(); ++r) {
            QStringList row;
            const QJsonArray cells = jsonRows[r].toArray();
            for (int c = 0; c < cells.size(); ++c) {
                const QJsonArray cell = cells[c].toArray();
                const QString type = cell[0].toString();
                row << cell[1].toString();
                // Unlike FreeXL, a non-text cell keeps its text in the row and is also listed.
                if (type != QLatin1String("text") && type != QLatin1String("empty"))
                    book.nonTextCells << cellName(s, r, c);
            }
            rows << trimmed(row);
        }
        book.sheets << rows;
    }
    for (const QJsonValue& f : dump.value(QStringLiteral("textFormats")).toArray())
        book.textFormats << f.toString();
    const QJsonArray log = dump.value(QStringLiteral("log")).toArray();
    // Only the first logged line is kept. error is still empty here, so nothing is overwritten.
    if (!log.isEmpty())
        book.error = QStringLiteral("xlrd complained: ") + log.first().toString();
    return book;
}

ReadWorkbook readWithSsconvert(const QString& path)
{
    ReadWorkbook book;
    QTemporaryDir out;
    QProcess ssconvert;
    // -S: one file per sheet; %n is the sheet's number, %s its name.
    ssconvert.start(QStringLiteral("ssconvert"),
                    {QStringLiteral("-S"), QStringLiteral("--export-type=Gnumeric_stf:stf_csv"), path,
                     out.filePath(QStringLiteral("sheet%n-%s.csv"))});
    if (!ssconvert.waitForFinished(600000) || ssconvert.exitCode() != 0) {
        book.error = QStringLiteral("ssconvert: ") + QString::fromUtf8(ssconvert.readAllStandardError());
        return book;
    }
    // Anything on standard error after a successful run becomes a complaint, but reading goes on.
    const QString complaints = QString::fromUtf8(ssconvert.readAllStandardError()).trimmed();
    if (!complaints.isEmpty())
        book.error = QStringLiteral("ssconvert complained: ") + complaints;
    QFileInfoList files = QDir(out.path()).entryInfoList({QStringLiteral("*.csv")}, QDir::Files);
    if (files.isEmpty() && book.error.isEmpty())
        book.error = QStringLiteral("ssconvert wrote no sheet");
    // Sorted by the number after "sheet", so sheet10 follows sheet9: "sheet10-Totals.csv" gives
    // "sheet10", and mid(5) gives 10.
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.fileName().section(QLatin1Char('-'), 0, 0).mid(5).toInt() <
               b.fileName().section(QLatin1Char('-'), 0, 0).mid(5).toInt();
    });
    for (const QFileInfo& file : files) {
        // The name takes every section from the second on, so a sheet name that contains '-' stays
        // whole.
        book.sheetNames << file.completeBaseName().section(QLatin1Char('-'), 1);
        QFile csv(file.filePath());
        csv.open(QIODevice::ReadOnly);
        QList<QStringList> rows;
        for (const QStringList& row : parseCsv(QString::fromUtf8(csv.readAll())))
            rows << trimmed(row);
        book.sheets << rows;
    }
    return book;
}

// Splits on commas outside quotes. Inside quotes a doubled quote stands for one quote, and commas
// and newlines stay in the field.
QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // Records whether the current line has content, so a last line without a newline is kept while
    // a final newline adds no empty row.
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\n')) {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            any = false;
        } else if (c != QLatin1Char('\r') || (i + 1 < text.size() && text[i + 1] != QLatin1Char('\n'))) {
            field += c;
            any = true;
        }
    }
    // "a,b" with no newline gives one row [a, b], "x\n" gives one row [x], and empty text gives no
    // rows.
    if (any || !field.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

} // namespace kelvaro::test
