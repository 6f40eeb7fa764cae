/*
 * Answers the appinfo queries from the brand module, except the fixed help file name; faqPage
 * wraps the brand's web address in a scheme and page path.
 */
#include "appinfo.h"

#include "printing/brand.h"

namespace kelvaro::appinfo {

QString title() { return brand::productName(); }

QString website() { return brand::website(); }

QString faqPage() { return QStringLiteral("http://") + brand::website() + QStringLiteral("/faq.html"); }

QString helpFileName() { return QStringLiteral("使用帮助.chm"); }

} // namespace kelvaro::appinfo
