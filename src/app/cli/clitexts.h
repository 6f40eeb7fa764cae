/*
 * Holds every message the command line shows that is not one of the books' own, as inline
 * functions building Chinese text with QString::arg. The usage text, wrongUsage() and
 * outputFailed() end in a newline, because they are written out as they stand. The short reasons
 * carry no newline: the wrapping message supplies it.
 */
#pragma once

#include <QString>

// Texts of the command line that are not the books' own.
namespace kelvaro::clitexts {

// The whole usage text: printed to standard output for -h or --help, and after each usage error to
// standard error.
inline QString usage()
{
    return QStringLiteral(
        "用法：kelvaro                                     启动桌面程序\n"
        "      kelvaro list outr|inr|excel [--search 列名 文字]\n"
        "                                                 以制表符分隔的文本输出一个地址簿\n"
        "      kelvaro render --template N [--source inr|excel] [--batch] [--row K] [--sender-row K]\n"
        "                     [--shift-x 像素] [--shift-y 像素] [--dpi N] [--screen] -o 文件.pdf|文件.png\n"
        "                                                 写出模板窗口打印的运单页面\n"
        "      kelvaro render --thermal [--source inr|excel] [--batch] [--row K] [--sender-row K]\n"
        "                     [--shift-x 像素] [--shift-y 像素] [--date YYYY-MM-DD] [--dpi N] [--screen] -o 文件.pdf|文件.png\n"
        "                                                 写出热敏窗口打印的 100 x 180 mm 标签\n"
        "      kelvaro render --thermal ... [--dpi 203|300] -o 文件.tspl|文件.zpl\n"
        "                                                 写出直接打印发给 TSPL 或 ZPL 标签打印机的数据\n"
        "      kelvaro import 文件                         用工作簿的 Sheet1 替换导入数据（.xls、.xlsx 或 .csv，\n"
        "                                                 按内容识别），同“开始导入”\n"
        "      kelvaro export 名称 [--search 列名 文字]    把收件人写入工作簿 名称.xls\n"
        "      kelvaro backup 名称                         把 data.mdb 复制为 名称.bak\n"
        "      kelvaro restore 文件                        检查文件，再用它替换 data.mdb\n"
        "每个选项只能给一次。以 - 开头的名称或文件写在 -- 之后，例如 kelvaro backup -- -旧账。\n");
}

// Wrong usage: why, on the line before the usage; "kelvaro：" before a command was found.
inline QString wrongUsage(const QString& command, const QString& reason)
{
    // With no command yet, only the program's name and a full-width colon come before the reason;
    // otherwise the command's name sits between them.
    if (command.isEmpty())
        return QStringLiteral("kelvaro：%1\n").arg(reason);
    // The two-argument arg() fills %1 and %2 in one pass, so a reason containing %-markers is not
    // substituted again.
    return QStringLiteral("kelvaro %1：%2\n").arg(command, reason);
}

inline QString unknownCommand(const QString& command) { return QStringLiteral("没有“%1”这个命令。").arg(command); }
inline QString missingCommand() { return QStringLiteral("缺少命令。"); }
inline QString unknownOption(const QString& option) { return QStringLiteral("没有“%1”这个选项。").arg(option); }
inline QString missingValue(const QString& option) { return QStringLiteral("选项 %1 后面缺少值。").arg(option); }
// For options that take two values, such as --search.
inline QString missingValues(const QString& option) { return QStringLiteral("选项 %1 后面须跟两个值。").arg(option); }
// A switch written with a value, such as --batch=1.
inline QString valueOfSwitch(const QString& option) { return QStringLiteral("选项 %1 不带值。").arg(option); }
// The fallback when the parser refused the arguments but no more specific reason was found.
inline QString unreadableOptions() { return QStringLiteral("选项的写法有误。"); }
// For a pair option, this means more than two values.
inline QString repeatedOption(const QString& option) { return QStringLiteral("选项 %1 只能给一次。").arg(option); }
inline QString extraArgument(const QString& argument) { return QStringLiteral("多余的参数“%1”。").arg(argument); }
// The operand's name comes from bookOperand(), fileOperand() or nameOperand().
inline QString missingOperand(const QString& operand) { return QStringLiteral("缺少%1。").arg(operand); }

// What a command's one operand is, as missingOperand() names it.
inline QString bookOperand() { return QStringLiteral("地址簿名称"); }
inline QString fileOperand() { return QStringLiteral("文件"); }
inline QString nameOperand() { return QStringLiteral("名称"); }

inline QString noSuchBook(const QString& name)
{
    // Names the three books the command line accepts.
    return QStringLiteral("没有“%1”这个地址簿：只能是 outr、inr 或 excel。").arg(name);
}

inline QString templateOrThermal() { return QStringLiteral("须给出 --template N 或 --thermal，两者只能选一。"); }
inline QString missingOutput() { return QStringLiteral("缺少输出文件：须给出 -o 文件。"); }
inline QString dateWithoutThermal() { return QStringLiteral("--date 只用于热敏标签（--thermal）。"); }

// Standard output could not take the result (a full disk, a closed stream): nothing or
// only part of it arrived.
inline QString outputFailed(const QString& reason)
{
    // The reason is one of the short phrases below, without a final full stop of its own.
    return QStringLiteral("结果没有完整写出到标准输出：%1。\n").arg(reason);
}

inline QString diskFull() { return QStringLiteral("磁盘已满"); }
inline QString outputClosed() { return QStringLiteral("标准输出已关闭"); }
inline QString pipeClosed() { return QStringLiteral("接收输出的程序已退出"); }
// The code is the errno value as a plain number.
inline QString writeError(int code) { return QStringLiteral("写入出错（错误号 %1）").arg(code); }

inline QString outOfRange(const QString& option, const QString& text, int lowest, int highest)
{
    // The bounds are turned into strings first, so that one four-argument arg() fills every marker
    // in a single pass.
    return QStringLiteral("选项 %1 的值“%2”超出范围：只能是 %3 到 %4 之间的整数。")
        .arg(option, text, QString::number(lowest), QString::number(highest));
}

inline QString notAnInteger(const QString& option, const QString& text)
{
    return QStringLiteral("选项 %1 的值“%2”不是整数。").arg(option, text);
}

inline QString badDate(const QString& text)
{
    return QStringLiteral("日期“%1”无效：须写作 YYYY-MM-DD，例如 2026-03-05。").arg(text);
}

inline QString badSource(const QString& source)
{
    return QStringLiteral("收件人数据来源“%1”无效：只能是 inr（收件人数据）或 excel（导入数据）。").arg(source);
}

inline QString badOutputType(const QString& file)
{
    return QStringLiteral("输出文件“%1”的类型无效：文件名须以 .pdf、.png、.tspl 或 .zpl 结尾。").arg(file);
}

inline QString printerDataOnlyThermal() { return QStringLiteral(".tspl 和 .zpl 只用于热敏标签（--thermal）。"); }
inline QString printerDataWithScreen() { return QStringLiteral("--screen 只用于 PNG 输出。"); }
inline QString badPrinterDpi(int dpi) { return QStringLiteral("分辨率 %1 无效：标签打印机只能是 203 或 300 dpi。").arg(dpi); }

inline QString pngOnlyOptions() { return QStringLiteral("--screen 只用于 PNG 输出；--dpi 只用于 PNG 输出和热敏标签。"); }
inline QString screenWithDpi() { return QStringLiteral("--screen 按 100% 显示，不能与 --dpi 同用。"); }

inline QString noSuchTemplate(int number, int count)
{
    // Chained arg() calls each fill the lowest remaining marker, so number goes into %1 and count
    // into %2.
    return QStringLiteral("没有模板 %1：模板编号为 1 到 %2。").arg(number).arg(count);
}

// Rows are counted from 1, so 0 or a negative row is refused.
inline QString badRow(int row) { return QStringLiteral("行号 %1 无效：行号从 1 开始。").arg(row); }
inline QString badSenderRow(int row) { return QStringLiteral("寄件人行号 %1 无效：行号从 1 开始。").arg(row); }
inline QString badDpi(int dpi, int lowest, int highest)
{
    // The bounds are those of the caller's check; they are not fixed here.
    return QStringLiteral("分辨率 %1 无效：只能是 %2 到 %3 dpi。").arg(dpi).arg(lowest).arg(highest);
}

// Headings that name each book together with its command-line name.
inline QString sendersTitle() { return QStringLiteral("寄件人数据（outr）"); }
inline QString recipientsTitle() { return QStringLiteral("收件人数据（inr）"); }
inline QString importsTitle() { return QStringLiteral("导入数据（excel）"); }

inline QString rowPastEnd(const QString& book, int rows, int number)
{
    // The book's name runs straight into the sentence. Example: rows 3 and number 5 say that the
    // book has only 3 rows and no row 5.
    return QStringLiteral("%1只有 %2 行，没有第 %3 行。").arg(book).arg(rows).arg(number);
}

} // namespace kelvaro::clitexts
