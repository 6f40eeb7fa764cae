/*
 * Turns the XML of an .xlsx worksheet into rows. Expat drives SheetHandler through ExpatParse by
 * calling its start, end and text. The handler tracks whether it is inside sheetData, a row, a
 * cell and an inline string, and it gathers a cell's value text in a TextBuffer. When a cell ends,
 * endCell converts the value by the cell's type and style and places the text at the cell's
 * column. readSheetRows runs the handler to fill a sink. readStringReferences runs the same parse
 * with a references set and empty styles, so that only shared string indexes are collected and
 * checked against maxIndex.
 */
#include "xlsxparts.h"
#include "cellformat.h"
#include "expatparse.h"
#include "sharedstrings.h"

#include <QIODevice>

#include <cctype>
#include <cstring>

namespace kelvaro::workbook {

// Returns at once when no "_x" occurs, so most text is left untouched. Each _xHHHH_ with four hex
// digits becomes one UTF-16 unit: "A_x0009_B" becomes A, a tab, then B. A partial pattern such as
// "_x12_" is copied as it stands.
void unescapeText(QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return;
    QString out;
    out.reserve(text.size());
    const auto hex = [](QChar c) { return c.unicode() < 128 && std::isxdigit(c.unicode()); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('_') && i + 6 < text.size() && text[i + 1] == QLatin1Char('x')
            && hex(text[i + 2]) && hex(text[i + 3]) && hex(text[i + 4]) && hex(text[i + 5])
            && text[i + 6] == QLatin1Char('_')) {
            out += QChar(static_cast<char16_t>(QStringView(text).mid(i + 2, 4).toUShort(nullptr, 16)));
            // Skips the rest of the seven-character pattern; the loop's ++i then steps past the
            // closing underscore.
            i += 6;
        } else {
            out += text[i];
        }
    }
    text = std::move(out);
}

namespace {

// Digits as numberText() writes a whole number below 1e15: an optional minus, no leading zero,
// at most 15 digits ("-0" excepted, which it writes as "0").
bool isPlainInteger(const QString& text)
{
    const qsizetype start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype digits = text.size() - start;
    if (digits < 1 || digits > 15)
        return false;
    // The first digit may be zero only in a lone "0": "007" and "-0" are rejected, as are the
    // empty text and a bare "-".
    if (text[start] == QLatin1Char('0') && (digits > 1 || start == 1))
        return false;
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return false;
    }
    return true;
}

// "B12" -> column 1 (0-based); -1 when the reference has no letters or too many.
int referenceColumn(const char* reference)
{
    // Letters are read in base 26 with A as 1: "AB7" gives 1*26+2 = 28, returned as 27. Reading
    // stops at the first character that is not a letter, and a fourth letter gives -1.
    int column = 0;
    int letters = 0;
    for (const char* p = reference; *p; ++p) {
        const char c = *p;
        if (c >= 'A' && c <= 'Z')
            column = column * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z')
            column = column * 26 + (c - 'a' + 1);
        else
            break;
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : column - 1;
}

// Accepts only unsigned decimal digits, so a sign, a space or empty text fails. The bound is
// tested before each digit so that v*10+9 stays within qint64, which makes an overlong number fail
// rather than overflow.
bool parseWhole(const char* text, qint64& value)
{
    if (!text || !*text)
        return false;
    qint64 v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9' || v > (INT64_MAX - 9) / 10)
            return false;
        v = v * 10 + (*p - '0');
    }
    value = v;
    return true;
}

QString isoDateText(const QString& value)
{
    // 2024-03-05T08:30:00(.000)(Z): the date, and the time of day unless it is midnight.
    if (value.size() < 10)
        return value;
    const QString date = value.left(10);
    const qsizetype t = value.indexOf(QLatin1Char('T'));
    if (t < 0)
        return date;
    // The time is the eight characters after the T, so fractions and a zone marker fall away; text
    // shorter than ten characters is passed through unchanged.
    const QString time = value.mid(t + 1, 8);
    return time.isEmpty() || time == QLatin1String("00:00:00") ? date : date + QLatin1Char(' ') + time;
}

// The rows of a sheet into a sink; or, given references, only which shared strings its cells
// refer to (the same parse, so that the two cannot disagree on which cells there are).
class SheetHandler {
public:
    SheetHandler(const SheetStyles& styles, SheetSink& sink, const Limits& limits, StringIndexSet* references = nullptr)
        : m_styles(styles), m_sink(sink), m_limits(limits), m_references(references), m_text(limits)
    {
    }

