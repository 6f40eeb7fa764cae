#pragma once

#include <QString>

// Facts about the program that several windows show.
namespace kelvaro::appinfo {

// The caption of the standard error box.
QString title();
// The vendor's web address: the status bar, the brand line and the help menu use it.
QString website();
QString faqPage();
// The help file opened by F1 and "使用帮助", found through the working directory.
QString helpFileName();

} // namespace kelvaro::appinfo
