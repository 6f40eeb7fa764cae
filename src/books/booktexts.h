#pragma once

#include <QString>

// Every text of the address books that the user sees, in one place.
namespace kelvaro::booktexts {

QString missingDatabase(const QString& file, const QString& folder);
QString unreadableDatabase(const QString& file, const QString& folder, const QString& reason);
QString folderNotFile(const QString& file, const QString& folder);
QString noReadPermission(const QString& file, const QString& folder);
QString readOnlyDatabase(const QString& file, const QString& folder);
QString readOnlyFolder(const QString& file, const QString& folder);
QString busyDatabase(const QString& file, const QString& folder, const QString& reason);
QString missingTable(const QString& file, const QString& folder, const QString& table);
QString missingColumn(const QString& file, const QString& folder, const QString& table, const QString& column);
// The file is a pipe, a device or a socket, not a file of data (it would block the open).
QString notRegularFile(const QString& file, const QString& folder);
// A file SQLite keeps beside the database (its journal) is not a plain file either.
QString companionNotRegular(const QString& file, const QString& folder, const QString& companion);
// A book is a view, a virtual table or a table without rowid, not a plain table.
QString notATable(const QString& file, const QString& folder, const QString& table, const QString& kind);
QString withoutRowidTable(const QString& file, const QString& folder, const QString& table);
// The last write was cut off (a hot journal lies beside the file) and the file or its
// folder cannot be written, so SQLite cannot roll the write back.
QString hotJournalReadOnly(const QString& file, const QString& folder, const QString& journal);
// Another tool switched the file to WAL mode; reading it would leave files beside it.
QString walDatabase(const QString& file, const QString& folder);
// An engine error during an action: a sentence of ours first, then the engine's words.
QString engineFailure(int engineCode, const QString& engineText);

// Failures of the books' own making, shown in the standard error box.
inline QString connectionClosed() { return QStringLiteral("数据库连接已关闭。"); }
inline QString noSuchColumn(const QString& table, const QString& column)
{
    return QStringLiteral("数据表“%1”没有列“%2”。").arg(table, column);
}
inline QString bookNotOpen() { return QStringLiteral("数据集未打开，无法添加记录。"); }
inline QString noCurrentRow() { return QStringLiteral("没有当前记录，无法修改。"); }
inline QString rowGone() { return QStringLiteral("要修改的记录已不在数据库中（可能已被其他程序删除），请刷新后再试。"); }

inline QString promptCaption() { return QStringLiteral("提示"); }
inline QString senderEmpty() { return QStringLiteral("寄件信息不能为空！"); }
inline QString recipientEmpty() { return QStringLiteral("收件信息不能为空！"); }
inline QString nothingToChange() { return QStringLiteral("当前修改记录为空！"); }
inline QString changeDone() { return QStringLiteral("修改记录成功！"); }
inline QString selectRowsFirst()
{
    return QStringLiteral("请单击左边的序号选中一条记录或拖选一段记录，\r\n也可以用Ctrl及Shift来进行多选，然后再删除记录。");
}
inline QString confirmDelete() { return QStringLiteral("确定要删除选中的记录？"); }
inline QString doubleClickHint() { return QStringLiteral("双击修改记录！"); }
inline QString showDate() { return QStringLiteral("显示日期"); }
inline QString hideDate() { return QStringLiteral("隐藏日期"); }

// The book pages' own captions.
inline QString senderTitle() { return QStringLiteral("寄件信息"); }
inline QString recipientTitle() { return QStringLiteral("收件信息"); }
inline QString importTitle() { return QStringLiteral("Excel导入"); }
inline QString add() { return QStringLiteral("添加"); }
inline QString change() { return QStringLiteral("修改"); }
inline QString remove() { return QStringLiteral("删除"); }
inline QString switchPage() { return QStringLiteral("切换"); }
inline QString search() { return QStringLiteral("查询"); }
inline QString refresh() { return QStringLiteral("刷新"); }
inline QString singleSearch() { return QStringLiteral("单项查询"); }
inline QString changeRecord() { return QStringLiteral("修改记录"); }
inline QString removeRecord() { return QStringLiteral("删除记录"); }
inline QString hideColumn(const QString& column) { return QStringLiteral("隐藏") + column; }
inline QString excelPath() { return QStringLiteral("Excel路径"); }
inline QString choosePath() { return QStringLiteral("..."); }
inline QString choosePathHint() { return QStringLiteral("点击选择路径"); }
inline QString startImport() { return QStringLiteral("开始导入"); }
// The import grid titles 地址 as the recipient's address.
inline QString importAddressTitle() { return QStringLiteral("收件地址"); }

} // namespace kelvaro::booktexts
