#include "databasebackup.h"
#include "exporttexts.h"
#include "fileerror.h"
#include "fileguard.h"
#include "filesync.h"
#include "sqlitefile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>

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

    QTemporaryFile temp(targetInfo.absoluteFilePath() + QLatin1String(".XXXXXX"));
    errno = 0;
    if (!temp.open())
        throw FileError(exporttexts::cannotCreate(target, errno ? exporttexts::systemReason(errno) : temp.errorString()));
    temp.close();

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
        sqlite3_backup* backup = sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
        if (!backup)
            throw FileError(exporttexts::cannotWrite(target, sqliteReason(copy.errorCode(), copy.errorText())));
        int step;
        // Another connection in the middle of a write holds the file for a moment: wait for it.
        for (int waited = 0; (step = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || step == SQLITE_LOCKED;) {
            if (waited >= 10000)
                break;
            QThread::msleep(50);
            waited += 50;
        }
        sqlite3_backup_finish(backup);
        if (step != SQLITE_DONE) {
            if ((step & 0xFF) == SQLITE_NOTADB || (step & 0xFF) == SQLITE_CORRUPT || step == SQLITE_BUSY ||
                step == SQLITE_LOCKED)
                throw FileError(exporttexts::databaseUnreadable(databasePath, QString::fromUtf8(sqlite3_errstr(step))));
            throw FileError(exporttexts::cannotWrite(target, sqliteReason(step, QString::fromUtf8(sqlite3_errstr(step)))));
        }
    }

    // The backup is readable by whoever may read the database, no more.
    QFile::setPermissions(temp.fileName(), QFileInfo(databasePath).permissions());
    errno = 0;
    if (!syncFile(temp.fileName()))
        throw FileError(exporttexts::cannotWrite(target, exporttexts::systemReason(errno ? errno : EIO)));
    if (const int error = replaceFile(temp.fileName(), targetInfo.absoluteFilePath()))
        throw FileError(exporttexts::cannotWrite(target, exporttexts::systemReason(error)));
    temp.setAutoRemove(false);
    syncFolder(targetInfo.absolutePath());
    return target;
}

} // namespace kelvaro
