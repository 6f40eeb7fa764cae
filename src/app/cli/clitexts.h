#pragma once

#include <QString>

// Texts of the command line that are not the books' own.
namespace kelvaro::clitexts {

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
        "      kelvaro import 文件                         用工作簿的 Sheet1 替换导入数据（.xls、.xlsx 或 .csv，\n"
        "                                                 按内容识别），同“开始导入”\n"
        "      kelvaro export 名称 [--search 列名 文字]    把收件人写入工作簿 名称.xls\n"
        "      kelvaro backup 名称                         把 data.mdb 复制为 名称.bak\n"
        "      kelvaro restore 文件                        检查文件，再用它替换 data.mdb\n");
}

inline QString unknownCommand(const QString& command)
{
    return QStringLiteral("kelvaro：没有“%1”这个命令。\n").arg(command);
}

// Standard output could not take the result (a full disk, a closed stream): nothing or
// only part of it arrived.
inline QString outputFailed(const QString& reason)
{
    return QStringLiteral("结果没有完整写出到标准输出：%1。\n").arg(reason);
}

inline QString diskFull() { return QStringLiteral("磁盘已满"); }
inline QString outputClosed() { return QStringLiteral("标准输出已关闭"); }
inline QString pipeClosed() { return QStringLiteral("接收输出的程序已退出"); }
inline QString writeError(int code) { return QStringLiteral("写入出错（错误号 %1）").arg(code); }

inline QString outOfRange(const QString& option, const QString& text)
{
    return QStringLiteral("选项 %1 的值“%2”超出范围：只能是 -2147483648 到 2147483647 之间的整数。").arg(option, text);
}

} // namespace kelvaro::clitexts
