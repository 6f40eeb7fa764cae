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
QString databaseBusy(const QString& file, const QString& reason);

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
QString chosenNotPlainFile(const QString& file);
QString chosenFileBusy(const QString& file, const QString& reason);
QString notADatabase(const QString& file);
QString damagedDatabase(const QString& file, const QString& detail);
QString lacksTable(const QString& file, const QString& table);
QString notATable(const QString& file, const QString& table);
QString lacksColumn(const QString& file, const QString& table, const QString& column);
QString withoutRowid(const QString& file, const QString& table);
QString hasTrigger(const QString& file, const QString& table, const QString& trigger);
QString columnNotText(const QString& file, const QString& table, const QString& column, const QString& type);
QString hasConstraint(const QString& file, const QString& table, const QString& column, const QString& constraint);
QString referencedBy(const QString& file, const QString& table, const QString& otherTable);
QString hasIndex(const QString& file, const QString& table, const QString& index, const QString& kind);
inline QString uniqueIndex() { return QStringLiteral("唯一索引"); }
inline QString partialIndex() { return QStringLiteral("只含部分行的索引"); }
inline QString expressionIndex() { return QStringLiteral("表达式上的索引"); }
inline QString collatedIndex(const QString& collation) { return QStringLiteral("排序规则为 %1 的索引").arg(collation); }
QString cannotCopyChosen(const QString& folder, const QString& reason);
QString databaseNotReady(const QString& database, const QString& reason);
QString inUseElsewhere(const QString& engineText);
QString leftoverBeside(const QString& database, const QString& leftover);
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
// The database engine's reason for a failed copy or write, told as the system's reason where
// it is one (a full disk, no permission), otherwise in the engine's own words.
QString engineReason(int engineCode, const QString& engineText);

} // namespace kelvaro::exporttexts
