#include "databaserestore.h"
#include "bookschema.h"
#include "databaseerror.h"
#include "exporttexts.h"
#include "fileerror.h"
#include "fileguard.h"
#include "filesync.h"
#include "plainfiles.h"
#include "sqlite/companionfiles.h"
#include "sqlite/connection.h"
#include "sqlite/error.h"
#include "sqlite/onlinebackup.h"
#include "sqlite/statement.h"
#include "tempfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace kelvaro {

namespace {

using sqlite::Connection;

// Only a regular file with SQLite's header goes further; the test is made on the opened
// file, and opening a pipe does not wait.
void checkChosenFile(const QString& chosenFile)
{
    QFile source;
    switch (openPlainFile(chosenFile, source)) {
    case PlainOpen::NotPlainFile: throw FileError(exporttexts::chosenNotPlainFile(chosenFile));
    case PlainOpen::Failed: throw FileError(exporttexts::chosenFileUnreadable(chosenFile, qt_error_string(errno)));
    case PlainOpen::Opened: break;
    }
    static const char magic[] = "SQLite format 3";
    if (source.read(sizeof magic) != QByteArray(magic, sizeof magic))
        throw FileError(exporttexts::notADatabase(chosenFile));
}

// Takes the copy through SQLite: one consistent picture of the chosen file however another
// program writes it meanwhile, its WAL included. Read-write where the file may be written,
// so that a write a crash cut off in it is rolled back first, as any program using SQLite
// would; the copy itself needs no journal, it is checked and flushed as a whole.
void copyChosen(const QString& chosenFile, const TempFile& copy, const QString& folder)
{
    const QFileInfo chosen(chosenFile);
    const bool writable = chosen.isWritable() && QFileInfo(chosen.absolutePath()).isWritable();
    std::unique_ptr<Connection> source;
    try {
        source = std::make_unique<Connection>(chosenFile, writable ? Connection::Access::ReadWrite : Connection::Access::ReadOnly,
                                              Connection::Trust::Foreign);
    } catch (const sqlite::Error& e) {
        throw FileError(exporttexts::chosenFileUnreadable(chosenFile, e.engineText()));
    }
    std::unique_ptr<Connection> destination;
    try {
        destination = std::make_unique<Connection>(copy.fileName(), Connection::Access::ReadWrite, Connection::Trust::Foreign);
        destination->execute(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF"));
    } catch (const sqlite::Error& e) {
        throw FileError(exporttexts::cannotCopyChosen(folder, exporttexts::engineReason(e.code(), e.engineText())));
    }
    try {
        sqlite::copyDatabase(*source, *destination);
    } catch (const sqlite::Error& e) {
        switch (e.primaryCode()) {
        case sqlite::kNotADatabase: throw FileError(exporttexts::notADatabase(chosenFile));
        case sqlite::kCorrupt: throw FileError(exporttexts::damagedDatabase(chosenFile, e.engineText()));
        case sqlite::kBusy:
        case sqlite::kLocked: throw FileError(exporttexts::chosenFileBusy(chosenFile, e.engineText()));
        case sqlite::kFull:
            throw FileError(exporttexts::cannotCopyChosen(folder, exporttexts::engineReason(e.code(), e.engineText())));
        case sqlite::kIoError:
            if (e.code() != sqlite::kIoErrorRead && e.code() != sqlite::kIoErrorShortRead)
                throw FileError(exporttexts::cannotCopyChosen(folder, e.engineText()));
            break;
        default: break;
        }
        throw FileError(exporttexts::chosenFileUnreadable(chosenFile, e.engineText()));
    }
}

QString indexKind(const QString& what)
{
    if (what == QLatin1String("UNIQUE"))
        return exporttexts::uniqueIndex();
    if (what == QLatin1String("WHERE"))
        return exporttexts::partialIndex();
    if (what == QLatin1String("EXPRESSION"))
        return exporttexts::expressionIndex();
    return exporttexts::collatedIndex(what.section(QLatin1Char(' '), 1));
}

// A fault of the copy's books, in the words of 数据恢复.
QString describe(const SchemaFault& fault, const QString& chosenFile)
{
    switch (fault.kind) {
    case SchemaFault::Kind::MissingTable: return exporttexts::lacksTable(chosenFile, fault.table);
    case SchemaFault::Kind::View:
    case SchemaFault::Kind::VirtualTable: return exporttexts::notATable(chosenFile, fault.table);
    case SchemaFault::Kind::WithoutRowid: return exporttexts::withoutRowid(chosenFile, fault.table);
    case SchemaFault::Kind::MissingColumn: return exporttexts::lacksColumn(chosenFile, fault.table, fault.column);
    case SchemaFault::Kind::Trigger: return exporttexts::hasTrigger(chosenFile, fault.table, fault.name);
    case SchemaFault::Kind::ColumnType: return exporttexts::columnNotText(chosenFile, fault.table, fault.column, fault.what);
    case SchemaFault::Kind::Constraint:
        return fault.name.isEmpty() ? exporttexts::hasConstraint(chosenFile, fault.table, fault.column, fault.what)
                                    : exporttexts::referencedBy(chosenFile, fault.table, fault.name);
    case SchemaFault::Kind::Index: return exporttexts::hasIndex(chosenFile, fault.table, fault.name, indexKind(fault.what));
    }
    return exporttexts::notADatabase(chosenFile);
}

// The copy must pass SQLite's integrity check and hold the books as the program itself
// writes them: the start-up's check and more (see SchemaCheck::AsWritten). It is then put
// into the rollback-journal mode the program keeps its file in.
void checkCopy(const QString& copyPath, const QString& chosenFile)
{
    std::unique_ptr<Connection> db;
    try {
        db = std::make_unique<Connection>(copyPath, Connection::Access::ReadWrite, Connection::Trust::Foreign);
    } catch (const sqlite::Error&) {
        throw FileError(exporttexts::notADatabase(chosenFile));
    }
    const auto firstColumn = [&db](const QString& sql) {
        QStringList texts;
        for (const QStringList& row : sqlite::textRows(*db, sql))
            texts << row.value(0);
        return texts;
    };
    try {
        const QStringList problems = firstColumn(QStringLiteral("PRAGMA integrity_check"));
        if (problems != QStringList{QStringLiteral("ok")})
            throw FileError(exporttexts::damagedDatabase(chosenFile, problems.value(0)));
        if (const std::optional<SchemaFault> fault = findSchemaFault(*db, SchemaCheck::AsWritten))
            throw FileError(describe(*fault, chosenFile));
        QString mode = firstColumn(QStringLiteral("PRAGMA journal_mode")).value(0);
        if (mode != QLatin1String("delete"))
            mode = firstColumn(QStringLiteral("PRAGMA journal_mode=DELETE")).value(0);
        // A mode SQLite will not leave is told by its name.
        if (mode != QLatin1String("delete"))
            throw FileError(exporttexts::damagedDatabase(chosenFile, QStringLiteral("journal_mode=") + mode));
    } catch (const sqlite::Error& e) {
        throw e.primaryCode() == sqlite::kNotADatabase ? FileError(exporttexts::notADatabase(chosenFile))
                                                       : FileError(exporttexts::damagedDatabase(chosenFile, e.engineText()));
    }
}

// The database as it stands, made ready to be replaced, and held so until it is: a write a
// crash cut off is rolled back by the first read of a connection that may write, as every
// command's opening of the file does; a WAL is folded back in. Then no other program may
// begin a write. A journal still beside the file is one SQLite never plays back (a write
// killed before any page reached the file leaves its header blank, and no restart removes
// it): it is removed, rather than left beside the restored file.
std::unique_ptr<Connection> settle(const QString& databasePath)
{
    std::unique_ptr<Connection> db;
    try {
        db = std::make_unique<Connection>(databasePath, Connection::Access::ReadWrite, Connection::Trust::Foreign);
        sqlite::textRows(*db, QStringLiteral("SELECT count(*) FROM sqlite_schema"));
        sqlite::textRows(*db, QStringLiteral("PRAGMA journal_mode=DELETE"));
        db->execute(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (const sqlite::Error& e) {
        const QString reason = e.fileBusy() ? exporttexts::inUseElsewhere(e.engineText())
                                            : exporttexts::engineReason(e.code(), e.engineText());
        throw FileError(exporttexts::databaseNotReady(databasePath, reason));
    }
    for (const sqlite::Companion kind : {sqlite::Companion::Journal, sqlite::Companion::Wal}) {
        const QString leftover = sqlite::companionOf(databasePath, kind);
        const QFileInfo info(leftover);
        if (!info.exists() && !info.isSymLink())
            continue;
        const bool journal = kind == sqlite::Companion::Journal;
        if (!(journal && info.isFile() && !info.isSymLink() && QFile::remove(leftover)))
            throw FileError(exporttexts::leftoverBeside(databasePath, leftover));
    }
    return db;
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
    checkChosenFile(chosenFile);
    // Nor does SQLite's own opening wait, should a pipe take the file's place meanwhile: see
    // sqlite/nowaitopen.h.

    // What is checked is what will be installed: the copy, not the chosen file, which might
    // change in between.
    const QString folder = QFileInfo(m_databasePath).absolutePath();
    removeLeftovers(restoreTempPrefix(m_databasePath));
    m_copy = std::make_unique<TempFile>(restoreTempPrefix(m_databasePath));
    errno = 0;
    if (!m_copy->open())
        throw FileError(exporttexts::cannotCopyChosen(folder, exporttexts::systemReason(errno ? errno : EIO)));
    copyChosen(chosenFile, *m_copy, folder);
    checkCopy(m_copy->fileName(), chosenFile);
    errno = 0;
    if (!m_copy->sync())
        throw FileError(exporttexts::cannotCopyChosen(folder, exporttexts::systemReason(errno ? errno : EIO)));
}

RestoreCandidate::~RestoreCandidate() = default;

QString RestoreCandidate::install(const QDateTime& now)
{
    QString kept;
    std::unique_ptr<Connection> held;
    if (QFileInfo::exists(m_databasePath)) {
        held = settle(m_databasePath);
        kept = keptCopyName(m_databasePath, now);
        QString reason;
        if (!keepOld(m_databasePath, kept, reason))
            throw FileError(exporttexts::cannotKeepOld(m_databasePath, reason));
        // The restored file is used as the old one was.
        QFile::setPermissions(m_copy->fileName(), QFileInfo(m_databasePath).permissions());
    }
    if (const int error = m_copy->replace(m_databasePath)) {
        if (!kept.isEmpty())
            QFile::remove(kept);
        throw FileError(exporttexts::cannotReplace(m_databasePath, exporttexts::systemReason(error)));
    }
    return kept;
}

} // namespace kelvaro
