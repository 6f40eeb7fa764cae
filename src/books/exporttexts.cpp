/*
 * Builds every user-facing text for export, backup and restore, and for writing a file. Each file
 * name passes through shown() before it enters a message. Failure texts join the action's
 * headline, a newline and a reason. Reasons come from systemReason(), which puts a plain phrase
 * before the system's own text for an errno value, or from engineReason(), which sends the
 * database engine's disk-full and permission codes through systemReason() so they read the same as
 * an operating-system failure.
 */
#include "exporttexts.h"
#include "sqlite/error.h"

#include <QDir>

#include <cerrno>
#include <cstring>

namespace kelvaro::exporttexts {

namespace {

// Paths are shown with the platform's separators (backslashes on Windows). Table, column and index
// names are not paths and are inserted unchanged.
QString shown(const QString& file)
{
    return QDir::toNativeSeparators(file);
}

} // namespace

QString exportDoneSheets(int sheets)
{
    // %1 appears twice, and QString::arg fills every occurrence of the lowest marker, so sheets =
    // 3 gives "共写入3个工作表（Sheet1至Sheet3）".
    return QStringLiteral("数据导出成功！\n数据超过一个工作表的行数，共写入%1个工作表（Sheet1至Sheet%1），每个工作表第一行都是标题。")
        .arg(sheets);
}

QString exportFailed(const QString& reason)
{
    // The headline ends with a newline, so the reason shows as the dialog's second line.
    return QStringLiteral("数据导出失败！\n") + reason;
}

QString textTooLong(qsizetype row, const QString& column, qsizetype limit)
{
    // Each chained arg() fills the lowest remaining marker, so row goes into %1, column into %2
    // and limit into %3.
    return QStringLiteral("第%1行“%2”列的文字超过%3个字符，Excel的单元格放不下。").arg(row).arg(column).arg(limit);
}

QString tooManyColumns(qsizetype columns, int limit)
{
    return QStringLiteral("数据表有%1列，Excel工作表最多%2列。").arg(columns).arg(limit);
}

QString workbookTooLarge()
{
    return QStringLiteral("数据太多，超过了Excel 97-2003工作簿文件的大小上限。");
}

QString backupFailed(const QString& reason)
{
    return QStringLiteral("数据备份失败，请重新备份！\n") + reason;
}

QString databaseUnreadable(const QString& file, const QString& reason)
{
    return QStringLiteral("无法读取数据库文件“%1”：%2").arg(shown(file), reason);
}

QString databaseBusy(const QString& file, const QString& reason)
{
    return QStringLiteral("数据库文件“%1”正被其他程序占用（它正在写入数据），请稍后再试：%2").arg(shown(file), reason);
}

QString restoreDone(const QString& keptCopy)
{
    return QStringLiteral("数据恢复成功！\n原来的数据库已另存为“%1”。").arg(shown(keptCopy));
}

QString restoreDoneNothingKept()
{
    return QStringLiteral("数据恢复成功！");
}

QString restartToUseRestored()
{
    return QStringLiteral("程序将退出，请重新启动程序，使用恢复后的数据。");
}

QString restoreFailed(const QString& reason)
{
    return QStringLiteral("数据恢复失败，请重新恢复！\n") + reason;
}

QString restoreOntoItself(const QString& database)
{
    return QStringLiteral("所选文件就是正在使用的数据库文件“%1”，不能用它恢复它自己。").arg(shown(database));
}

QString chosenFileMissing(const QString& file)
{
    return QStringLiteral("找不到所选文件“%1”。").arg(shown(file));
}

QString chosenFileIsFolder(const QString& file)
{
    return QStringLiteral("“%1”是一个文件夹，不是备份文件。").arg(shown(file));
}

QString chosenFileUnreadable(const QString& file, const QString& reason)
{
    return QStringLiteral("无法读取所选文件“%1”：%2").arg(shown(file), reason);
}

QString chosenNotPlainFile(const QString& file)
{
    return QStringLiteral("所选的“%1”不是普通文件（它是管道、设备或套接字等特殊文件），不能用来恢复数据。").arg(shown(file));
}

QString chosenFileBusy(const QString& file, const QString& reason)
{
    return QStringLiteral("所选文件“%1”正被其他程序占用（它正在写入数据），请稍后再恢复：%2").arg(shown(file), reason);
}

QString notADatabase(const QString& file)
{
    return QStringLiteral("所选文件“%1”不是本程序的数据库或备份文件。").arg(shown(file));
}

QString damagedDatabase(const QString& file, const QString& detail)
{
    return QStringLiteral("所选文件“%1”是已损坏的数据库（完整性检查未通过：%2）。").arg(shown(file), detail);
}

QString lacksTable(const QString& file, const QString& table)
{
    return QStringLiteral("所选数据库“%1”缺少数据表“%2”。").arg(shown(file), table);
}

QString notATable(const QString& file, const QString& table)
{
    return QStringLiteral("所选数据库“%1”中的“%2”不是数据表。").arg(shown(file), table);
}

QString lacksColumn(const QString& file, const QString& table, const QString& column)
{
    return QStringLiteral("所选数据库“%1”的数据表“%2”缺少列“%3”。").arg(shown(file), table, column);
}

QString withoutRowid(const QString& file, const QString& table)
{
    return QStringLiteral("所选数据库“%1”的数据表“%2”是没有行号（WITHOUT ROWID）的表，本程序无法逐行修改它。").arg(shown(file), table);
}

QString hasTrigger(const QString& file, const QString& table, const QString& trigger)
{
    return QStringLiteral("所选数据库“%1”在数据表“%2”上有触发器“%3”。本程序的数据库和备份都没有触发器；"
                          "它会在添加、修改、删除或导入时改动别的数据。")
        .arg(shown(file), table, trigger);
}

QString columnNotText(const QString& file, const QString& table, const QString& column, const QString& type)
{
    return QStringLiteral("所选数据库“%1”的数据表“%2”中列“%3”的类型是“%4”，不是文本。这样的列会改变写入的内容"
                          "（例如把邮编 010000 存成 10000）。")
        .arg(shown(file), table, column, type);
}

QString hasConstraint(const QString& file, const QString& table, const QString& column, const QString& constraint)
{
    // An empty column means a table-level constraint, so only the table is named. Otherwise both
    // the table and the column are named.
    const QString where = column.isEmpty() ? QStringLiteral("数据表“%1”").arg(table)
                                           : QStringLiteral("数据表“%1”的列“%2”").arg(table, column);
    return QStringLiteral("所选数据库“%1”的%2带有约束（%3）。本程序的数据表没有约束；它会让添加或导入失败，或改变写入的内容。")
        .arg(shown(file), where, constraint);
}

QString referencedBy(const QString& file, const QString& table, const QString& otherTable)
{
    // The markers are filled by number, not by where they stand in the sentence. otherTable, the
    // third argument, is the table that holds the foreign key, and table is the one it points to.
    return QStringLiteral("所选数据库“%1”的数据表“%3”有外键（FOREIGN KEY）指向数据表“%2”，它会让删除失败或删掉别的数据。")
        .arg(shown(file), table, otherTable);
}

QString hasIndex(const QString& file, const QString& table, const QString& index, const QString& kind)
{
    return QStringLiteral("所选数据库“%1”的数据表“%2”带有索引“%3”（%4）。本程序的数据表没有这样的索引；它会让添加或导入失败。")
        .arg(shown(file), table, index, kind);
}

QString cannotCopyChosen(const QString& folder, const QString& reason)
{
    return QStringLiteral("无法把所选文件复制到程序所在的文件夹“%1”：%2").arg(shown(folder), reason);
}

QString databaseNotReady(const QString& database, const QString& reason)
{
    return QStringLiteral("数据库文件“%1”现在不能被替换：%2").arg(shown(database), reason);
}

QString inUseElsewhere(const QString& engineText)
{
    return QStringLiteral("它正被其他程序占用，请关闭正在使用它的程序后再试（%1）").arg(engineText);
}

QString leftoverBeside(const QString& database, const QString& leftover)
{
    // leftover fills both %2 markers, so the same file is named where it cannot be cleaned up and
    // again where the user is told to move it.
    return QStringLiteral("数据库文件“%1”旁边的“%2”无法清理，它会被当作恢复后的数据库的一部分。请移走“%2”后再恢复数据。")
        .arg(shown(database), shown(leftover));
}

QString cannotKeepOld(const QString& database, const QString& reason)
{
    return QStringLiteral("无法保留原来的数据库文件“%1”的副本：%2").arg(shown(database), reason);
}

QString cannotReplace(const QString& database, const QString& reason)
{
    return QStringLiteral("无法替换数据库文件“%1”：%2").arg(shown(database), reason);
}

QString targetIsDatabase(const QString& file)
{
    return QStringLiteral("“%1”就是正在使用的数据库文件，不能写在它上面。").arg(shown(file));
}

QString targetIsFolder(const QString& file)
{
    return QStringLiteral("“%1”是一个文件夹，请换一个文件名。").arg(shown(file));
}

QString cannotCreate(const QString& file, const QString& reason)
{
    return QStringLiteral("无法在“%1”所在的文件夹中建立文件：%2").arg(shown(file), reason);
}

QString cannotWrite(const QString& file, const QString& reason)
{
    return QStringLiteral("无法写入“%1”：%2").arg(shown(file), reason);
}

QString systemReason(int errorNumber)
{
    // The system's own text is kept after every phrase. strerror returns text in the locale's
    // encoding, so it is decoded with fromLocal8Bit.
    const QString system = QString::fromLocal8Bit(std::strerror(errorNumber));
    switch (errorNumber) {
    case ENOSPC:
#ifdef EDQUOT
    // EDQUOT is not defined on every platform. Where it is, an exceeded quota is worded the same
    // as a full disk.
    case EDQUOT:
#endif
        return QStringLiteral("磁盘已满（%1）").arg(system);
    case EACCES:
    case EPERM: return QStringLiteral("没有写入权限（%1）").arg(system);
    case EROFS: return QStringLiteral("磁盘是只读的（%1）").arg(system);
    case ENOENT: return QStringLiteral("文件夹不存在（%1）").arg(system);
    case EISDIR: return QStringLiteral("这是一个文件夹（%1）").arg(system);
    case EIO: return QStringLiteral("磁盘读写出错（%1）").arg(system);
    case EFBIG: return QStringLiteral("文件超过了磁盘允许的大小（%1）").arg(system);
    // Any code without a phrase of its own is shown as the system's text alone.
    default: return system;
    }
}

QString engineReason(int engineCode, const QString& engineText)
{
    // Masking keeps the low byte of an extended SQLite result code, which is its primary code, so
    // every extended variant lands on the same case.
    switch (engineCode & 0xFF) {
    // The engine's full-disk code is worded as ENOSPC, so the user sees the same text as when the
    // operating system itself refuses a write.
    case sqlite::kFull: return systemReason(ENOSPC);
    case sqlite::kReadOnly:
    case sqlite::kPermission:
    case sqlite::kAuthorization: return systemReason(EACCES);
    // Any other engine failure keeps the engine's own words.
    default: return engineText;
    }
}

} // namespace kelvaro::exporttexts