    // Inside a cell only v, is, rPh and t are looked at, so no nested element can open a row or a
    // cell. A v inside an inline string is not captured, and t text is captured only outside the
    // phonetic runs that m_phonetic counts.
    void start(const char* name, const char** attributes)
    {
        if (m_inCell) {
            if (std::strcmp(name, "v") == 0 && !m_inInline) {
                m_text.clear();
                m_capture = true;
            } else if (std::strcmp(name, "is") == 0) {
                m_inInline = true;
                m_phonetic = 0;
                m_text.clear();
            } else if (m_inInline && std::strcmp(name, "rPh") == 0) {
                ++m_phonetic;
            } else if (m_inInline && m_phonetic == 0 && std::strcmp(name, "t") == 0) {
                m_capture = true;
            }
        } else if (m_inRow && std::strcmp(name, "c") == 0) {
            beginCell(attributes);
        } else if (m_inSheetData && std::strcmp(name, "row") == 0) {
            beginRow(attributes);
        } else if (std::strcmp(name, "sheetData") == 0) {
            m_inSheetData = true;
        }
    }

    void end(const char* name)
    {
        if (m_inCell) {
            // Only a captured v becomes the value, so a v met inside an inline string leaves the
            // inline text alone.
            if (std::strcmp(name, "v") == 0 && m_capture) {
                m_capture = false;
                m_value = m_text.text();
                m_hasValue = true;
            } else if (std::strcmp(name, "t") == 0) {
                m_capture = false;
            } else if (std::strcmp(name, "rPh") == 0 && m_phonetic > 0) {
                --m_phonetic;
            } else if (std::strcmp(name, "is") == 0) {
                m_inInline = false;
                // The inline value is every t run appended into the one buffer that was cleared
                // when is began.
                m_value = m_text.text();
                m_hasValue = true;
            } else if (std::strcmp(name, "c") == 0) {
                m_inCell = false;
                endCell();
            }
        } else if (m_inRow && std::strcmp(name, "row") == 0) {
            endRow();
        } else if (std::strcmp(name, "sheetData") == 0) {
            m_inSheetData = false;
        }
    }

    void text(const char* data, int length)
    {
        if (m_capture)
            m_text.append(data, length, m_row);
    }

private:
    void beginRow(const char** attributes)
    {
        // A row without r takes the next number. With r, it must be plain digits and strictly
        // greater than the last row, so duplicate or backward rows are damage. The limit applies
        // to the number itself, so a gap counts toward it.
        qint64 number = m_row + 1;
        if (const char* r = attribute(attributes, "r"); r && !parseWhole(r, number))
            throw WorkbookError(Failure::Damaged, QStringLiteral("row number"));
        if (number <= m_row)
            throw WorkbookError(Failure::Damaged, QStringLiteral("rows out of order"));
        if (number > m_limits.maxXlsxRows)
            throw WorkbookError(Failure::TooManyRows, QString::number(m_limits.maxXlsxRows));
        m_row = number;
        m_inRow = true;
        m_column = -1;
        m_cells.clear();
        m_filled = false;
        m_rowCharacters = 0;
    }

    void endRow()
    {
        m_inRow = false;
        // A row with no non-empty cell is not emitted, and in references mode no row ever reaches
        // the sink.
        if (m_filled && !m_references)
            m_sink.row(m_row, m_cells);
    }

    void beginCell(const char** attributes)
    {
        const char* reference = attribute(attributes, "r");
        // A cell without r takes the column after the previous one. Columns must rise, and a
        // 0-based column at or past maxColumns fails.
        const int column = reference ? referenceColumn(reference) : m_column + 1;
        if (column < 0)
            throw WorkbookError(Failure::Damaged, QStringLiteral("cell reference"));
        if (column <= m_column)
            throw WorkbookError(Failure::Damaged, QStringLiteral("cells out of order"));
        if (column >= m_limits.maxColumns)
            throw WorkbookError(Failure::TooManyColumns, QString::number(m_limits.maxColumns), m_row);
        m_column = column;
        const char* type = attribute(attributes, "t");
        // Missing or unknown types read as numbers; 'f' is a formula's cached string result.
        m_type = !type ? 'n'
            : std::strcmp(type, "s") == 0         ? 's'
            : std::strcmp(type, "inlineStr") == 0 ? 'i'
            : std::strcmp(type, "str") == 0       ? 'f'
            : std::strcmp(type, "b") == 0         ? 'b'
            : std::strcmp(type, "e") == 0         ? 'e'
            : std::strcmp(type, "d") == 0         ? 'd'
                                                  : 'n';
        m_kind = NumberKind::Number;
        qint64 style = 0;
        // A style that is not plain digits, or lies past the table of kinds, leaves the kind as
        // Number.
        if (const char* s = attribute(attributes, "s"); s && parseWhole(s, style)
            && static_cast<quint64>(style) < m_styles.numberKinds.size())
            m_kind = m_styles.numberKinds[static_cast<size_t>(style)];
        m_inCell = true;
        m_inInline = false;
        m_capture = false;
        m_hasValue = false;
        m_value.clear();
    }

