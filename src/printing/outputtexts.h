#pragma once

#include <QString>

// Why a page output could not be made when no write failed. A failed write is told in the
// words of every other file the program writes (books/exporttexts.h).
namespace kelvaro::outputtexts {

inline QString pdfNotMade() { return QStringLiteral("无法生成 PDF 页面"); }
inline QString pngNotMade() { return QStringLiteral("无法生成 PNG 图像"); }
inline QString printerDataNotMade() { return QStringLiteral("无法生成标签打印机数据"); }

} // namespace kelvaro::outputtexts
