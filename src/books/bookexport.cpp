#include "bookexport.h"
#include "bookquery.h"
#include "database.h"
#include "databaseerror.h"
#include "exporttexts.h"
#include "fileerror.h"
#include "fileguard.h"
#include "tempfile.h"
#include "bookreader.h"
#include "xlswriter.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <vector>

namespace kelvaro {

namespace {

// errno right after a failed call says most (a full disk, no permission); Qt's text else.
QString reasonFor(int errorNumber, const QFileDevice& file)
{
    return errorNumber ? exporttexts::systemReason(errorNumber) : file.errorString();
}

// The workbook's name, refused before any row is read when it cannot be written.
QString checkedTarget(const QString& chosenName, const QString& databasePath)
{
    const QString target = exportFileName(chosenName);
    if (isDatabaseFile(target, databasePath))
        throw FileError(exporttexts::targetIsDatabase(target));
    if (QFileInfo(target).isDir())
        throw FileError(exporttexts::targetIsFolder(target));
    return target;
}

ExportResult save(XlsWriter& workbook, const QString& target)
{
    // What a killed export to the same name left beside it goes first.
    removeLeftovers(tempPrefix(target));
    TempFile file(tempPrefix(target), TempFile::Access::Shared);
    errno = 0;
    if (!file.open())
        throw FileError(exporttexts::cannotCreate(target, exporttexts::systemReason(errno ? errno : EIO)));
    errno = 0;
    const bool written =
        workbook.write([&file](const char* data, qsizetype size) { return file.file().write(data, size) == size; });
    if (!written)
        throw FileError(exporttexts::cannotWrite(target, reasonFor(errno, file.file())));
    // A workbook written over an existing one keeps its permissions.
    const QFileInfo existing(target);
    if (existing.isFile())
        QFile::setPermissions(file.fileName(), existing.permissions());
    errno = 0;
    if (!file.sync())
        throw FileError(exporttexts::cannotWrite(target, exporttexts::systemReason(errno ? errno : EIO)));
    if (const int error = file.replace(existing.absoluteFilePath()))
        throw FileError(exporttexts::cannotWrite(target, exporttexts::systemReason(error)));
    return {target, workbook.sheetCount()};
}

} // namespace

QString exportFileName(const QString& chosenName)
{
    return chosenName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive) ? chosenName
                                                                            : chosenName + QLatin1String(".xls");
}

ExportResult exportBook(const BookQuery& query, const QString& chosenName, const QString& databasePath)
{
    const QString target = checkedTarget(chosenName, databasePath);
    XlsWriter workbook(query.columns());
    try {
        query.forEachRow([&workbook](int, const QStringView* cells) { workbook.addRow(cells); });
    } catch (const DatabaseError& e) {
        // Nothing is written when the rows cannot all be read.
        throw FileError(e.message());
    }
    return save(workbook, target);
}

ExportResult exportStatement(DatabaseConnection& connection, const Statement& statement, const QString& chosenName)
{
    const QString target = checkedTarget(chosenName, connection.filePath());
    std::unique_ptr<XlsWriter> workbook;
    bookreader::streamRows(
        connection, statement, [&workbook](const QStringList& columns) { workbook = std::make_unique<XlsWriter>(columns); },
        [&workbook](const QStringView* cells) { workbook->addRow(cells); });
    return save(*workbook, target);
}

} // namespace kelvaro
