/*
 * Decodes a CSV or TSV byte array and hands its rows to a SheetSink. read() picks the encoding
 * from a leading mark or by detection and decodes the readable bytes in 1 MiB chunks through one
 * decoder. It feeds each chunk to a CsvParser built with the separator taken from the first chunk.
 * CsvParser is a four-state machine that builds the field in m_field and the row in m_cells,
 * checking the Limits as each character arrives. finish() must follow the last feed() to flush a
 * row that has no line end.
 */
#include "csvreader.h"
#include "textencoding.h"

#include <QStringDecoder>

namespace kelvaro::workbook {

namespace {

// Counts tabs and commas only on the first line outside quotes, and a tie goes to comma: "a\tb,c"
// reads as comma-separated. A first line longer than the first chunk is judged on its start.
QChar separatorOf(QStringView firstChunk)
{
    qsizetype tabs = 0;
    qsizetype commas = 0;
    bool quoted = false;
    for (QChar c : firstChunk) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            break;
        else if (!quoted && c == QLatin1Char('\t'))
            ++tabs;
        else if (!quoted && c == QLatin1Char(','))
            ++commas;
    }
    return tabs > commas ? QLatin1Char('\t') : QLatin1Char(',');
}

class CsvParser {
public:
    CsvParser(QChar separator, SheetSink& sink, const Limits& limits)
        : m_separator(separator), m_sink(sink), m_limits(limits)
    {
    }

    // State persists between calls, so a field, or a line break inside quotes, may span chunks.
    // Only FieldStart, Unquoted and QuoteInQuoted end a field at a separator or line end; Quoted
    // takes every character up to a quote.
    void feed(QStringView text)
    {
        for (QChar c : text) {
            if (c.unicode() == 0)
                throw WorkbookError(Failure::NotWorkbook, QStringLiteral("NUL in text"));
            // Set only after a CR that ended a row, so CR LF ends one row, not two.
            if (m_skipLineFeed) {
                m_skipLineFeed = false;
                if (c == QLatin1Char('\n'))
                    continue;
            }
            switch (m_state) {
            case State::FieldStart:
                if (c == QLatin1Char('"'))
                    m_state = State::Quoted;
                else if (!separatorOrEnd(c))
                    append(c, State::Unquoted);
                break;
            case State::Unquoted:
                if (!separatorOrEnd(c))
                    append(c, State::Unquoted);
                break;
            case State::Quoted:
                if (c == QLatin1Char('"'))
                    m_state = State::QuoteInQuoted;
                else
                    append(c, State::Quoted);
                break;
            case State::QuoteInQuoted:
                if (c == QLatin1Char('"'))
                    append(c, State::Quoted);
                else if (!separatorOrEnd(c))
                    append(c, State::Unquoted); // "ab"cd reads ab followed by cd, as Excel does
                break;
            }
        }
    }

    void finish()
    {
        // A last row without a line end is still in progress here; text that ends inside quotes
        // closes that row with what was read.
        if (m_state != State::FieldStart || !m_cells.isEmpty())
            endRow();
    }

    // 1-based: the row being read.
    qint64 row() const { return m_row + 1; }

private:
    enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted };

