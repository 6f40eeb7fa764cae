/*
 * Turns workbook cell values into the text a book column stores: numbers, booleans and date
 * serials. Whether a number is a date or a time is decided from a built-in format id or by
 * scanning a format code's first section. dateText uses the 1900 or 1904 day count and reproduces
 * the 1900 system's nonexistent leap day.
 */
#include "cellformat.h"

#include <QDate>

#include <charconv>
#include <cmath>

namespace kelvaro::workbook {

QString numberText(double value)
{
    if (!std::isfinite(value))
        return {};
    // Below 1e15 a whole double is exact and fits qint64, so 13812345678.0 reads "13812345678".
    // Larger or fractional values get the shortest round-trip form, such as "0.1" or "1e+15".
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString booleanText(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

namespace {

constexpr double kLastSerial = 2958465.0; // 9999-12-31 in the 1900 system

QString timeOfDay(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString dateText(double serial, bool date1904, bool timeOnly)
{
    if (!std::isfinite(serial) || serial < 0 || serial > kLastSerial)
        return numberText(serial);
    auto days = static_cast<qint64>(std::floor(serial));
    // The day's fraction is rounded to whole seconds: 0.5 gives 43200, which is 12:00:00.
    auto seconds = static_cast<int>(std::llround((serial - static_cast<double>(days)) * 86400.0));
    // Rounding just under a whole day, such as 0.999999, gives 86400, which carries over into the
    // next day.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    if (timeOnly)
        return timeOfDay(seconds);
    QString date;
    if (date1904) {
        date = QDate(1904, 1, 1).addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    } else if (days == 0) {
        // Day 0 of the 1900 system is no real date, so it stays a number unless a time-only format
        // is asked for.
        return numberText(serial);
    } else if (days == 60) {
        // The day the 1900 system counts although it never was.
        date = QStringLiteral("1900-02-29");
    } else {
        // Up to day 59 the base 1899-12-31 makes 1 read 1900-01-01. From day 61 the base
        // 1899-12-30 absorbs the fictitious day, so 61 reads 1900-03-01.
        date = QDate(1899, 12, days < 60 ? 31 : 30).addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    }
    // A serial with no time part shows only the date.
    return seconds == 0 ? date : date + QLatin1Char(' ') + timeOfDay(seconds);
}

bool isDateFormat(int builtinId)
{
    return (builtinId >= 14 && builtinId <= 22) || (builtinId >= 27 && builtinId <= 36)
        || (builtinId >= 45 && builtinId <= 47) || (builtinId >= 50 && builtinId <= 58);
}

bool isTimeOnlyFormat(int builtinId)
{
    switch (builtinId) {
    case 18: case 19: case 20: case 21: case 32: case 33: case 34: case 35: case 45: case 46: case 47: case 55: case 56:
        return true;
    default:
        return false;
    }
}

namespace {

struct FormatParts {
    bool date = false;  // y, d (and m when no time part is near)
    bool time = false;  // h, s
    bool month = false; // m: a month, or minutes next to h or s
};

FormatParts formatParts(QStringView code)
{
    FormatParts parts;
    if (code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return parts;
    // The first section decides: the others are for negatives, zero and text.
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char(';'))
            break;
        if (c == QLatin1Char('"')) {
            // Quoted literal text is skipped up to its closing quote.
            while (++i < code.size() && code[i] != QLatin1Char('"')) {}
            continue;
        }
        // An escape, padding or fill mark consumes the next character, so "\d" or "_)" adds no
        // date part.
        if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('[')) {
            // [h], [mm], [ss] are elapsed times; [Red], [$-804], [DBNum1] only dress the number.
            const qsizetype end = code.indexOf(QLatin1Char(']'), i);
            const QStringView inside = code.mid(i + 1, end < 0 ? -1 : end - i - 1);
            // "[hh]" is one repeated time letter and counts as time; "[Red]" has differing letters
            // and is ignored.
            if (!inside.isEmpty() && inside.size() <= 3) {
                const QChar first = inside[0].toLower();
                bool same = true;
                for (QChar k : inside)
                    same = same && k.toLower() == first;
                if (same && (first == QLatin1Char('h') || first == QLatin1Char('m') || first == QLatin1Char('s')))
                    parts.time = true;
            }
            // An unclosed bracket ends the scan.
            if (end < 0)
                break;
            i = end;
            continue;
        }
        switch (c.toLower().unicode()) {
        case 'y': case 'd': parts.date = true; break;
        case 'h': case 's': parts.time = true; break;
        case 'm': parts.month = true; break;
        default: break;
        }
    }
    // An m with no h or s counts as a month: "mm/yy" is a date, while "h:mm" stays time-only.
    if (parts.month && !parts.time)
        parts.date = true;
    return parts;
}

} // namespace

bool isDateFormatCode(QStringView code)
{
    const FormatParts parts = formatParts(code);
    return parts.date || parts.time;
}

bool isTimeOnlyFormatCode(QStringView code)
{
    const FormatParts parts = formatParts(code);
    return parts.time && !parts.date;
}

} // namespace kelvaro::workbook
