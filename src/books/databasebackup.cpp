#include "databasebackup.h"
#include "exporttexts.h"
#include "fileerror.h"
#include "fileguard.h"
#include "filesync.h"
#include "sqlitefile.h"
#include "tempfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sqlite3.h>

namespace kelvaro {

QString backupFileName(const QString& chosenName)
{
    return chosenName.endsWith(QLatin1String(".bak"), Qt::CaseInsensitive) ? chosenName
                                                                            : chosenName + QLatin1String(".bak");
}

QString backupDatabase(const QString& databasePath, const QString& chosenName)
{
    const QString target = backupFileName(chosenName);
    if (isDatabaseFile(target, databasePath))
        throw FileError(exporttexts::targetIsDatabase(target));
    const QFileInfo targetInfo(target);
    if (targetInfo.isDir())
        throw FileError(exporttexts::targetIsFolder(target));

    // What a killed backup to the same name left beside it goes first.
    removeLeftovers(tempPrefix(target));
    TempFile temp(tempPrefix(target));
    errno = 0;
    if (!temp.open())
        throw FileError(exporttexts::cannotCreate(target, exporttexts::systemReason(errno ? errno : EIO)));

    {
        // Read-write, so that a write a crash left half done is rolled back before the copy;
        // nothing is written to the database.
        SqliteFile source(databasePath, SqliteFile::Mode::ReadWrite);
        if (!source.ok())
            throw FileError(exporttexts::databaseUnreadable(databasePath, source.errorText()));
        SqliteFile copy(temp.fileName(), SqliteFile::Mode::ReadWrite);
        // The copy is flushed and renamed as a whole, so it needs no journal of its own.
        if (!copy.ok() || !copy.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF"))
            throw FileError(exporttexts::cannotWrite(target, sqliteReason(copy.errorCode(), copy.errorText())));
        const int step = copyDatabase(source, copy);
        if (step != SQLITE_DONE) {
            const QString engine = QString::fromUtf8(sqlite3_errstr(step));
            if ((step & 0xFF) == SQLITE_BUSY || (step & 0xFF) == SQLITE_LOCKED)
                throw FileError(exporttexts::databaseBusy(databasePath, engine));
            if ((step & 0xFF) == SQLITE_NOTADB || (step & 0xFF) == SQLITE_CORRUPT)
                throw FileError(exporttexts::databaseUnreadable(databasePath, engine));
            throw FileError(exporttexts::cannotWrite(target, sqliteReason(step, engine)));
        }
    }

    // The backup is readable by whoever may read the database, no more.
    QFile::setPermissions(temp.fileName(), QFileInfo(databasePath).permissions());
    errno = 0;
    if (!temp.sync())
        throw FileError(exporttexts::cannotWrite(target, exporttexts::systemReason(errno ? errno : EIO)));
    if (const int error = temp.replace(targetInfo.absoluteFilePath()))
        throw FileError(exporttexts::cannotWrite(target, exporttexts::systemReason(error)));
    return target;
}

} // namespace kelvaro
