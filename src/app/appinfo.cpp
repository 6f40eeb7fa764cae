#include "appinfo.h"

namespace kelvaro::appinfo {

QString title() { return QStringLiteral("Kelvaro"); }

// A reserved example domain until the product has a site of its own.
QString website() { return QStringLiteral("www.kelvaro.example"); }

QString faqPage() { return QStringLiteral("http://www.kelvaro.example/faq.html"); }

QString helpFileName() { return QStringLiteral("使用帮助.chm"); }

} // namespace kelvaro::appinfo
