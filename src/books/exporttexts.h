#pragma once

#include <QString>

// Every text of 数据导出, 数据备份 and 数据恢复 that the user sees, in one place (their dialog
// titles are the toolbar and menu captions). The failure texts are the second line under the
// action's own failure message: they say why.
namespace kelvaro::exporttexts {

// 数据导出
inline QString exportFilter() { return QStringLiteral("Excel(*.xls)"); }
inline QString exportDone() { return QStringLiteral("数据导出成功！"); }
QString exportDoneSheets(int sheets);
QString exportFailed(const QString& reason);
QString textTooLong(qsizetype row, const QString& column, qsizetype limit);
QString tooManyColumns(qsizetype columns, int limit);
QString workbookTooLarge();

// 数据备份
inline QString backupFilter() { return QStringLiteral("备份文件(*.bak)"); }
inline QString backupDone() { return QStringLiteral("数据备份成功！"); }
QString backupFailed(const QString& reason);
QString databaseUnreadable(const QString& file, const QString& reason);

// 数据恢复
inline QString restoreFilter() { return QStringLiteral("备份文件(*.bak);;所有文件(*)"); }
QString restoreDone(const QString& keptCopy);
QString restoreDoneNothingKept();
QString restartToUseRestored();
QString restoreFailed(const QString& reason);
QString restoreOntoItself(const QString& database);
QString chosenFileMissing(const QString& file);
QString chosenFileIsFolder(const QString& file);
QString chosenFileUnreadable(const QString& file, const QString& reason);
QString notADatabase(const QString& file);
QString damagedDatabase(const QString& file, const QString& detail);
QString lacksTable(const QString& file, const QString& table);
QString notATable(const QString& file, const QString& table);
QString lacksColumn(const QString& file, const QString& table, const QString& column);
QString cannotCopyChosen(const QString& folder, const QString& reason);
QString unfinishedWrite(const QString& database, const QString& journal);
QString cannotKeepOld(const QString& database, const QString& reason);
QString cannotReplace(const QString& database, const QString& reason);

// Writing a file (export, backup, the copy of a restore, the PDF and PNG of printing).
QString targetIsDatabase(const QString& file);
QString targetIsFolder(const QString& file);
QString cannotCreate(const QString& file, const QString& reason);
QString cannotWrite(const QString& file, const QString& reason);

// The operating system's reason for a failed file operation, in the user's words where we
// know them (a full disk, no permission), with the system's own text after it.
QString systemReason(int errorNumber);

} // namespace kelvaro::exporttexts
