#include "databaserestore.h"
#include "booktables.h"
#include "exporttexts.h"
#include "fileerror.h"
#include "fileguard.h"
#include "filesync.h"
#include "sqlitefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sqlite3.h>

namespace kelvaro {

namespace {

bool hasDatabaseHeader(QFile& file)
{
    static const char magic[] = "SQLite format 3";
    return file.read(sizeof magic) == QByteArray(magic, sizeof magic);
}

// Copies the chosen file into the temporary file in one pass and flushes it to disk.
void copyInto(QFile& source, QTemporaryFile& copy, const QString& chosenFile, const QString& folder)
{
    source.seek(0);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(buffer.data(), buffer.size());
        if (got < 0)
            throw FileError(exporttexts::chosenFileUnreadable(chosenFile, source.errorString()));
        if (got == 0)
            break;
        errno = 0;
        if (copy.write(buffer.constData(), got) != got || !copy.flush())
            throw FileError(exporttexts::cannotCopyChosen(folder, errno ? exporttexts::systemReason(errno) : copy.errorString()));
    }
    errno = 0;
    if (!syncFile(copy))
        throw FileError(exporttexts::cannotCopyChosen(folder, exporttexts::systemReason(errno ? errno : EIO)));
}

// The books must be there as tables with every column; the copy is then put into the
// rollback-journal mode the program keeps its file in.
void checkBooks(const QString& copyPath, const QString& chosenFile)
{
    SqliteFile db(copyPath, SqliteFile::Mode::ReadWrite);
    if (!db.ok())
        throw FileError(exporttexts::notADatabase(chosenFile));
    QStringList rows;
    if (!db.texts("PRAGMA integrity_check", rows)) {
        if ((db.errorCode() & 0xFF) == SQLITE_NOTADB)
            throw FileError(exporttexts::notADatabase(chosenFile));
        throw FileError(exporttexts::damagedDatabase(chosenFile, db.errorText()));
    }
    if (rows != QStringList{QStringLiteral("ok")})
        throw FileError(exporttexts::damagedDatabase(chosenFile, rows.value(0)));

    for (BookTable table : {BookTable::Senders, BookTable::Recipients, BookTable::Imports}) {
        const QString name = tableName(table);
        if (!db.texts("SELECT type FROM sqlite_master WHERE name = ?1 COLLATE NOCASE", rows, name))
            throw FileError(exporttexts::damagedDatabase(chosenFile, db.errorText()));
        if (rows.isEmpty())
            throw FileError(exporttexts::lacksTable(chosenFile, name));
        if (rows.first() != QLatin1String("table"))
            throw FileError(exporttexts::notATable(chosenFile, name));
        const QByteArray info = QStringLiteral("SELECT name FROM pragma_table_info(?1)").toUtf8();
        if (!db.texts(info.constData(), rows, name))
            throw FileError(exporttexts::damagedDatabase(chosenFile, db.errorText()));
        for (const QString& column : bookColumns(table))
            if (!rows.contains(column))
                throw FileError(exporttexts::lacksColumn(chosenFile, name, column));
    }
    QStringList mode;
    if (!db.texts("PRAGMA journal_mode", mode) ||
        (mode.value(0) != QLatin1String("delete") && !db.texts("PRAGMA journal_mode=DELETE", mode)))
        throw FileError(exporttexts::damagedDatabase(chosenFile, db.errorText()));
}

// A write that a crash left half done is rolled back by opening the file read-write, so
// that the kept copy is whole and no journal of the old file is left to be played into the
// new one.
void settle(const QString& databasePath)
{
    SqliteFile db(databasePath, SqliteFile::Mode::ReadWrite);
    QStringList rows;
    db.texts("SELECT count(*) FROM sqlite_master", rows);
}

QString keptCopyName(const QString& databasePath, const QDateTime& now)
{
    const QFileInfo database(databasePath);
    const QString stem = database.dir().filePath(database.completeBaseName() + QLatin1Char('-') +
                                                 now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString name = stem + QLatin1String(".bak");
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = stem + QLatin1Char('-') + QString::number(n) + QLatin1String(".bak");
    return name;
}

// A second name for the old file: a hard link costs nothing and cannot be half written;
// where links are not possible, a flushed copy.
bool keepOld(const QString& databasePath, const QString& kept, QString& reason)
{
    std::error_code error;
    std::filesystem::create_hard_link(databasePath.toStdU16String(), kept.toStdU16String(), error);
    if (!error)
        return true;
    QFile::remove(kept);
    QFile source(databasePath);
    if (!source.copy(kept)) {
        reason = source.errorString();
        return false;
    }
    if (!syncFile(kept)) {
        reason = exporttexts::systemReason(EIO);
        QFile::remove(kept);
        return false;
    }
    return true;
}

} // namespace

RestoreCandidate::RestoreCandidate(const QString& chosenFile, const QString& databasePath)
    : m_databasePath(QFileInfo(databasePath).absoluteFilePath())
{
    const QFileInfo chosen(chosenFile);
    if (isSameFile(chosenFile, m_databasePath))
        throw FileError(exporttexts::restoreOntoItself(m_databasePath));
    if (!chosen.exists())
        throw FileError(exporttexts::chosenFileMissing(chosenFile));
    if (chosen.isDir())
        throw FileError(exporttexts::chosenFileIsFolder(chosenFile));
    QFile source(chosenFile);
    if (!source.open(QIODevice::ReadOnly))
        throw FileError(exporttexts::chosenFileUnreadable(chosenFile, source.errorString()));
    if (!chosen.isFile() || !hasDatabaseHeader(source))
        throw FileError(exporttexts::notADatabase(chosenFile));

    // What is checked is what will be installed: the copy, not the chosen file, which might
    // change in between.
    const QString folder = QFileInfo(m_databasePath).absolutePath();
    m_copy = std::make_unique<QTemporaryFile>(m_databasePath + QLatin1String(".restore-XXXXXX"));
    errno = 0;
    if (!m_copy->open())
        throw FileError(exporttexts::cannotCopyChosen(folder, errno ? exporttexts::systemReason(errno) : m_copy->errorString()));
    copyInto(source, *m_copy, chosenFile, folder);
    m_copy->close();
    checkBooks(m_copy->fileName(), chosenFile);
    if (!syncFile(m_copy->fileName()))
        throw FileError(exporttexts::cannotCopyChosen(folder, exporttexts::systemReason(EIO)));
}

RestoreCandidate::~RestoreCandidate() = default;

QString RestoreCandidate::install(const QDateTime& now)
{
    const bool hadDatabase = QFileInfo::exists(m_databasePath);
    QString kept;
    if (hadDatabase) {
        settle(m_databasePath);
        for (const char* suffix : {"-journal", "-wal"}) {
            const QString leftover = m_databasePath + QLatin1String(suffix);
            if (QFileInfo::exists(leftover))
                throw FileError(exporttexts::unfinishedWrite(m_databasePath, leftover));
        }
        kept = keptCopyName(m_databasePath, now);
        QString reason;
        if (!keepOld(m_databasePath, kept, reason))
            throw FileError(exporttexts::cannotKeepOld(m_databasePath, reason));
        // The restored file is used as the old one was.
        QFile::setPermissions(m_copy->fileName(), QFileInfo(m_databasePath).permissions());
    }
    if (const int error = replaceFile(m_copy->fileName(), m_databasePath)) {
        if (!kept.isEmpty())
            QFile::remove(kept);
        throw FileError(exporttexts::cannotReplace(m_databasePath, exporttexts::systemReason(error)));
    }
    m_copy->setAutoRemove(false);
    syncFolder(QFileInfo(m_databasePath).absolutePath());
    return kept;
}

} // namespace kelvaro
