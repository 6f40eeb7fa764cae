#include "bookexport.h"
#include "bookquery.h"
#include "exporttexts.h"
#include "fileerror.h"
#include "fileguard.h"
#include "xlswriter.h"

#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

namespace kelvaro {

namespace {

// errno right after a failed call says most (a full disk, no permission); Qt's text else.
QString reasonFor(int errorNumber, const QFileDevice& file)
{
    return errorNumber ? exporttexts::systemReason(errorNumber) : file.errorString();
}

} // namespace

QString exportFileName(const QString& chosenName)
{
    return chosenName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive) ? chosenName
                                                                            : chosenName + QLatin1String(".xls");
}

ExportResult exportBook(const BookQuery& query, const QString& chosenName, const QString& databasePath)
{
    const QString target = exportFileName(chosenName);
    if (isSameFile(target, databasePath))
        throw FileError(exporttexts::targetIsDatabase(target));
    if (QFileInfo(target).isDir())
        throw FileError(exporttexts::targetIsFolder(target));

    const XlsWriter workbook(query.columns(), query.rowCount(),
                             [&query](qsizetype row, int column) { return query.valueView(static_cast<int>(row), column); });

    QSaveFile file(target);
    file.setDirectWriteFallback(false);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw FileError(exporttexts::cannotCreate(target, reasonFor(errno, file)));
    errno = 0;
    const bool written = workbook.write([&file](const char* data, qsizetype size) { return file.write(data, size) == size; });
    if (!written) {
        const QString reason = reasonFor(errno, file);
        file.cancelWriting();
        throw FileError(exporttexts::cannotWrite(target, reason));
    }
    errno = 0;
    if (!file.commit())
        throw FileError(exporttexts::cannotWrite(target, reasonFor(errno, file)));
    return {target, workbook.sheetCount()};
}

} // namespace kelvaro
