#include "csvreader.h"

#include <QStringDecoder>

namespace kelvaro::workbook {

namespace {

bool isUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        int follow = 0;
        if (c < 0x80)
            follow = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3;
        else
            return false;
        if (end - p <= follow)
            return false;
        for (int i = 1; i <= follow; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        // Overlong three-byte forms and surrogates, four-byte forms past U+10FFFF.
        if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F) || (c == 0xF0 && p[1] < 0x90)
            || (c == 0xF4 && p[1] > 0x8F))
            return false;
        p += follow + 1;
    }
    return true;
}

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

    void feed(QStringView text)
    {
        for (QChar c : text) {
            if (c.unicode() == 0)
                throw WorkbookError(Failure::NotWorkbook, QStringLiteral("NUL in text"));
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
        if (m_state != State::FieldStart || !m_cells.isEmpty())
            endRow();
    }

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
        endField();
        ++m_row;
        if (m_row > m_limits.maxCsvRows)
            throw WorkbookError(Failure::TooManyRows, QString::number(m_limits.maxCsvRows));
        if (m_filled) {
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
    std::optional<QStringConverter::Encoding> encoding;
    if (data.startsWith("\xEF\xBB\xBF")) {
        encoding = QStringConverter::Utf8;
        data = data.sliced(3);
    } else if (data.startsWith("\xFF\xFE")) {
        encoding = QStringConverter::Utf16LE;
        data = data.sliced(2);
    } else if (data.startsWith("\xFE\xFF")) {
        encoding = QStringConverter::Utf16BE;
        data = data.sliced(2);
    } else if (isUtf8(data)) {
        encoding = QStringConverter::Utf8;
    }
    // Not stateless: a character may straddle two chunks.
    QStringDecoder decoder = encoding ? QStringDecoder(*encoding) : QStringDecoder("GB18030");
    if (!decoder.isValid())
        throw WorkbookError(Failure::NotWorkbook, QStringLiteral("no GB18030 decoder"));

    constexpr qsizetype kChunk = 1 << 20;
    std::optional<CsvParser> parser;
    for (qsizetype at = 0; at < data.size() || !parser; at += kChunk) {
        if (!sink.progress(at, data.size()))
            throw WorkbookError(Failure::Cancelled);
        const QString text = decoder.decode(data.sliced(at, std::min(kChunk, data.size() - at)));
        if (decoder.hasError())
            throw WorkbookError(Failure::NotWorkbook, QStringLiteral("not text in a known encoding"));
        if (!parser)
            parser.emplace(separatorOf(text), sink, limits);
        parser->feed(text);
    }
    parser->finish();
    if (!sink.progress(data.size(), data.size()))
        throw WorkbookError(Failure::Cancelled);
}

} // namespace kelvaro::workbook
