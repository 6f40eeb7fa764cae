#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// The product's own line on every printed waybill and label.
namespace kelvaro::brand {

inline QString productName() { return QStringLiteral("Kelvaro"); }

// The vendor's web address; the status bar and the help menu show it too.
// A reserved example domain until the product has a site of its own.
inline QString website() { return QStringLiteral("www.kelvaro.example"); }

// "Kelvaro(www.kelvaro.example)".
inline QString lineText() { return productName() + QLatin1Char('(') + website() + QLatin1Char(')'); }

// "华文新魏" 14 pt bold: 19 px character height at 96 px per inch. The user's font never
// replaces it.
QFont lineFont();
inline QColor lineColor() { return Qt::black; }

} // namespace kelvaro::brand
