#include "fontmap.h"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QStringList>

#include <utility>
#include <vector>

namespace kelvaro::fonts {

namespace {

const QString kSongLatin = QStringLiteral("Kelvaro Song Latin");
const QString kKaiLatin = QStringLiteral("Kelvaro Kai Latin");
const QString kUMing = QStringLiteral("AR PL UMing CN");
const QString kUKai = QStringLiteral("AR PL UKai CN");
const QString kZenHei = QStringLiteral("WenQuanYi Zen Hei");
// The same Hei face with half-width Latin, as 黑体 has: its l, 1, I, O and 0 are distinct.
const QString kZenHeiMono = QStringLiteral("WenQuanYi Zen Hei Mono");

} // namespace

QStringList substitutesOf(const QString& windowsFace)
{
    if (windowsFace == song())
        return {kSongLatin, kUMing, kZenHei};
    if (windowsFace == xinwei())
        return {kKaiLatin, kUKai, kUMing};
    if (windowsFace == hei())
        return {kZenHeiMono, kZenHei, kUMing};
    if (windowsFace == msSansSerif())
        return {QStringLiteral("DejaVu Sans"), kZenHei};
    return {};
}

void installSubstitutions()
{
    // None of the substitutes has a bold cut: Qt draws bold by emboldening the outlines (on
    // screen, in PDF as a stroked fill, so through CUPS too), but by default only below 64 px.
    // Bold text is bold at every size.
    qputenv("QT_NO_SYNTHESIZED_BOLD_LIMIT", "1");
    // Built into the program from Debian's fonts (see src/CMakeLists.txt); loaded once.
    static const int latinFaces[] = {QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/songlatin.ttf")),
                                     QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/kailatin.ttf"))};
    Q_UNUSED(latinFaces);
    for (const QString& face : {song(), hei(), xinwei(), msSansSerif()}) {
        QFont::removeSubstitutions(face);
        QFont::insertSubstitutions(face, substitutesOf(face));
    }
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

} // namespace kelvaro::fonts
