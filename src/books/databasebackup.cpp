#include "databasebackup.h"
#include "exporttexts.h"
#include "fileerror.h"
#include "fileguard.h"
#include "filesync.h"
#include "sqlite/connection.h"
#include "sqlite/error.h"
#include "sqlite/onlinebackup.h"
#include "tempfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <memory>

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
        using sqlite::Connection;
        // Read-write, so that a write a crash left half done is rolled back before the copy;
        // nothing is written to the database.
        std::unique_ptr<Connection> source;
        try {
            source = std::make_unique<Connection>(databasePath, Connection::Access::ReadWrite, Connection::Trust::Foreign);
        } catch (const sqlite::Error& e) {
            throw FileError(exporttexts::databaseUnreadable(databasePath, e.engineText()));
        }
        std::unique_ptr<Connection> copy;
        try {
            copy = std::make_unique<Connection>(temp.fileName(), Connection::Access::ReadWrite, Connection::Trust::Foreign);
            // The copy is flushed and renamed as a whole, so it needs no journal of its own.
            copy->execute(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF"));
        } catch (const sqlite::Error& e) {
            throw FileError(exporttexts::cannotWrite(target, exporttexts::engineReason(e.code(), e.engineText())));
        }
        try {
            sqlite::copyDatabase(*source, *copy);
        } catch (const sqlite::Error& e) {
            switch (e.primaryCode()) {
            case sqlite::kBusy:
            case sqlite::kLocked: throw FileError(exporttexts::databaseBusy(databasePath, e.engineText()));
            case sqlite::kNotADatabase:
            case sqlite::kCorrupt: throw FileError(exporttexts::databaseUnreadable(databasePath, e.engineText()));
            default: throw FileError(exporttexts::cannotWrite(target, exporttexts::engineReason(e.code(), e.engineText())));
            }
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
