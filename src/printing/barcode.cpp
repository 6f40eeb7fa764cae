/*
 * Turns typed numbers into what a scanner reads and into Code 128 bars. scannedText folds
 * full-width forms to ASCII and trims; encodeCode128 rejects anything outside printable ASCII, has
 * zint encode the bytes in data mode, renders its vector output and rescales each rectangle into
 * whole modules.
 */
#include "barcode.h"

#include <zint.h>

#include <cmath>
#include <memory>

namespace kelvaro::barcode {

QString scannedText(const QString& text)
{
    QString ascii = text;
    // Full-width U+FF01 to U+FF5E lie 0xFEE0 above their ASCII forms: U+FF11 becomes '1'.
    for (QChar& c : ascii) {
        if (c.unicode() >= 0xff01 && c.unicode() <= 0xff5e)
            c = QChar(c.unicode() - 0xfee0);
        else if (c.unicode() == 0x3000)
            c = QLatin1Char(' ');
    }
    return ascii.trimmed();
}

std::optional<Code128> encodeCode128(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return std::nullopt;
    const QByteArray data = text.toLatin1();

    const std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(), &ZBarcode_Delete);
    if (!symbol)
        return std::nullopt;
    symbol->symbology = BARCODE_CODE128;
    symbol->input_mode = DATA_MODE;
    symbol->show_hrt = 0;
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size())) >= ZINT_ERROR)
        return std::nullopt;
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector || symbol->width <= 0)
        return std::nullopt;

    // zint's vector output gives each bar in its own units; a module is width / modules of them.
    Code128 code;
    code.modules = symbol->width;
    // A symbol 57 modules wide over 114 vector units gives 2 units a module, so a bar at x 22
    // starts at module 11.
    const double unit = symbol->vector->width / symbol->width;
    for (const zint_vector_rect* r = symbol->vector->rectangles; r; r = r->next) {
        const int start = int(std::lround(r->x / unit));
        const int width = int(std::lround(r->width / unit));
        if (width > 0)
            code.bars.push_back({start, width});
    }
    if (code.bars.empty())
        return std::nullopt;
    return code;
}

} // namespace kelvaro::barcode
