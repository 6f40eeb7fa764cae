#pragma once

#include <QString>

namespace kelvaro::fonts {

// The Windows faces the layouts are written for, mapped once at start to installed
// TrueType faces (the Windows names are not on Linux and nothing aliases them).
void installSubstitutions();

inline QString song() { return QStringLiteral("宋体"); }
inline QString hei() { return QStringLiteral("黑体"); }
inline QString xinwei() { return QStringLiteral("华文新魏"); }
inline QString msSansSerif() { return QStringLiteral("MS Sans Serif"); }

} // namespace kelvaro::fonts
