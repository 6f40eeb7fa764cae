#include "rawfaces.h"

namespace kelvaro {

bool isFileFace(const QRawFont& font)
{
    // The stand-in's size is that of an empty font request (-1); its boxes have a size of their own.
    return font.isValid() && font.pixelSize() > 0 && !font.fontTable("head").isEmpty();
}

QString familyOf(const QRawFont& font)
{
    return isFileFace(font) ? font.familyName() : QString();
}

qreal emPx(const QRawFont& font)
{
    if (!font.isValid())
        return 0;
    const qreal px = font.pixelSize();
    return px > 0 ? px : font.ascent() + font.descent();
}

} // namespace kelvaro
