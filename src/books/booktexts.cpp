/*
 * Builds the messages the user sees about the address-book database. Each builder puts the file
 * name in %1 and the folder in %2, with any further argument in %3 and %4. engineFailure() instead
 * picks a sentence from an SQLite result code and appends the engine's own text.
 */
#include "booktexts.h"

namespace kelvaro::booktexts {

QString missingDatabase(const QString& file, const QString& folder)
{
    // QString::arg with several arguments fills the markers by number, lowest first, so file goes
    // to %1 and folder to %2 wherever they stand in the text.
    return QStringLiteral("找不到数据库文件“%1”。\n文件夹：%2\n请把数据库文件放到这个文件夹中，然后重新启动程序。").arg(file, folder);
}

QString unreadableDatabase(const QString& file, const QString& folder, const QString& reason)
{
    return QStringLiteral("数据库文件“%1”无法打开，它不是可用的数据库文件。\n文件夹：%2\n原因：%3").arg(file, folder, reason);
}

QString folderNotFile(const QString& file, const QString& folder)
{
    return QStringLiteral("“%1”是一个文件夹，不是数据库文件。\n文件夹：%2\n请把数据库文件放到这个文件夹中，然后重新启动程序。").arg(file, folder);
}

QString noReadPermission(const QString& file, const QString& folder)
{
    return QStringLiteral("没有权限读取数据库文件“%1”。\n文件夹：%2\n请检查这个文件的权限，然后重新启动程序。").arg(file, folder);
}

QString readOnlyDatabase(const QString& file, const QString& folder)
{
    return QStringLiteral("数据库文件“%1”是只读的，地址簿的修改无法保存。\n文件夹：%2\n请去掉这个文件的只读属性或检查它的权限，然后重新启动程序。")
        .arg(file, folder);
}

QString readOnlyFolder(const QString& file, const QString& folder)
{
    return QStringLiteral("数据库文件“%1”所在的文件夹不允许写入，地址簿的修改无法保存。\n文件夹：%2\n请检查这个文件夹的权限，然后重新启动程序。")
        .arg(file, folder);
}

QString busyDatabase(const QString& file, const QString& folder, const QString& reason)
{
    return QStringLiteral("数据库文件“%1”正被其他程序占用，现在无法打开。\n文件夹：%2\n请关闭正在使用它的程序，然后重新启动本程序。\n原因：%3")
        .arg(file, folder, reason);
}

QString missingTable(const QString& file, const QString& folder, const QString& table)
{
    // The table marker %3 comes before %2 in the text, yet it still receives the third argument,
    // table.
    return QStringLiteral("数据库文件“%1”缺少数据表“%3”。\n文件夹：%2").arg(file, folder, table);
}

QString missingColumn(const QString& file, const QString& folder, const QString& table, const QString& column)
{
    return QStringLiteral("数据库文件“%1”的数据表“%3”缺少列“%4”。\n文件夹：%2").arg(file, folder, table, column);
}

QString notRegularFile(const QString& file, const QString& folder)
{
    return QStringLiteral("“%1”不是普通文件（它是管道、设备或套接字等特殊文件），不能当作数据库文件打开。\n文件夹：%2\n请把数据库文件放到这个文件夹中，然后重新启动程序。")
        .arg(file, folder);
}

QString companionNotRegular(const QString& file, const QString& folder, const QString& companion)
{
    return QStringLiteral("数据库文件“%1”旁边的“%3”不是普通文件（它是文件夹、管道或设备等），数据库无法安全打开。\n文件夹：%2\n请移走“%3”，然后重新启动程序。")
        .arg(file, folder, companion);
}

QString notATable(const QString& file, const QString& folder, const QString& table, const QString& kind)
{
    // kind fills %4: a word, supplied by the caller, for what the object is instead of a table.
    return QStringLiteral("数据库文件“%1”中的“%3”是%4，不是数据表。\n文件夹：%2").arg(file, folder, table, kind);
}

QString withoutRowidTable(const QString& file, const QString& folder, const QString& table)
{
    return QStringLiteral("数据库文件“%1”的数据表“%3”是没有行号（WITHOUT ROWID）的表，本程序无法逐行修改它。\n文件夹：%2")
        .arg(file, folder, table);
}

QString hotJournalReadOnly(const QString& file, const QString& folder, const QString& journal)
{
    // %3 appears twice in the text, and both places get the journal name.
    return QStringLiteral("数据库文件“%1”上次写入时被中断（旁边留有日志文件“%3”），需要先恢复才能读取；但这个文件或它所在的文件夹是只读的，无法恢复。\n文件夹：%2\n请在可以写入的位置运行一次本程序（它会自动恢复），或把数据库文件和“%3”一起复制到可以写入的文件夹。")
        .arg(file, folder, journal);
}

QString walDatabase(const QString& file, const QString& folder)
{
    // %1 appears twice, so the file name also lands inside the suggested sqlite3 command.
    return QStringLiteral("数据库文件“%1”处于 WAL 日志模式，本程序只读取回滚日志（DELETE）模式的文件。\n文件夹：%2\n请启动一次桌面程序（它会把文件改回这种模式），或运行：sqlite3 %1 \"PRAGMA journal_mode=DELETE\"")
        .arg(file, folder);
}

QString engineFailure(int engineCode, const QString& engineText)
{
    QString sentence;
    // Primary result codes of SQLite.
    switch (engineCode & 0xff) {
    // 5 and 6 are SQLITE_BUSY and SQLITE_LOCKED, and both get the sentence about the file being
    // held by another program.
    case 5:
    case 6: sentence = QStringLiteral("数据库文件正被其他程序占用，操作没有完成。"); break;
    case 7: sentence = QStringLiteral("内存不足，数据库操作没有完成。"); break;
    case 8: sentence = QStringLiteral("数据库文件是只读的，修改无法保存。"); break;
    case 9: sentence = QStringLiteral("数据库操作耗时过长，已被中止。数据库文件中的数据表可能有问题。"); break;
    case 10: sentence = QStringLiteral("读写数据库文件时出错，操作没有完成。"); break;
    // 11 is SQLITE_CORRUPT and 26 is SQLITE_NOTADB, and both get the same sentence about a damaged
    // file.
    case 11:
    case 26: sentence = QStringLiteral("数据库文件已损坏，无法读取其中的数据。"); break;
    case 13: sentence = QStringLiteral("磁盘已满，数据无法写入数据库文件。"); break;
    case 14: sentence = QStringLiteral("数据库文件无法打开。"); break;
    case 18: sentence = QStringLiteral("数据太长，数据库无法处理。"); break;
    case 19: sentence = QStringLiteral("数据库拒绝了这个值。"); break;
    // Codes not listed fall back to a general sentence. The exception is engine text about a
    // too-complex pattern, as a LIKE or GLOB with too many wildcards produces, which gets its own
    // sentence.
    default:
        sentence = engineText.contains(QLatin1String("pattern too complex"))
            ? QStringLiteral("查询文字太长或通配符太多，数据库无法执行这次查询。")
            : QStringLiteral("数据库无法完成这项操作。");
    }
    // With no engine text the sentence stands alone; otherwise the engine text follows on a new
    // line after a details label.
    return engineText.isEmpty() ? sentence : sentence + QStringLiteral("\n详细信息：") + engineText;
}

} // namespace kelvaro::booktexts
