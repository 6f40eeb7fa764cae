#include "fontmap.h"

#include <QFont>
#include <QStringList>

namespace kelvaro::fonts {

void installSubstitutions()
{
    QFont::insertSubstitutions(song(), QStringList() << QStringLiteral("AR PL UMing CN") << QStringLiteral("WenQuanYi Zen Hei"));
    QFont::insertSubstitutions(hei(), QStringList() << QStringLiteral("WenQuanYi Zen Hei") << QStringLiteral("AR PL UMing CN"));
    QFont::insertSubstitutions(xinwei(), QStringList() << QStringLiteral("AR PL UKai CN") << QStringLiteral("AR PL UMing CN"));
    QFont::insertSubstitutions(msSansSerif(), QStringList() << QStringLiteral("DejaVu Sans") << QStringLiteral("WenQuanYi Zen Hei"));
}

} // namespace kelvaro::fonts
