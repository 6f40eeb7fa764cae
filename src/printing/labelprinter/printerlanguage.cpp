/*
 * Turns labels into the bytes of a thermal printer language, TSPL or ZPL. writePrinterLanguage
 * bounds the settings and sends a job header once. It then rasterises each page into one reused
 * LabelDots buffer and sends that label's bytes, stopping at the first failure. TSPL labels carry
 * only bands of rows with ink, as inverted BITMAP data. ZPL labels carry the whole image in one
 * ^GFA field with compressed rows.
 */
#include "printerlanguage.h"

#include "labeldots.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <variant>

namespace kelvaro {

namespace {

// Two decimals with ".00" removed, so 2.0 prints as "2" while 100.01 stays "100.01".
QByteArray number(double value)
{
    return QByteArray::number(value, 'f', 2).replace(".00", "");
}

// Rows whose dots are all white are left out of a TSPL label: a band is a run of rows with ink,
// with blank runs shorter than this taken in.
constexpr int kBlankRowsBetweenBands = 16;

struct Band {
    int top = 0;
    int rows = 0;
    int firstByte = 0;
    int bytes = 0;
};

bool blankRow(const uchar* row, int bytes)
{
    return std::all_of(row, row + bytes, [](uchar b) { return b == 0; });
}

// A later inked row joins the last band when fewer than kBlankRowsBetweenBands blank rows came
// between, and the band's byte span widens to cover both rows' inked bytes. Example: ink on rows
// 10 and 20 gives one band with top 10 and 11 rows. Ink again at row 50, after 29 blank rows,
// starts a new band.
std::vector<Band> inkedBands(const QImage& dots)
{
    const int bytes = (dots.width() + 7) / 8;
    std::vector<Band> bands;
    int blankRun = 0;
    for (int y = 0; y < dots.height(); ++y) {
        const uchar* row = dots.constScanLine(y);
        if (blankRow(row, bytes)) {
            ++blankRun;
            continue;
        }
        int first = 0;
        while (row[first] == 0)
            ++first;
        int last = bytes - 1;
        while (row[last] == 0)
            --last;
        if (bands.empty() || blankRun >= kBlankRowsBetweenBands) {
            bands.push_back({y, 1, first, last - first + 1});
        } else {
            Band& band = bands.back();
            const int end = std::max(band.firstByte + band.bytes, last + 1);
            band.firstByte = std::min(band.firstByte, first);
            band.bytes = end - band.firstByte;
            band.rows = y - band.top + 1;
        }
        blankRun = 0;
    }
    return bands;
}

// TSPL's bitmap prints a dot where its bit is 0.
QByteArray tsplLabel(const QImage& dots)
{
    QByteArray out = "CLS\r\n";
    for (const Band& band : inkedBands(dots)) {
        // x is in dots (the first byte times 8), y is in rows and width is in bytes. The band's
        // raw rows follow.
        out += "BITMAP " + QByteArray::number(band.firstByte * 8) + ',' + QByteArray::number(band.top) + ',' +
               QByteArray::number(band.bytes) + ',' + QByteArray::number(band.rows) + ",0,";
        const qsizetype start = out.size();
        out.resize(start + qsizetype(band.bytes) * band.rows);
        char* data = out.data() + start;
        for (int y = 0; y < band.rows; ++y) {
            const uchar* row = dots.constScanLine(band.top + y) + band.firstByte;
            for (int b = 0; b < band.bytes; ++b)
                *data++ = char(~row[b]);
        }
        out += "\r\n";
    }
    out += "PRINT 1,1\r\n";
    return out;
}

// A run of `count` of one hex digit, in ZPL's counting letters: G..Y are 1..19, g..z 20..400.
void appendRun(QByteArray& out, char digit, int count)
{
    // One run tops out at 419 ('z' for 400 plus 'Y' for 19), so longer counts are split. Example:
    // 45 writes 'h' (40), then 'K' (5), then the digit; 20 writes 'g' and then the digit.
    while (count > 0) {
        const int chunk = std::min(count, 419);
        count -= chunk;
        if (chunk == 1) {
            out += digit;
            continue;
        }
        if (chunk >= 20)
            out += char('g' + chunk / 20 - 1);
        if (chunk % 20)
            out += char('G' + chunk % 20 - 1);
        out += digit;
    }
}

// One row's hex digits, a digit a half byte, in runs; a row ending in white or black ends with
// ',' or '!' instead of its last run.
void appendRow(QByteArray& out, const uchar* row, int bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto digit = [row](int i) { return (i & 1) ? (row[i >> 1] & 15) : (row[i >> 1] >> 4); };
    int end = bytes * 2;
    char ending = 0;
    const int last = digit(end - 1);
    // A trailing run of 0 or F is not written; ',' or '!' stands in for it.
    if (last == 0 || last == 15) {
        while (end > 0 && digit(end - 1) == last)
            --end;
        ending = last == 0 ? ',' : '!';
    }
    for (int i = 0; i < end;) {
        const int value = digit(i);
        const bool plain = value == 0 || value == 15;
        const uchar same = uchar(value * 17);
        int j = i + 1;
        for (;;) {
            // Whole bytes of white or black at a time, where a byte begins.
            if (plain && (j & 1) == 0)
                while (j + 1 < end && row[j >> 1] == same)
                    j += 2;
            if (j < end && digit(j) == value) {
                ++j;
                continue;
            }
            break;
        }
        appendRun(out, kHex[value], j - i);
        i = j;
    }
    if (ending)
        out += ending;
}

// What comes before the first label.
QByteArray jobStart(const LabelPrinterSettings& settings)
{
    // TSPL gets paper size, gap, density, speed and orientation once per job. ZPL gets only the
    // darkness, doubled and padded to two digits: darkness 4 sends ~SD08.
    const QSizeF mm = LabelLayout::paperSizeMm();
    if (settings.language == PrinterLanguage::Tspl) {
        return "SIZE " + number(mm.width()) + " mm," + number(mm.height()) + " mm\r\n" +
               "GAP " + number(settings.gapMm) + " mm,0 mm\r\n" +
               "DENSITY " + QByteArray::number(settings.darkness) + "\r\n" +
               "SPEED " + QByteArray::number(settings.speed) + "\r\n" +
               "DIRECTION 0,0\r\nREFERENCE 0,0\r\n";
    }
    // Darkness is the printer's own setting, kept until changed again.
    return "~SD" + QByteArray::number(settings.darkness * 2).rightJustified(2, '0') + '\n';
}

// One label's dots, printed once.
QByteArray labelBytes(const LabelPrinterSettings& settings, const QImage& dots)
{
    if (settings.language == PrinterLanguage::Tspl)
        return tsplLabel(dots);
    // ^GFA gives the total byte count twice, then the bytes per row, before the rows. ^PW and ^LL
    // match the image's size in dots.
    const int bytesPerRow = (dots.width() + 7) / 8;
    const QByteArray total = QByteArray::number(qsizetype(bytesPerRow) * dots.height());
    // Labels with gaps between them are found by the media sensor; without, the length counts.
    const QByteArray media = settings.gapMm > 0 ? "^MNY" : "^MNN";
    return "^XA" + media + "^PW" + QByteArray::number(dots.width()) + "^LL" + QByteArray::number(dots.height()) +
           "^LH0,0^PR" + QByteArray::number(settings.speed) + "^FO0,0^GFA," + total + ',' + total + ',' +
           QByteArray::number(bytesPerRow) + ',' + zplCompressedRows(dots) + "^FS^PQ1^XZ\n";
}

} // namespace

LabelPrinterSettings LabelPrinterSettings::bounded() const
{
    LabelPrinterSettings s = *this;
    s.dpi = s.dpi == 300 ? 300 : 203;
    s.darkness = std::clamp(s.darkness, kMinDarkness, kMaxDarkness);
    s.speed = std::clamp(s.speed, kMinSpeed, kMaxSpeed);
    s.gapMm = std::clamp(s.gapMm, 0.0, kMaxGapMm);
    // std::clamp lets NaN through, because every comparison with it is false; this check turns it
    // into 2 mm.
    if (!(s.gapMm >= 0)) // NaN
        s.gapMm = 2.0;
    return s;
}

QByteArray zplCompressedRows(const QImage& dots)
{
    const int bytesPerRow = (dots.width() + 7) / 8;
    QByteArray out;
    out.reserve(16 * 1024);
    for (int y = 0; y < dots.height(); ++y) {
        const uchar* row = dots.constScanLine(y);
        // A row equal to the one above becomes ':' and a blank row becomes ','. Row 0 is never
        // treated as a repeat.
        if (y > 0 && std::memcmp(row, dots.constScanLine(y - 1), size_t(bytesPerRow)) == 0)
            out += ':';
        else if (blankRow(row, bytesPerRow))
            out += ',';
        else
            appendRow(out, row, bytesPerRow);
    }
    return out;
}

PrintOutcome writePrinterLanguage(QIODevice& out, const PrintSource& labels, const LabelPrinterSettings& settings,
                                  const PrintHooks& hooks)
{
    const LabelPrinterSettings bounded = settings.bounded();
    LabelDots dots(bounded.dpi);
    // A write counts only if every byte was taken. A cancelled or failed PrinterConnection returns
    // -1.
    const auto send = [&out](const QByteArray& bytes) { return out.write(bytes) == bytes.size(); };
    // Every failure after the writability check calls hooks.abandon, if it is set. CannotStart
    // returns before anything is sent and does not call it.
    const auto stop = [&](PrintOutcome outcome) {
        if (hooks.abandon)
            hooks.abandon();
        return outcome;
    };
    if (!out.isWritable())
        return PrintOutcome::CannotStart;
    if (!send(jobStart(bounded)))
        return stop(PrintOutcome::PageFailed);
    for (int i = 0; i < labels.pageCount; ++i) {
        QByteArray bytes;
        try {
            // A throwing page source or draw ends the job as PageFailed instead of escaping. A
            // page that is not a LabelLayout ends it the same way.
            const PrintPage page = labels.page(i);
            const LabelLayout* label = std::get_if<LabelLayout>(&page);
            if (!label)
                return stop(PrintOutcome::PageFailed);
            bytes = labelBytes(bounded, dots.draw(*label));
        } catch (const std::exception&) {
            return stop(PrintOutcome::PageFailed);
        }
        if (!send(bytes))
            return stop(PrintOutcome::PageFailed);
        // pageDone gets the count of labels sent so far; returning false ends the job as Stopped.
        if (hooks.pageDone && !hooks.pageDone(i + 1))
            return stop(PrintOutcome::Stopped);
    }
    return PrintOutcome::Printed;
}

} // namespace kelvaro