    void endCell()
    {
        // In references mode only shared string cells matter, and cells without a value are
        // skipped in both modes.
        if (!m_hasValue || (m_references && m_type != 's'))
            return;
        QString text;
        switch (m_type) {
        case 's': {
            bool ok = false;
            const qulonglong index = QStringView(m_value).trimmed().toULongLong(&ok);
            // An index that does not parse is damage in both modes. In references mode it is
            // checked only against maxStringIndex and recorded, because the strings themselves are
            // not loaded yet.
            if (m_references) {
                if (!ok || index >= m_styles.maxStringIndex)
                    throw WorkbookError(Failure::Damaged, QStringLiteral("shared string index"), m_row);
                m_references->insert(index);
                return;
            }
            const std::optional<QStringView> shared = ok ? m_styles.strings.text(index) : std::nullopt;
            if (!shared)
                throw WorkbookError(Failure::Damaged, QStringLiteral("shared string index"), m_row);
            text = shared->toString();
            break;
        }
        case 'i':
        case 'f':
            unescapeText(m_value);
            text = std::move(m_value);
            break;
        case 'b':
            text = booleanText(QStringView(m_value).trimmed() == QLatin1String("1"));
            break;
        case 'e':
            // Error cells are dropped, the same as empty ones.
            return;
        case 'd':
            text = isoDateText(m_value.trimmed());
            break;
        default: {
            // Most numbers in an order list are whole ones (postcodes, phones, quantities) that
            // read back as they are written; they are spared the trip through a double.
            if (m_kind == NumberKind::Number && isPlainInteger(m_value)) {
                text = std::move(m_value);
                break;
            }
            // A value that is not a number is kept as written. Otherwise the style decides: Number
            // goes through numberText, while Date and Time go through dateText with the workbook's
            // 1904 flag.
            bool ok = false;
            const double number = QStringView(m_value).trimmed().toDouble(&ok);
            if (!ok)
                text = std::move(m_value);
            else if (m_kind == NumberKind::Number)
                text = numberText(number);
            else
                text = dateText(number, m_styles.date1904, m_kind == NumberKind::Time);
        }
        }
        // Empty text never fills a cell or marks the row as filled.
        if (text.isEmpty())
            return;
        if (text.size() > m_limits.maxCellLength)
            throw WorkbookError(Failure::CellTooLong, {}, m_row);
        m_rowCharacters += text.size();
        if (m_rowCharacters > m_limits.maxRowCharacters)
            throw WorkbookError(Failure::RowTooLong, QString::number(m_limits.maxRowCharacters), m_row);
        // The columns skipped in between are left as empty strings: a row with only A1 and C1
        // gives three cells, the middle one empty.
        if (m_cells.size() <= m_column)
            m_cells.resize(m_column + 1);
        m_cells[m_column] = std::move(text);
        m_filled = true;
    }

    const SheetStyles& m_styles;
    SheetSink& m_sink;
    const Limits& m_limits;
    StringIndexSet* m_references;
    TextBuffer m_text;
    bool m_inSheetData = false;
    bool m_inRow = false;
    bool m_inCell = false;
    bool m_inInline = false;
    bool m_capture = false;
    bool m_hasValue = false;
    bool m_filled = false;
    int m_phonetic = 0;
    char m_type = 'n';
    NumberKind m_kind = NumberKind::Number;
    // The last row number seen. It starts at 0, so a first row without r is row 1.
    qint64 m_row = 0;
    qint64 m_rowCharacters = 0;
    // The last cell's column, reset to -1 at each row, so a first cell without r is column 0.
    int m_column = -1;
    QString m_value;
    QList<QString> m_cells;
};

} // namespace

void readSheetRows(QIODevice& part, const QString& name, const SheetStyles& styles, SheetSink& sink, const Limits& limits)
{
    SheetHandler handler(styles, sink, limits);
    ExpatParse<SheetHandler>(handler, part, name, limits).run();
}

StringIndexSet readStringReferences(QIODevice& part, const QString& name, quint64 maxIndex, const Limits& limits)
{
    // Nothing is emitted in this mode. The styles carry no strings and no kinds, so maxIndex is
    // the only part of them that the parse uses.
    struct NoRows : SheetSink {
        void row(qint64, const QList<QString>&) override {}
    } noRows;
    const SharedStrings none;
    const std::vector<NumberKind> noKinds;
    const SheetStyles styles{none, noKinds, false, maxIndex};
    StringIndexSet references;
    SheetHandler handler(styles, noRows, limits, &references);
    ExpatParse<SheetHandler>(handler, part, name, limits).run();
    return references;
}

} // namespace kelvaro::workbook
