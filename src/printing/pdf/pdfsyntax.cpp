/*
 * Formats numbers and text as PDF syntax, appending to a byte array.
 */
#include "pdfsyntax.h"

#include <charconv>

namespace kelvaro::pdf {

void put(QByteArray& out, double v, int decimals)
{
    char buffer[48];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    // A value that cannot be formatted is written as 0.
    if (ec != std::errc()) {
        out += '0';
        return;
    }
    char* last = end;
    // Fixed notation with decimals always has a point, so the loop stops there: 210.5000 gives
    // "210.5" and 210.0000 gives "210".
    if (decimals > 0) {
        while (last[-1] == '0')
            --last;
        if (last[-1] == '.')
            --last;
    }
    // A small negative value such as -0.00001 rounds to "-0" and is written as "0".
    if (last - buffer == 2 && buffer[0] == '-' && buffer[1] == '0')
        out += '0';
    else
        out.append(buffer, last - buffer);
}

void putInt(QByteArray& out, long long v)
{
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    // A failed conversion appends nothing.
    out.append(buffer, ec == std::errc() ? end - buffer : 0);
}

void putHex4(QByteArray& out, quint32 v)
{
    static const char digits[] = "0123456789ABCDEF";
    const char hex[4] = {digits[v >> 12 & 15], digits[v >> 8 & 15], digits[v >> 4 & 15], digits[v & 15]};
    out.append(hex, 4);
}

QByteArray textString(const QString& text)
{
    // A UTF-16BE hex string with a byte-order mark; characters outside the BMP are written as
    // their two surrogate units.
    QByteArray out = "<FEFF";
    for (QChar c : text)
        putHex4(out, c.unicode());
    out += '>';
    return out;
}

} // namespace kelvaro::pdf
