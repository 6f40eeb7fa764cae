#pragma once

#include <QString>
#include <QStringList>

class QRawFont;

namespace kelvaro::fonts {

// The Windows faces the layouts are written for, mapped once at start to installed
// TrueType faces (the Windows names are not on Linux and nothing aliases them). 宋体 and
// 华文新魏 draw their Latin letters from a half-width face of our own put before the Arphic
// face (see printing/fonts/halfwidthlatin.py): a clear l, 1, I, O and 0, with every advance
// and line height of the Arphic face. Bold is synthesised where a face has no bold cut.
void installSubstitutions();

inline QString song() { return QStringLiteral("宋体"); }
inline QString hei() { return QStringLiteral("黑体"); }
inline QString xinwei() { return QStringLiteral("华文新魏"); }
inline QString msSansSerif() { return QStringLiteral("MS Sans Serif"); }

// The installed faces behind the Windows names, in the order they are tried.
QStringList substitutesOf(const QString& windowsFace);

// Whether Qt draws a face of the layout emboldened: a bold weight asked of a face that has no
// bold cut (none of the substitutes has one). A device that draws the layout's glyph runs
// itself is told so with them, and must draw them as bold.
bool synthesizesBold(const QRawFont& font);

} // namespace kelvaro::fonts
