/*
 * Holds each text the workbook import shows the user as an inline function returning a
 * QStringLiteral, so the file dialog, the success and failure messages and the progress window all
 * take their wording from one place. Texts with parameters fill their markers with QString::arg.
 * Each arg call replaces the lowest-numbered marker still left, so the order of the calls decides
 * where each value lands.
 */
#pragma once

#include <QString>

// Every text of the workbook import that the user sees, in one place.
namespace kelvaro::importtexts {

inline QString chooseFileCaption() { return QStringLiteral("请选择相应的Excel文件"); }
// The open-file dialog's filters: .xls first, and selected.
inline QString fileFilters() { return QStringLiteral("Excel(*.xls);;Excel(*.xlsx);;CSV(*.csv)"); }
inline QString noPath() { return QStringLiteral("请正确选择相关路径！"); }
inline QString succeeded() { return QStringLiteral("批量导入EXCEL成功！"); }
inline QString failed() { return QStringLiteral("批量导入EXCEL失败！"); }

// The second line of a failure: why, in plain words.
inline QString unreadable(const QString& path) { return QStringLiteral("文件不存在或无法读取：%1").arg(path); }
inline QString notPlainFile(const QString& path)
{
    return QStringLiteral("“%1”不是普通文件（它是管道、设备或套接字等特殊文件），不能当作工作簿导入。").arg(path);
}
inline QString notWorkbook()
{
    return QStringLiteral("这不是能读取的工作簿，请选择 Excel 工作簿（.xls、.xlsx）或 CSV 文件。");
}
// Chained arg calls fill the row first and then the byte: badEncoding(12, "3045") puts 12 into %1
// and 3045 into %2. The byte position arrives already formatted as a string.
inline QString badEncoding(qint64 row, const QString& byte)
{
    return QStringLiteral("第 %1 行有无法识别的文字（文件第 %2 个字节），请将文件另存为 UTF-8 或 GBK 编码后再导入。")
        .arg(row)
        .arg(byte);
}
inline QString damaged() { return QStringLiteral("工作簿已损坏或不完整，无法读取。"); }
inline QString encrypted() { return QStringLiteral("工作簿设有密码，请在 Excel 中取消密码后再导入。"); }
inline QString noSheet(const QString& sheet) { return QStringLiteral("工作簿中没有名为 %1 的工作表。").arg(sheet); }
inline QString missingTitles(const QString& titles) { return QStringLiteral("第一行缺少标题：%1。").arg(titles); }
// Separator that joins the list of titles handed to missingTitles().
inline QString titleSeparator() { return QStringLiteral("、"); }
// The limit is passed as formatted text, not a number, so the caller decides how it is written.
inline QString tooManyRows(const QString& limit) { return QStringLiteral("工作表超过 %1 行，无法导入。").arg(limit); }
inline QString tooManyColumns(const QString& limit) { return QStringLiteral("工作表超过 %1 列，无法导入。").arg(limit); }
// This overload names the row; the one below names none.
inline QString cellTooLong(qint64 row) { return QStringLiteral("第 %1 行有单元格超过 32767 个字符，无法导入。").arg(row); }
inline QString cellTooLong() { return QStringLiteral("有单元格超过 32767 个字符，无法导入。"); }
inline QString rowTooLong(qint64 row, const QString& limit)
{
    return QStringLiteral("第 %1 行的文字共超过 %2 个字符，无法导入。").arg(row).arg(limit);
}
inline QString readerStopped() { return QStringLiteral("工作簿已损坏：读取它超出了允许的内存或时间，无法读取。"); }
inline QString markupTooLong(const QString& megabytes)
{
    return QStringLiteral("工作簿已损坏：其中一段标记超过 %1 MB 仍未结束，无法读取。").arg(megabytes);
}
inline QString tooLarge() { return QStringLiteral("文件过大（或解压后过大），无法导入。"); }
inline QString cancelled() { return QStringLiteral("导入已取消，导入簿未改变。"); }
inline QString databaseFailed(const QString& reason) { return QStringLiteral("写入数据库失败：%1").arg(reason); }

// The progress window of a long import.
inline QString progressTitle() { return QStringLiteral("批量导入EXCEL"); }
inline QString reading() { return QStringLiteral("正在读取工作簿……"); }
inline QString writing() { return QStringLiteral("正在写入导入簿……"); }
inline QString cancel() { return QStringLiteral("取消"); }

} // namespace kelvaro::importtexts
