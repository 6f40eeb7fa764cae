/*
 * Checks bytes against UTF-8 and GB18030 by hand. countUtf8 walks the bytes, counting well-formed
 * multi-byte UTF-8 sequences and bad bytes and noting the first bad one. detectTextEncoding weighs
 * those counts to choose UTF-8 or GB18030, and firstBadGb18030 walks the one-, two- and four-byte
 * GB18030 forms.
 */
#include "textencoding.h"

namespace kelvaro::workbook {

namespace {

struct Utf8Count {
    qsizetype sequences = 0; // well-formed sequences of two bytes or more
    qsizetype bad = 0;       // bytes that begin none
    qsizetype firstBad = -1;
};

// The length of the well-formed UTF-8 sequence at p, or 0.
int utf8Sequence(const unsigned char* p, const unsigned char* end)
{
    const unsigned char c = *p;
    int follow = 0;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        follow = 1;
    else if (c >= 0xE0 && c <= 0xEF)
        follow = 2;
    else if (c >= 0xF0 && c <= 0xF4)
        follow = 3;
    else
        return 0;
    // A sequence needs follow more bytes; cut off by the end it counts as bad. Example: a
    // three-byte lead with one byte after it returns 0.
    if (end - p <= follow)
        return 0;
    for (int i = 1; i <= follow; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    // Overlong three- and four-byte forms, surrogates, past U+10FFFF.
    if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F) || (c == 0xF0 && p[1] < 0x90)
        || (c == 0xF4 && p[1] > 0x8F))
        return 0;
    return follow + 1;
}

Utf8Count countUtf8(QByteArrayView bytes, bool stopAtFirstBad)
{
    Utf8Count count;
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = begin + bytes.size();
    for (const unsigned char* p = begin; p < end;) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int length = utf8Sequence(p, end);
        if (length > 0) {
            ++count.sequences;
            p += length;
            continue;
        }
        // Each bad byte counts once and the scan moves on one byte.
        if (count.bad++ == 0)
            count.firstBad = p - begin;
        if (stopAtFirstBad)
            break;
        ++p;
    }
    return count;
}

} // namespace

qsizetype firstBadUtf8(QByteArrayView bytes)
{
    return countUtf8(bytes, true).firstBad;
}

qsizetype firstBadGb18030(QByteArrayView bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    const auto in = [](unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; };
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            ++i;
        } else if (in(c, 0x81, 0xFE) && i + 1 < n && (in(b[i + 1], 0x40, 0x7E) || in(b[i + 1], 0x80, 0xFE))) {
            i += 2;
        } else if ((in(c, 0x81, 0x84) || in(c, 0x90, 0xE3)) && i + 3 < n && in(b[i + 1], 0x30, 0x39)
                   && in(b[i + 2], 0x81, 0xFE) && in(b[i + 3], 0x30, 0x39)) {
            // Four bytes: the rest of the BMP (81..84) and the planes above it (90..E3).
            i += 4;
        } else {
            return i;
        }
    }
    return -1;
}

TextEncoding detectTextEncoding(QByteArrayView bytes)
{
    const Utf8Count utf8 = countUtf8(bytes, false);
    // Pure ASCII has no bad byte and is UTF-8. Example: 1,000 good sequences and 1 stray byte stay
    // UTF-8, with firstBad at that byte.
    if (utf8.bad == 0 || utf8.sequences > utf8.bad)
        return {true, utf8.firstBad};
    return {false, firstBadGb18030(bytes)};
}

} // namespace kelvaro::workbook
