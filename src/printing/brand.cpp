/*
 * Builds the bold font that the printed product line uses.
 */
#include "brand.h"

#include "fontmap.h"

namespace kelvaro::brand {

QFont lineFont()
{
    QFont font(fonts::xinwei());
    font.setPixelSize(19);
    font.setBold(true);
    return font;
}

} // namespace kelvaro::brand
