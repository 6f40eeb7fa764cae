/*
 * Holds every user-facing text of printing, the preview window, the template and thermal toolbars
 * and the label printer dialog, each as an inline function that returns a QString made from a
 * QStringLiteral, with no tr() lookup. Texts that carry a number or a name take it as an argument
 * and fill their %1 or %2 placeholders with QString::arg, so callers never assemble the sentences
 * themselves.
 */
#pragma once

#include <QString>

// The texts of printing and the preview window, in one place.
namespace kelvaro::printtexts {

// Shown as a plain sentence with no arguments: no default printer was found, so the user must
// install one in the system and make it the default.
inline QString noDefaultPrinter() { return QStringLiteral("没有找到默认打印机，请先在系统中安装打印机并设为默认打印机！"); }
// The printer's name goes into %1 between the Chinese quotation marks, for example
// printFailed("Label") names the printer Label in the message.
inline QString printFailed(const QString& printer) { return QStringLiteral("打印机“%1”无法打印，请检查打印机！").arg(printer); }
// The job could not be written out before it goes to the printer; nothing was sent.
inline QString cannotSpool(const QString& folder, const QString& reason)
{
    // The two-argument arg fills %1 with the folder and %2 with the reason in one pass, so a
    // percent sign inside the folder path is never taken as a placeholder for the reason.
    return QStringLiteral("无法在临时文件夹“%1”中写入打印任务，没有发送到打印机：%2").arg(folder, reason);
}
// The chained arg calls fill %1 with the page and then %2 with the count, so printing(3, 10) reads
// as page 3 of 10.
inline QString printing(int page, int count) { return QStringLiteral("正在打印第 %1/%2 页……").arg(page).arg(count); }
inline QString printTitle() { return QStringLiteral("打印"); }
inline QString cancel() { return QStringLiteral("取消"); }

// The template and thermal windows' toolbars.
inline QString setFont() { return QStringLiteral("设置字体"); }
// The same 直接打印 that names the default-printer print paths of printjob.h.
inline QString printDirect() { return QStringLiteral("直接打印"); }
inline QString singlePreview() { return QStringLiteral("单张预览"); }
inline QString batchPreview() { return QStringLiteral("批量预览"); }
inline QString closeWindow() { return QStringLiteral("关闭窗口"); }
inline QString adjustPosition() { return QStringLiteral("调整打印位置"); }
inline QString moveVertically() { return QStringLiteral("上下移动"); }
inline QString moveHorizontally() { return QStringLiteral("左右移动"); }
inline QString confirm() { return QStringLiteral("确定"); }
// After 设置字体, when the chosen font is taller than some of the template's boxes.
inline QString fontTooLarge(int fields)
{
    // The count of template fields whose box cannot hold one line of the chosen font goes into %1.
    return QStringLiteral("所选字体过大，当前模板有%1个栏位放不下一行文字，打印出来是空白。请重新设置字体！").arg(fields);
}

inline QString previewTitle() { return QStringLiteral("打印预览"); }
inline QString fitPage() { return QStringLiteral("合适大小"); }
inline QString fitWidth() { return QStringLiteral("合适宽度"); }
inline QString zoom100() { return QStringLiteral("缩放100%"); }
// The captions 首 页, 末 页, 设 置, 打 印 and 关 闭 keep the space between their two characters as part of
// the text.
inline QString firstPage() { return QStringLiteral("首 页"); }
inline QString previousPage() { return QStringLiteral("上一页"); }
inline QString nextPage() { return QStringLiteral("下一页"); }
inline QString lastPage() { return QStringLiteral("末 页"); }
inline QString setup() { return QStringLiteral("设 置"); }
inline QString print() { return QStringLiteral("打 印"); }
inline QString close() { return QStringLiteral("关 闭"); }
inline QString thumbnails() { return QStringLiteral("缩略图"); }
// Only %1 is replaced, so the trailing percent sign stays literal: progress(45) gives "45%".
inline QString progress(int percent) { return QStringLiteral("%1%").arg(percent); }
inline QString pageOf(int page, int count) { return QStringLiteral("第 %1/%2 页").arg(page).arg(count); }

// The thermal label windows and their menus.
inline QString thermalCaption() { return QStringLiteral("热敏快递单模板"); }
// The label size 100*180 is part of both captions' text, not taken from a template.
inline QString thermalSingle() { return QStringLiteral("单张打印【100*180】"); }
inline QString thermalBatch() { return QStringLiteral("批量打印【100*180】"); }

// 打印机 beside 直接打印 of the thermal windows, and its dialog.
inline QString printerSetup() { return QStringLiteral("打印机"); }
inline QString printerSetupTitle() { return QStringLiteral("标签打印机设置"); }
inline QString printMethod() { return QStringLiteral("打印方式："); }
inline QString methodSystemPrinter() { return QStringLiteral("系统打印机（默认打印机）"); }
inline QString methodTspl() { return QStringLiteral("TSPL 指令（TSC、佳博、芯烨、汉印、得力等）"); }
inline QString methodZpl() { return QStringLiteral("ZPL 指令（斑马及兼容机）"); }
inline QString connection() { return QStringLiteral("连接方式："); }
inline QString connectionQueue() { return QStringLiteral("系统打印队列"); }
inline QString connectionDevice() { return QStringLiteral("USB 设备文件"); }
inline QString connectionNetwork() { return QStringLiteral("网络（IP:端口）"); }
inline QString printerAddress() { return QStringLiteral("打印机位置："); }
inline QString queueHint() { return QStringLiteral("打印队列名，例如 Label"); }
inline QString deviceHint() { return QStringLiteral("例如 /dev/usb/lp0"); }
inline QString networkHint() { return QStringLiteral("例如 192.168.1.100:9100"); }
inline QString resolution() { return QStringLiteral("分辨率："); }
// dpi(300) gives "300 dpi".
inline QString dpi(int dots) { return QStringLiteral("%1 dpi").arg(dots); }
inline QString darkness() { return QStringLiteral("浓度："); }
inline QString speed() { return QStringLiteral("速度："); }
// The suffixes start with a space so that, placed after a number, they stand apart from it.
inline QString inchesPerSecond() { return QStringLiteral(" 英寸/秒"); }
inline QString labelGap() { return QStringLiteral("标签间隙："); }
inline QString millimetres() { return QStringLiteral(" 毫米"); }

} // namespace kelvaro::printtexts
