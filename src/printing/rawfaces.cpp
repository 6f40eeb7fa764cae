#include "rawfaces.h"

#include <QFont>

#include <utility>
#include <vector>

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

bool synthesizesBold(const QRawFont& font)
{
    if (font.weight() < QFont::Bold)
        return false;
    // Raw fonts belong to the thread that made them, as does this memo.
    thread_local std::vector<std::pair<QRawFont, bool>> known;
    for (const auto& [f, bold] : known)
        if (f == font)
            return bold;
    // A bold cut says so in its OS/2 weight class or in head's macStyle.
    const auto u16 = [](const QByteArray& table, int at) { return int(quint8(table[at])) << 8 | quint8(table[at + 1]); };
    const QByteArray os2 = font.fontTable("OS/2");
    const QByteArray head = font.fontTable("head");
    const bool boldCut = (os2.size() >= 6 && u16(os2, 4) >= 700) || (head.size() >= 46 && (u16(head, 44) & 1));
    known.emplace_back(font, !boldCut);
    return !boldCut;
}

} // namespace kelvaro
