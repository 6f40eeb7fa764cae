#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace kelvaro::barcode {

// A Code 128 symbol as zint encodes it: start, data (set C for runs of digits), check and
// stop characters, as bars counted in modules from the symbol's left edge.
struct Code128 {
    struct Bar {
        int start = 0; // modules from the left edge
        int width = 0; // modules
    };
    int modules = 0; // the symbol's width without its quiet zones
    std::vector<Bar> bars;
};

// A number as a scanner should read it: white space around it (a line break an .xlsx cell
// or a CSV field carried in, a tab, spaces, the full-width space) dropped, and full-width
// letters, digits and signs, as a Chinese input method types them, in their ASCII forms.
QString scannedText(const QString& text);

// The symbol for a text, or nothing for an empty text or one that Code 128 cannot carry as
// a scanner reads it back (anything beyond ASCII: a scanner reads bytes, not Chinese).
std::optional<Code128> encodeCode128(const QString& text);

// Every symbol is printed for a 203 dpi (8 dots per mm) thermal printer: a module is a
// whole number of dots, at least two, and the symbol keeps 10 modules clear on each side.
inline constexpr double kDotMm = 0.125;
inline constexpr int kMinDotsPerModule = 2;
inline constexpr int kQuietZoneModules = 10;

} // namespace kelvaro::barcode
