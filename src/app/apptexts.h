/*
 * Each function returns a fixed Chinese label made with QStringLiteral, grouped by where it
 * appears: toolbar, menus, window frame and status bar, and common dialogs. Only websitePanel
 * takes an argument, which it appends to its label.
 */
#pragma once

#include <QString>

// The texts of the program's shell: the main window's toolbar, menus, status bar and the
// common dialogs, in one place.
namespace kelvaro::apptexts {

// Toolbar
inline QString senders() { return QStringLiteral("寄件信息"); }
inline QString recipients() { return QStringLiteral("收件信息"); }
inline QString singlePrint() { return QStringLiteral("单张打印"); }
inline QString batchPrint() { return QStringLiteral("批量打印"); }
inline QString thermalPrint() { return QStringLiteral("热敏打印"); }
inline QString excelImport() { return QStringLiteral("Excel导入"); }
inline QString dataExport() { return QStringLiteral("数据导出"); }
inline QString dataManagement() { return QStringLiteral("数据管理"); }
inline QString showDate() { return QStringLiteral("显示日期"); }
inline QString helpTopics() { return QStringLiteral("帮助主题"); }
inline QString exitProgram() { return QStringLiteral("退出软件"); }

// Menus
inline QString backup() { return QStringLiteral("数据备份"); }
inline QString restore() { return QStringLiteral("数据恢复"); }
inline QString help() { return QStringLiteral("使用帮助"); }
inline QString faq() { return QStringLiteral("常见问题"); }
// The menu label only; the address itself comes from appinfo::website().
inline QString website() { return QStringLiteral("软件网站"); }

// Window frame and status bar
inline QString minimise() { return QStringLiteral("最小化"); }
inline QString close() { return QStringLiteral("关闭"); }
// The leading spaces are part of the text: two here, and one in helpKey and websitePanel.
inline QString motto() { return QStringLiteral("  以“好用、实用、易用”为设计理念！"); }
inline QString helpKey() { return QStringLiteral(" 快捷键:帮助F1"); }
// Appends the caller's address unchanged, so an empty address leaves just the label and its
// leading space.
inline QString websitePanel(const QString& address) { return QStringLiteral(" 网站:") + address; }

// Common dialogs
inline QString ok() { return QStringLiteral("确定"); }
inline QString cancel() { return QStringLiteral("取消"); }
inline QString fontTitle() { return QStringLiteral("字体"); }
inline QString colourTitle() { return QStringLiteral("颜色"); }
// The label form of colourTitle, ending in a full-width colon.
inline QString colourLabel() { return QStringLiteral("颜色："); }
inline QString printerSetupTitle() { return QStringLiteral("打印设置"); }

} // namespace kelvaro::apptexts