    // A separator or a line end outside quotes ends the field; returns whether c was one.
    bool separatorOrEnd(QChar c)
    {
        if (c == m_separator) {
            endField();
            return true;
        }
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            m_skipLineFeed = c == QLatin1Char('\r');
            endRow();
            return true;
        }
        return false;
    }

    void append(QChar c, State next)
    {
        // Checked before adding, so a field holds at most maxCellLength characters;
        // m_rowCharacters counts only appended characters (no separators or enclosing quotes) and
        // is reset in endRow.
        if (m_field.size() >= m_limits.maxCellLength)
            throw WorkbookError(Failure::CellTooLong, {}, m_row + 1);
        if (++m_rowCharacters > m_limits.maxRowCharacters)
            throw WorkbookError(Failure::RowTooLong, QString::number(m_limits.maxRowCharacters), m_row + 1);
        m_field += c;
        m_state = next;
    }

    void endField()
    {
        if (m_cells.size() >= m_limits.maxColumns)
            throw WorkbookError(Failure::TooManyColumns, QString::number(m_limits.maxColumns), m_row + 1);
        if (!m_field.isEmpty())
            m_filled = true;
        m_cells.append(std::move(m_field));
        m_field = QString();
        m_state = State::FieldStart;
    }

    void endRow()
    {
        // m_row counts every line end outside quotes, empty rows included, so numbers follow the
        // file's lines; a row with no non-empty cell is counted but not sent. Example: "a,,\n"
        // sends row 1 as ["a"].
        endField();
        ++m_row;
        if (m_row > m_limits.maxCsvRows)
            throw WorkbookError(Failure::TooManyRows, QString::number(m_limits.maxCsvRows));
        if (m_filled) {
            // m_filled means some cell is non-empty, so this stops before the list empties.
            while (m_cells.last().isEmpty())
                m_cells.removeLast();
            m_sink.row(m_row, m_cells);
        }
        m_cells.clear();
        m_filled = false;
        m_rowCharacters = 0;
    }

    QChar m_separator;
    SheetSink& m_sink;
    const Limits& m_limits;
    State m_state = State::FieldStart;
    bool m_skipLineFeed = false;
    bool m_filled = false;
    qint64 m_row = 0;
    qint64 m_rowCharacters = 0;
    QString m_field;
    QList<QString> m_cells;
};

} // namespace

void CsvReader::read(const QByteArray& bytes, SheetSink& sink, const Limits& limits)
{
    QByteArrayView data(bytes);
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    bool gb18030 = false;
    qsizetype bad = -1; // where the text stops being readable
    if (data.startsWith("\xEF\xBB\xBF")) {
        data = data.sliced(3);
        bad = firstBadUtf8(data);
    } else if (data.startsWith("\xFF\xFE")) {
        encoding = QStringConverter::Utf16LE;
        data = data.sliced(2);
    } else if (data.startsWith("\xFE\xFF")) {
        encoding = QStringConverter::Utf16BE;
        data = data.sliced(2);
    } else {
        const TextEncoding detected = detectTextEncoding(data);
        gb18030 = !detected.utf8;
        bad = detected.firstBad;
    }
    // 3, 2 or 0 bytes; adding it turns bad, an offset into data, into a place in the file.
    const qsizetype bomLength = bytes.size() - data.size();
    // Not stateless: a character may straddle two chunks.
    QStringDecoder decoder = gb18030 ? QStringDecoder("GB18030") : QStringDecoder(encoding);
    if (!decoder.isValid())
        throw WorkbookError(Failure::NotWorkbook, QStringLiteral("no GB18030 decoder"));

    // The rows before an unreadable byte are read, so that the failure can name the row it is on
    // (a NUL before it, as in a file that is no text at all, says so first).
    const qsizetype readable = bad < 0 ? data.size() : bad;
    constexpr qsizetype kChunk = 1 << 20;
    std::optional<CsvParser> parser;
    // The second condition makes the loop run once even when nothing is readable (an empty file, a
    // bad first byte), so a parser exists for row() and finish().
    for (qsizetype at = 0; at < readable || !parser; at += kChunk) {
        if (!sink.progress(at, data.size()))
            throw WorkbookError(Failure::Cancelled);
        const QString text = decoder.decode(data.sliced(at, std::min(kChunk, readable - at)));
        if (decoder.hasError())
            throw WorkbookError(Failure::NotWorkbook, QStringLiteral("not text in a known encoding"));
        if (!parser)
            parser.emplace(separatorOf(text), sink, limits);
        parser->feed(text);
    }
    if (bad >= 0)
        throw WorkbookError(Failure::BadEncoding, QString::number(bomLength + bad + 1), parser->row());
    parser->finish();
    if (!sink.progress(data.size(), data.size()))
        throw WorkbookError(Failure::Cancelled);
}

} // namespace kelvaro::workbook
